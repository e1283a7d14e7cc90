// The compiler's driver: lexer, parser, resolver, then the image builder.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "language/language.h"
#include "language/library.h"
#include "language/resolver.h"
#include "language/syntax.h"
#include "notation/notation.h"

namespace language {

namespace {

// The table addresses of a raw image, read back from its header.
builder::Layout layoutOf(const builder::Image& image) {
    builder::Layout l;
    for (const database::Table t : database::allTables) {
        const std::size_t slot = database::headerSlot(t) - database::imageStart;
        l.table(t) = static_cast<database::Address>(image.bytes[slot] + 256 * image.bytes[slot + 1]);
    }
    l.end = static_cast<database::Address>(database::databaseEnd + 1);
    return l;
}

// A raw image's budget: the whole of it is as written; the objects are
// counted up to the end marker of the object table (at most 65 read).
builder::Budget budgetOf(const builder::Image& image) {
    builder::Budget b;
    builder::Area whole;
    whole.name = "raw image";
    whole.start = database::imageStart;
    whole.last = database::databaseEnd;
    whole.bytes = database::databaseFileSize;
    b.areas.push_back(whole);
    for (std::size_t n = 0; n <= builder::maxObjects; ++n) {
        const long at = long{image.layout.objectTable} + 4 * static_cast<long>(n) - database::imageStart;
        if (at < 0 || at >= static_cast<long>(image.bytes.size())) break;
        if (image.bytes[static_cast<std::size_t>(at)] == database::endMarker) break;
        b.objects = n + 1;
    }
    return b;
}

// Editors may start a UTF-8 file with a byte order mark; it is not part of
// the game (and the columns of line 1 count from after it).
std::string_view withoutMark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return text.substr(0, mark.size()) == mark ? text.substr(mark.size()) : text;
}

}  // namespace

std::optional<Compiled> compile(const std::string& file, std::string_view text, diagnostics::Report& report,
                                builder::Budget* unfitted) {
    text = withoutMark(text);
    report.addSource(file, std::string(text));
    Problems problems{report, file};
    // The lines go once parsed.
    Tree tree = parse(lex(text, problems), problems);
    adviseAuthor(tree, problems);
    lowerWorld(tree, problems);
    if (tree.settings.library) tree = withLibrary(std::move(tree), problems);
    adviseJoined(tree, problems);
    Resolved resolved = resolve(tree, problems);
    problems.flush();
    if (problems.errors > 0) return std::nullopt;

    Compiled compiled;
    if (resolved.rawImage) {
        compiled.image.bytes = *resolved.rawImage;
        compiled.image.layout = layoutOf(compiled.image);
        compiled.image.budget = budgetOf(compiled.image);
        return compiled;
    }
    // A problem of the whole layout is placed where the game starts.
    const diagnostics::Position start = tree.declarations.empty() ? problems.at(1, 1) : tree.declarations.front().where;
    try {
        compiled.image = builder::build(resolved.game);
    } catch (const builder::DoesNotFit& e) {
        report.error(start, e.what());
        if (unfitted) *unfitted = e.budget;
        return std::nullopt;
    } catch (const std::exception& e) {
        report.error(start, e.what());
        return std::nullopt;
    }
    compiled.game = std::move(resolved.game);
    compiled.symbols = std::move(resolved.symbols);
    compiled.origins = std::move(resolved.origins);
    compiled.responseLists = std::move(resolved.responseLists);
    compiled.statusLists = std::move(resolved.statusLists);
    return compiled;
}

namespace {

// The game without the parts marked: their rules and words gone, their
// messages empty (a message keeps its number, and so its slot).
builder::Game without(const builder::Game& game, const Origins& o, bool library, bool caseForms) {
    builder::Game g = game;
    const auto strip = [](std::vector<builder::Rule>& rules, const std::vector<bool>& marked) {
        std::vector<builder::Rule> kept;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (i >= marked.size() || !marked[i]) kept.push_back(rules[i]);
        }
        rules = std::move(kept);
    };
    if (library) {
        strip(g.responses, o.responses);
        strip(g.statuses, o.statuses);
        for (std::size_t m = 0; m < g.messages.size() && m < o.messages.size(); ++m) {
            if (o.messages[m]) g.messages[m].clear();
        }
    }
    std::vector<builder::Word> words;
    for (std::size_t i = 0; i < g.words.size(); ++i) {
        const bool fromLibrary = i < o.libraryWords.size() && o.libraryWords[i];
        const bool caseForm = i < o.caseWords.size() && o.caseWords[i];
        if ((library && fromLibrary) || (caseForms && caseForm)) continue;
        words.push_back(g.words[i]);
    }
    // The builder needs a word; a game of library words alone keeps its first.
    if (words.empty() && !g.words.empty()) words.push_back(g.words[0]);
    g.words = std::move(words);
    return g;
}

// The bytes a game takes, counted whether it fits or not.
std::size_t used(const builder::Game& game) {
    builder::Budget b;
    try {
        b = builder::build(game).budget;
    } catch (const builder::DoesNotFit& e) {
        b = e.budget;
    }
    return b.over + database::databaseFileSize - b.free;
}

}  // namespace

Costs costsOf(const Compiled& compiled) {
    Costs costs;
    const Origins& o = compiled.origins;
    const auto any = [](const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) != v.end(); };
    const bool library = any(o.responses) || any(o.statuses) || any(o.libraryWords) || any(o.messages);
    if (!library && !any(o.caseWords)) return costs;
    const std::size_t all = used(compiled.game);
    const std::size_t exact = used(without(compiled.game, o, false, true));
    costs.anyCase = all - std::min(all, exact);
    if (library) costs.library = exact - std::min(exact, used(without(compiled.game, o, true, true)));
    return costs;
}

std::string describeCosts(const Costs& costs) {
    std::string out;
    const auto line = [&out](const char* what, std::size_t bytes) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%-18s              %6s  %5.1f%%\n", what,
                      notation::grouped(bytes).c_str(),
                      100.0 * static_cast<double>(bytes) / static_cast<double>(database::databaseFileSize));
        out += buffer;
    };
    if (costs.library > 0) line("of which library", costs.library);
    if (costs.anyCase > 0) line("of which any case", costs.anyCase);
    return out;
}

bool parses(const std::string& file, std::string_view text, diagnostics::Report& report) {
    text = withoutMark(text);
    report.addSource(file, std::string(text));
    Problems problems{report, file};
    parse(lex(text, problems), problems);
    problems.flush();
    return problems.errors == 0;
}

}  // namespace language
