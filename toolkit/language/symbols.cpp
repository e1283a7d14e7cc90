// The table of names for editors, made from the same tree and numbering as
// the compiler's: a name resolves here to what it resolves to there.
#include "language/symbols.h"

#include <algorithm>
#include <map>

#include "language/library.h"
#include "language/resolver.h"
#include "language/syntax.h"

namespace language {

namespace {

using Kind = database::Operand;

// Lists the names in a source and the places that use them, by walking the parsed and numbered
// tree. symbolsOf and librarySymbols build the tree and the numbering, then hand both to a Walk.
// Its run first makes a symbol for each named entity, so a body may refer to a name declared
// further down, and then visits the declarations to fill in details and record uses. Uses point at
// symbols by index, because the symbol vector grows while rules are added; `none` stands for an
// entity that has no symbol.
constexpr std::size_t none = static_cast<std::size_t>(-1);

std::string joined(const std::vector<TextItem>& texts) {
    std::string all;
    for (const TextItem& t : texts) all += t.bytes;
    return all;
}

// The form used in exits, starts and rule headers. A text gets its quotes back, but its bytes are
// not escaped again.
std::string shown(const Ref& r) {
    if (r.kind == Ref::STAR) return "*";
    if (r.kind == Ref::TEXT) return "\"" + r.text + "\"";
    return r.text;
}

class Walk {
public:
    // Both arguments are held by reference and must outlive the Walk.
    Walk(const Tree& tree, Numbered& n) : tree_(tree), n_(n) {}

    // Moves out_ to the caller at the end, so a Walk serves for one run.
    SourceSymbols run() {
        // These seven calls must come before the loop below: they fill the index vectors through
        // which named and word find a symbol. They also put the rules' symbols after all the
        // others.
        declare(n_.locations, SymbolKind::LOCATION, locations_);
        declare(n_.objects, SymbolKind::OBJECT, objects_);
        declare(n_.directions, SymbolKind::DIRECTION, directions_);
        declare(n_.words, SymbolKind::WORD, words_);
        declare(n_.flags, SymbolKind::FLAG, flags_);
        declare(n_.attributes, SymbolKind::ATTRIBUTE, attributes_);
        declare(n_.messages, SymbolKind::MESSAGE, messages_);
        int responses = 0, statuses = 0;
        for (const Declaration& d : tree_.declarations) {
            // Responses and statuses are counted apart, as they are in separate tables: an "on"
            // rule, an "every turn" rule and another "on" rule get 0, 0 and 1.
            if (d.kind == DeclKind::RULE) rule(d, d.rule->everyTurn ? statuses++ : responses++);
            if (d.kind != DeclKind::RULE && d.kind != DeclKind::IMAGE) body(d);
        }
        // The author's places first, each file in the order of its lines.
        std::stable_sort(out_.uses.begin(), out_.uses.end(), [](const Use& a, const Use& b) {
            const bool libraryA = fromLibrary(a.where), libraryB = fromLibrary(b.where);
            if (libraryA != libraryB) return libraryB;
            return std::pair(a.where.line, a.where.column) < std::pair(b.where.line, b.where.column);
        });
        return std::move(out_);
    }

private:
    // One symbol for each named entity; its declarations (a word may have
    // several) fill in what they say.
    void declare(const Names& names, SymbolKind kind, std::vector<std::size_t>& index) {
        // index runs parallel to names.entities and gives each entity's position in out_.symbols.
        // Entities skipped below keep `none`, which use() ignores.
        index.assign(names.entities.size(), none);
        for (std::size_t e = 0; e < names.entities.size(); ++e) {
            const Entity& entity = names.entities[e];
            if (entity.name.empty()) continue;
            Symbol s;
            s.kind = kind;
            s.name = entity.name;
            s.number = entity.number;
            // An entity with no declaration in the tree falls back on the position stored with the
            // entity itself.
            s.where = entity.declaration ? entity.declaration->nameWhere : entity.where;
            s.fromLibrary = fromLibrary(s.where);
            for (const FixedName& f : fixedMessages) {
                if (kind == SymbolKind::MESSAGE && f.name == entity.name) s.printed = f.when;
            }
            // Taken before the push_back, so the current size is the position the new symbol will
            // have.
            index[e] = out_.symbols.size();
            // The kind is part of the key, so an object and a location of the same name stay two
            // symbols.
            byName_[{kind, entity.name}] = out_.symbols.size();
            out_.symbols.push_back(std::move(s));
        }
    }

