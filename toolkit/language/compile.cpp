// The compiler's driver: lexer, parser, resolver, then the image builder.
#include <stdexcept>

#include "language/language.h"
#include "language/resolver.h"
#include "language/syntax.h"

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
    const std::vector<Line> lines = lex(text, problems);
    const Tree tree = parse(lines, problems);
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
    const diagnostics::Position start =
        tree.declarations.empty() ? problems.at(1, 1) : tree.declarations.front().where;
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
    return compiled;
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
