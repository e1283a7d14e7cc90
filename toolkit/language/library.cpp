// The standard library joined to a game: parts chosen, names the author has
// taken dropped; and the two game-wide settings it turns on, words in any
// case and wrapped texts.
#include "language/library.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "fileio/fileio.h"
#include "language/resolver.h"

namespace language {

namespace {

// The names a declaration refers to, of whatever kind: what makes a part
// used.
void referencesOf(const Declaration& d, std::set<std::string>& into) {
    const auto add = [&into](const Ref& r) {
        if (r.kind == Ref::NAME) into.insert(r.text);
    };
    for (const ExitLine& x : d.exits) {
        add(x.word);
        add(x.destination);
    }
    if (d.object->place == Place::AT) add(d.object->placeAt);
    if (d.object->attributes) {
        for (const Ref& r : d.object->attributes->parts) add(r);
    }
    if (d.kind == DeclKind::RULE) {
        add(d.rule->verb);
        add(d.rule->noun);
    }
    for (const Step& s : d.rule->steps) {
        for (const Operand& op : s.operands) {
            for (const Ref& r : op.parts) add(r);
        }
    }
}

// The kind of name a declaration makes, for telling an override (the same
// name of the same kind) from a clash; words, directions and nouns share one.
enum class NameKind { LOCATION, OBJECT, WORD, FLAG, ATTRIBUTE, MESSAGE, NONE };

NameKind nameKindOf(const Declaration& d) {
    switch (d.kind) {
        case DeclKind::LOCATION:
            return NameKind::LOCATION;
        case DeclKind::OBJECT:
            return NameKind::OBJECT;
        case DeclKind::WORD:
        case DeclKind::DIRECTION:
            return NameKind::WORD;
        case DeclKind::FLAG:
            return NameKind::FLAG;
        case DeclKind::ATTRIBUTE:
            return NameKind::ATTRIBUTE;
        case DeclKind::MESSAGE:
            return NameKind::MESSAGE;
        case DeclKind::RULE:
        case DeclKind::IMAGE:
            return NameKind::NONE;
    }
    return NameKind::NONE;
}

const char* kindWord(DeclKind k) {
    switch (k) {
        case DeclKind::LOCATION:
            return "location";
        case DeclKind::OBJECT:
            return "object";
        case DeclKind::WORD:
            return "word";
        case DeclKind::DIRECTION:
            return "direction";
        case DeclKind::FLAG:
            return "flag";
        case DeclKind::ATTRIBUTE:
            return "attribute";
        case DeclKind::MESSAGE:
            return "message";
        case DeclKind::RULE:
            return "rule";
        case DeclKind::IMAGE:
            return "image";
    }
    return "";
}

class Joining {
public:
    Joining(Tree& author, Tree& library, Problems& problems)
        : author_(author), library_(library), problems_(problems) {}

    void run() {
        const std::size_t parts = library_.parts.size();
        kept_.assign(parts, false);
        std::vector<bool> leftOut(parts, false);
        for (const Ref& r : author_.settings.leftOut) {
            const std::optional<std::size_t> p = partNamed(r.text);
            if (!p) {
                std::vector<std::string> known;
                for (const LibraryPart& lp : library_.parts) known.push_back(lp.name);
                problems_.error(r.where, "the standard library has no part '" + r.text + "'" +
                                             diagnostics::suggestion(r.text, known));
                continue;
            }
            leftOut[*p] = true;
        }
        // What the author names, then what each kept part names, until no
        // more parts are kept.
        std::set<std::string> named;
        for (const Declaration& d : author_.declarations) {
            referencesOf(d, named);
            // A declaration of a library's name by the author uses it too:
            // the author's `word wear "don"` wants the library's wearing.
            if (!d.name.empty()) named.insert(d.name);
        }
        for (std::size_t p = 0; p < parts; ++p) kept_[p] = !leftOut[p] && !library_.parts[p].ifUsed;
        // A part is kept when it declares a name that the author names, or
        // that a declaration of another part kept so far refers to.
        for (bool more = true; more;) {
            more = false;
            std::map<std::string, std::set<int>> referredBy;  // a name -> the kept parts that refer to it
            for (const Declaration& d : library_.declarations) {
                if (d.part < 0 || !kept_[static_cast<std::size_t>(d.part)]) continue;
                std::set<std::string> refs;
                referencesOf(d, refs);
                for (const std::string& r : refs) referredBy[r].insert(d.part);
            }
            const auto namedElsewhere = [&](const std::string& name, int part) {
                if (named.count(name)) return true;
                const auto by = referredBy.find(name);
                return by != referredBy.end() && (by->second.size() > 1 || *by->second.begin() != part);
            };
            for (std::size_t p = 0; p < parts; ++p) {
                if (kept_[p] || leftOut[p]) continue;
                if (declaresAny(p, namedElsewhere)) kept_[p] = more = true;
            }
        }
        checkLeftOut(leftOut);
        append();
    }

private:
    Tree& author_;
    Tree& library_;
    Problems& problems_;
    std::vector<bool> kept_;