    // Sets kind as a side effect and finds the symbol made by declare. The result is null for a
    // rule, an image or an unnamed declaration. The pointer goes straight into out_.symbols, so it
    // holds only until another symbol is added; body adds none.
    Symbol* symbolOf(const Declaration& d, SymbolKind& kind) {
        switch (d.kind) {
            case DeclKind::LOCATION:
                kind = SymbolKind::LOCATION;
                break;
            case DeclKind::OBJECT:
                kind = SymbolKind::OBJECT;
                break;
            case DeclKind::WORD:
                kind = SymbolKind::WORD;
                break;
            case DeclKind::DIRECTION:
                kind = SymbolKind::DIRECTION;
                break;
            case DeclKind::FLAG:
                kind = SymbolKind::FLAG;
                break;
            case DeclKind::ATTRIBUTE:
                kind = SymbolKind::ATTRIBUTE;
                break;
            case DeclKind::MESSAGE:
                kind = SymbolKind::MESSAGE;
                break;
            default:
                return nullptr;
        }
        const auto it = byName_.find({kind, d.name});
        return it == byName_.end() || d.name.empty() ? nullptr : &out_.symbols[it->second];
    }

    // What a declaration of a name says, and the places its body names.
    void body(const Declaration& d) {
        SymbolKind kind{};
        Symbol* s = symbolOf(d, kind);
        // use() takes an index rather than a pointer, so the position is worked out from the
        // pointer's distance to the start of the vector.
        const std::size_t at = s ? static_cast<std::size_t>(s - out_.symbols.data()) : none;
        if (s) {
            // A flag the interpreter names takes the place where it is declared.
            if (s->where.file.empty() || s->where.line == 0) s->where = d.nameWhere;
            // The first declaration visited sets this; a further one of the same word leaves it
            // alone but still records its own declaration use below.
            if (s->whole.line == 0) s->whole = d.where;
            use(d.nameWhere, at, true);
        }
        int last = d.where.line;
        const auto reach = [&](const Position& p) {
            if (p.file == d.where.file) last = std::max(last, p.line);
        };
        for (const TextItem& t : d.texts) reach(t.where);
        // d is const, so reading an absent object part gives the shared empty one: other kinds of
        // declaration simply have no nouns here, and nothing is allocated.
        for (const TextItem& t : d.object->nouns) reach(t.where);
        for (const ExitLine& e : d.exits) {
            reach(e.word.where);
            reach(e.destination.where);
            word(e.word);
            named(e.destination, locations_, n_.locations);
            if (s) s->exits.push_back(shown(e.word) + " -> " + shown(e.destination));
        }
        if (d.kind == DeclKind::OBJECT && d.object->place == Place::AT)
            named(d.object->placeAt, locations_, n_.locations);
        if (d.object->attributes) {
            reach(d.object->attributes->where);
            for (const Ref& r : d.object->attributes->parts) named(r, attributes_, n_.attributes);
        }
        // Uses inside an unnamed declaration have been recorded by now; what follows needs a
        // symbol to fill.
        if (!s) return;
        if (s->lastLine < last) s->lastLine = last;
        switch (d.kind) {
            case DeclKind::WORD:
            case DeclKind::DIRECTION:
                // Appended, not assigned, so the synonyms of several declarations of one word add
                // up.
                for (const TextItem& t : d.texts) s->synonyms.push_back(t.bytes);
                break;
            case DeclKind::OBJECT:
                s->text = joined(d.texts);
                for (const TextItem& t : d.object->nouns) s->nouns.push_back(t.bytes);
                s->start = d.object->place == Place::AT        ? "at " + shown(d.object->placeAt)
                           : d.object->place == Place::CARRIED ? "carried"
                           : d.object->place == Place::WORN    ? "worn"
                                                               : "nowhere";
                break;
            case DeclKind::FLAG:
                // A start value that is not written as a number leaves the symbol's value at 0.
                if (d.value && d.value->kind == Ref::NUMBER) s->value = d.value->number;
                break;
            default:
                s->text = joined(d.texts);
                break;
        }
    }