    std::optional<std::size_t> partNamed(const std::string& name) const {
        for (std::size_t p = 0; p < library_.parts.size(); ++p) {
            if (library_.parts[p].name == name) return p;
        }
        return std::nullopt;
    }

    template <class Named>
    bool declaresAny(std::size_t part, const Named& named) const {
        const int p = static_cast<int>(part);
        for (const Declaration& d : library_.declarations) {
            if (d.part == p && !d.name.empty() && named(d.name, p)) return true;
        }
        return false;
    }

    // A part left out whose names a kept part still needs, and the author
    // has not declared, would leave the kept part's rules pointing at
    // nothing: said at the part's name.
    void checkLeftOut(const std::vector<bool>& leftOut) {
        std::set<std::pair<NameKind, std::string>> authors;
        for (const Declaration& d : author_.declarations) authors.insert({nameKindOf(d), d.name});
        for (const Ref& r : author_.settings.leftOut) {
            const std::optional<std::size_t> p = partNamed(r.text);
            if (!p || !leftOut[*p]) continue;
            for (const Declaration& gone : library_.declarations) {
                if (gone.part != static_cast<int>(*p) || gone.name.empty() ||
                    authors.count({nameKindOf(gone), gone.name})) {
                    continue;
                }
                for (const Declaration& d : library_.declarations) {
                    if (d.part < 0 || d.part == gone.part || !kept_[static_cast<std::size_t>(d.part)]) continue;
                    std::set<std::string> refs;
                    referencesOf(d, refs);
                    if (!refs.count(gone.name) || d.name == gone.name) continue;
                    const std::string user = library_.parts[static_cast<std::size_t>(d.part)].name;
                    problems_.error(r.where,
                                    "part '" + r.text + "' cannot be left out alone: part '" + user + "' uses its " +
                                        kindWord(gone.kind) + " '" + gone.name +
                                        "'; declare it yourself, or leave out '" + user + "' too",
                                    {},
                                    {{inLibraryCopy(d.where), "part '" + user + "' uses " + kindWord(gone.kind) + " '" +
                                                                  gone.name + "' here"}});
                    // Kept after all, so that its names are there for the
                    // part that uses them: the error is the only one.
                    kept_[*p] = true;
                    break;
                }
                if (kept_[*p]) break;
            }
        }
    }