    // Adds a symbol for the rule and records what its header and steps name. The symbol is not
    // entered in byName_, since rules are not looked up by name.
    void rule(const Declaration& d, int number) {
        Symbol s;
        s.kind = SymbolKind::RULE;
        s.name = d.rule->everyTurn ? "every turn" : "on";
        // A noun of '*' is left out of the name, but a verb of '*' is shown unless the rule is a
        // plain "every turn". So `on take *` gives "on take", `on * *` gives "on *", and an
        // every-turn rule for take gives "every turn on take".
        const bool anyCommand = d.rule->verb.kind == Ref::STAR && d.rule->noun.kind == Ref::STAR;
        if (!d.rule->everyTurn || !anyCommand) {
            if (d.rule->everyTurn) s.name += " on";
            s.name += " " + shown(d.rule->verb);
            if (d.rule->noun.kind != Ref::STAR) s.name += " " + shown(d.rule->noun);
        }
        s.number = number;
        s.where = s.whole = d.where;
        s.fromLibrary = fromLibrary(d.where);
        s.lastLine = d.where.line;
        for (const Step& step : d.rule->steps) s.lastLine = std::max(s.lastLine, step.where.line);
        out_.symbols.push_back(std::move(s));
        // The symbol was pushed just above, so it is the last one.
        use(d.where, out_.symbols.size() - 1, true);
        word(d.rule->verb);
        word(d.rule->noun);
        for (const Step& step : d.rule->steps) this->step(step);
    }

    // Records the condition or action itself, then the names among its operands. A raw step has no
    // name to look up, and a step whose name is unknown adds nothing, not even its operands.
    void step(const Step& s) {
        if (s.raw) return;
        const database::CodeInfo* info = s.condition ? database::conditionNamed(s.name) : database::actionNamed(s.name);
        if (!info) return;
        // The 0 is a filler: with a code set, the symbol field is not meant to be read.
        out_.uses.push_back({s.where, 0, info, s.condition, false});
        const database::ListKind list = s.condition ? database::ListKind::CONDITIONS : database::ListKind::ACTIONS;
        int inner = -1;
        // For these two codes the first operand is itself a condition or action, given by name or
        // number. Its code goes to operandsOf as `inner`; in other cases, or when the name is
        // unknown, inner stays -1.
        if (info->code == (s.condition ? int(database::NOUN_IS) : int(database::NOUN_OBJECT)) && !s.operands.empty() &&
            !s.operands[0].parts.empty()) {
            const Ref& r = s.operands[0].parts[0];
            const database::CodeInfo* code = r.kind != Ref::NAME ? nullptr
                                             : s.condition       ? database::conditionNamed(upper(r.text))
                                                                 : database::actionNamed(upper(r.text));
            if (code) inner = code->code;
            if (r.kind == Ref::NUMBER) inner = static_cast<int>(r.number);
        }
        const database::Operands kinds = database::operandsOf(list, *info, inner);
        // Stops at the shorter of the two lists, so with three operands written and a count of 2
        // the third is passed over.
        for (std::size_t i = 0; i < s.operands.size() && i < static_cast<std::size_t>(kinds.count); ++i) {
            // A mask joined by '|' has several parts, and each gets a use of its own.
            for (const Ref& r : s.operands[i].parts) operand(kinds.kinds[i], r);
        }
    }

    // The operand's kind decides which table a name is looked up in, so the same word can lead to
    // a flag in one place and an object in another. Kinds not listed here record nothing.
    void operand(Kind kind, const Ref& r) {
        switch (kind) {
            case Kind::LOCATION:
                return named(r, locations_, n_.locations);
            case Kind::OBJECT:
                return named(r, objects_, n_.objects);
            case Kind::FLAG:
                return named(r, flags_, n_.flags);
            case Kind::MESSAGE:
                return named(r, messages_, n_.messages);
            case Kind::MASK:
                return named(r, attributes_, n_.attributes);
            case Kind::CONDITION:
            case Kind::ACTION: {
                // A code given as a number has no name in the source to mark.
                if (r.kind != Ref::NAME) return;
                const bool condition = kind == Kind::CONDITION;
                const database::CodeInfo* code =
                    condition ? database::conditionNamed(upper(r.text)) : database::actionNamed(upper(r.text));
                if (code) out_.uses.push_back({r.where, 0, code, condition, false});
                return;
            }
            default:
                return;
        }
    }