    // The kept declarations after the author's, less those whose name the
    // author (or an earlier library declaration) has already declared; a word
    // of the same kind stays, to add its synonyms to the author's.
    void append() {
        std::map<std::pair<NameKind, std::string>, DeclKind> declared;
        std::set<std::string> objectWords;  // objects with nouns make words
        const auto note = [&](const Declaration& d) {
            if (d.name.empty() || nameKindOf(d) == NameKind::NONE) return;
            declared.emplace(std::make_pair(nameKindOf(d), d.name), d.kind);
            if (d.kind == DeclKind::OBJECT && !d.object->nouns.empty()) objectWords.insert(d.name);
        };
        // The texts the game's vocabulary holds already: a library word
        // that the game declares again does not repeat them.
        std::set<std::string> texts;
        for (const Declaration& d : author_.declarations) {
            note(d);
            for (const TextItem& t : d.kind == DeclKind::OBJECT ? d.object->nouns : d.texts) {
                if (d.kind == DeclKind::OBJECT || nameKindOf(d) == NameKind::WORD) texts.insert(t.bytes);
            }
        }
        // The rules written for a part go just before its first declaration;
        // those of a part not kept stay after the author's own.
        std::vector<Declaration> forParts;
        for (auto d = author_.declarations.begin(); d != author_.declarations.end();) {
            if (std::as_const(*d).rule->beforePart.empty()) {
                ++d;
                continue;
            }
            forParts.push_back(std::move(*d));
            d = author_.declarations.erase(d);
        }
        const auto placeFor = [&](const std::string& part) {
            for (auto d = forParts.begin(); d != forParts.end();) {
                if (d->rule->beforePart == part) {
                    author_.declarations.push_back(std::move(*d));
                    d = forParts.erase(d);
                } else {
                    ++d;
                }
            }
        };
        const std::size_t authors = author_.declarations.size();
        int lastPart = -1;
        for (Declaration& d : library_.declarations) {
            if (d.part < 0 || !kept_[static_cast<std::size_t>(d.part)]) continue;
            if (d.part != lastPart) placeFor(library_.parts[static_cast<std::size_t>(d.part)].name);
            lastPart = d.part;
            const NameKind kind = nameKindOf(d);
            if (!d.name.empty() && kind != NameKind::NONE) {
                const auto known = declared.find({kind, d.name});
                const bool word = kind == NameKind::WORD;
                if (word && objectWords.count(d.name)) continue;
                if (known != declared.end() && (!word || known->second != d.kind)) continue;
            }
            if (nameKindOf(d) == NameKind::WORD) {
                std::erase_if(d.texts, [&texts](const TextItem& t) { return !texts.insert(t.bytes).second; });
            }
            note(d);
            author_.declarations.push_back(std::move(d));
        }
        const auto at = author_.declarations.begin() + static_cast<std::ptrdiff_t>(authors);
        author_.declarations.insert(at, std::make_move_iterator(forParts.begin()),
                                    std::make_move_iterator(forParts.end()));
    }
};

// Whether the problems hold nothing: neither anything to report nor a line
// that later stages must keep quiet about.
bool silent(const Problems& p) {
    return p.errors == 0 && p.heldWarnings.empty() && p.heldGameErrors.empty() && !p.firstDropped &&
           p.faultyLines.empty();
}

// The library's tree. Its source is the same for every game, so it is
// parsed once and copied, when that parse and the lexing before it found
// nothing to say; else, as for any source, it is parsed with its problems
// reported each time. Lexing stays per game: the lexer hands the library's
// "# allow" lines to the game's report.
Tree parsedLibrary(const std::vector<Line>& lines, Problems& own) {
    static const std::optional<Tree> kept = [&lines, &own]() -> std::optional<Tree> {
        diagnostics::Report unused;
        Problems quiet{unused, own.file};
        Tree tree = parse(lines, quiet, true);
        if (!silent(quiet)) return std::nullopt;
        return tree;
    }();
    if (!kept || !silent(own)) return parse(lines, own, true);
    return *kept;
}

}  // namespace

Tree withLibrary(Tree author, Problems& problems) {
    Problems own{problems.report, std::string(standardLibraryFile)};
    const std::string_view text = standardLibrary();
    problems.report.addSource(own.file, std::string(text));
    Tree library = parsedLibrary(lex(text, own), own);
    own.flush();
    problems.errors += own.errors;
    if (!author.settings.anyCase) author.settings.anyCase = true;
    Joining(author, library, problems).run();
    return author;
}

std::string libraryCopyName() { return "standard-" + std::string(GLOAM_RELEASE) + ".gloam"; }

Position inLibraryCopy(Position where) {
    // Written only when it is missing or stale, so asking for every note is cheap.
    std::string error;
    if (const std::optional<std::string> path = fileio::cachedCopy(libraryCopyName(), standardLibrary(), error)) {
        where.file = *path;
    }
    return where;
}

void addCaseForms(Numbered& names) {
    std::set<std::string> known;
    for (const VocabularyText& v : names.vocabulary) known.insert(v.text);
    const std::size_t written = names.vocabulary.size();
    // Forms of the texts written in lower case first: "GET" is a form of
    // "get" before it is one of "Get".
    std::vector<std::size_t> order;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < written; ++i) {
            const bool inLower = names.vocabulary[i].text == lower(names.vocabulary[i].text);
            if (inLower == (pass == 0)) order.push_back(i);
        }
    }
    for (const std::size_t i : order) {
        const VocabularyText v = names.vocabulary[i];
        std::string capitalised = lower(v.text);
        if (!capitalised.empty())
            capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        for (const std::string& form : {lower(v.text), upper(v.text), capitalised}) {
            if (!known.insert(form).second) continue;
            VocabularyText added = v;
            added.text = form;
            added.caseForm = true;
            names.vocabulary.push_back(added);
        }
    }
}

std::string wrapText(const std::string& text, int width, int first, std::vector<std::string>* tooLong) {
    // Columns count characters, not the bytes that follow a UTF-8 lead.
    const auto columns = [](std::string_view s) {
        return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::string out;
    int column = first;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" _", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view word(text.data() + start, end - start);
        const int length = columns(word);
        if (length > width && tooLong) tooLong->push_back(std::string(word));
        // A blank before a word that would run over the width becomes the
        // line's end; the first word of a line stays on it, however long.
        if (!out.empty() && out.back() == ' ' && column + length > width && column > 0) {
            out.back() = '_';
            column = 0;
        }
        out += word;
        column += length;
        if (end == text.size()) break;
        out += text[end];
        column = text[end] == '_' ? 0 : column + 1;
        start = end + 1;
    }
    return out;
}

}  // namespace language