    // Goes from name to entity to symbol: names.index gives the entity, and index gives that
    // entity's place in out_.symbols. An undeclared name is passed over without a problem being
    // raised.
    void named(const Ref& r, const std::vector<std::size_t>& index, Names& names) {
        if (r.kind != Ref::NAME) return;
        const auto it = names.index.find(r.text);
        if (it != names.index.end() && it->second < index.size()) use(r.where, index[it->second], false);
    }

    // A word of an exit or a rule's header: a direction, a word, or an
    // object's nouns, which have the object's name.
    void word(const Ref& r) {
        if (r.kind != Ref::NAME) return;
        const auto it = n_.wordNames.find(r.text);
        if (it == n_.wordNames.end()) return;
        const WordInfo& w = it->second;
        // wordNames covers three kinds at once, and w.entity counts within its own kind, so the
        // kind must pick the matching vector. The wrong one would give an unrelated symbol.
        const std::vector<std::size_t>& index = w.kind == WordKind::DIRECTION ? directions_
                                                : w.kind == WordKind::WORD    ? words_
                                                                              : objects_;
        if (w.entity < index.size()) use(r.where, index[w.entity], false);
    }

    // The common gate for uses of symbols: it drops entities without a symbol and places without a
    // line. Uses of codes are pushed directly by step and operand and don't pass through here.
    void use(const Position& where, std::size_t symbol, bool declaration) {
        if (symbol == none || where.line == 0) return;
        out_.uses.push_back({where, symbol, nullptr, false, declaration});
    }

    const Tree& tree_;
    Numbered& n_;
    SourceSymbols out_;
    // Each is indexed by entity number within its kind and holds a position in out_.symbols, or
    // `none`.
    std::vector<std::size_t> locations_, objects_, directions_, words_, flags_, attributes_, messages_;
    std::map<std::pair<SymbolKind, std::string>, std::size_t> byName_;
};

}  // namespace

std::string_view kindName(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::LOCATION:
            return "location";
        case SymbolKind::OBJECT:
            return "object";
        case SymbolKind::WORD:
            return "word";
        case SymbolKind::DIRECTION:
            return "direction";
        case SymbolKind::FLAG:
            return "flag";
        case SymbolKind::ATTRIBUTE:
            return "attribute";
        case SymbolKind::MESSAGE:
            return "message";
        case SymbolKind::RULE:
            return "rule";
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return "name";
}

// Follows the compiler's stages as far as the numbering. Problems found on the way don't stop it,
// so a half-written source still gives the names that could be parsed.
SourceSymbols symbolsOf(const std::string& file, std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    // Drops a leading UTF-8 byte order mark, so the lexer starts at the first real character.
    if (text.substr(0, mark.size()) == mark) text.remove_prefix(mark.size());
    // Takes the problems and is then discarded. Problems keeps a reference to it, so it must be
    // declared first.
    diagnostics::Report unsaid;
    Problems problems{unsaid, file};
    Tree tree = parse(lex(text, problems), problems);
    // The rules as the compiler numbers them: a block's cases, doors and
    // exits with a condition are rules of their own.
    lowerWorld(tree, problems);
    // The joining comes before the numbering, so that the library's names are numbered together
    // with the author's.
    if (tree.settings.library) tree = withLibrary(std::move(tree), problems);
    Numbered numbered = number(tree, problems);
    // The Walk refers to both locals, which last until run has returned its result by value.
    return Walk(tree, numbered).run();
}

// Parses the library by itself, with the last argument allowing `part` lines. Nothing is joined to
// a game here, so no part is dropped for being left out or unused.
SourceSymbols librarySymbols() {
    diagnostics::Report unsaid;
    Problems problems{unsaid, std::string(standardLibraryFile)};
    const Tree tree = parse(lex(standardLibrary(), problems), problems, true);
    Numbered numbered = number(tree, problems);
    return Walk(tree, numbered).run();
}

// An empty word is refused before word[0] is read. "_lamp2" passes, while "2lamp" fails on its
// first character and "oil-lamp" on its hyphen.
bool isName(std::string_view word) {
    // The cast matters: isalpha and isdigit are undefined for negative values, which a plain char
    // can hold for bytes above 127.
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (word.empty() || !letter(word[0])) return false;
    return std::all_of(word.begin(), word.end(),
                       [&](char c) { return letter(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace language
