// The resolver: numbers every name of a syntax tree, checks every operand and
// count, and turns the tree into the builder's plain game description. Its
// two halves, numbering.cpp and lowering.cpp, meet here.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/builder.h"
#include "database/database.h"
#include "diagnostics/diagnostics.h"
#include "language/language.h"
#include "language/syntax.h"

namespace language {

struct Resolved {
    builder::Game game;
    builder::Symbols symbols;
    std::optional<std::vector<std::uint8_t>> rawImage;  // an `image` source's bytes
    Origins origins;
    std::vector<ListPlaces> responseLists, statusLists;
};

// Problems go to `problems`; the result is only meaningful when none of them
// is an error.
Resolved resolve(const Tree& tree, Problems& problems);

// ---- Between numbering and lowering ------------------------------------------
// Numbering collects every name of the tree (so that a name can be used
// before its declaration) and gives each its number, the fixed meanings
// kept; lowering then turns every exit, place, mask and rule into bytes.

// A named thing of one kind, with its number once assigned.
struct Entity {
    std::string name;
    Position where;
    std::optional<long> pin;
    const Declaration* pinnedBy = nullptr;  // where the pin is written, for messages
    int number = -1;
    const Declaration* declaration = nullptr;
    std::string inlineText;  // an unnamed message written in a rule
};

// The names of one kind, in declaration order.
struct Names {
    explicit Names(std::string k) : kind(std::move(k)) {}

    std::string kind;  // "location", ...
    std::vector<Entity> entities;
    std::map<std::string, std::size_t> index;

    Entity* find(const std::string& name) {
        const auto it = index.find(name);
        return it == index.end() ? nullptr : &entities[it->second];
    }
    // The name of these nearest to a misspelt one (see diagnostics::nearest).
    std::string nearest(std::string_view name) const {
        diagnostics::Nearest near(name);
        for (const Entity& e : entities) {
            if (!e.name.empty()) near.offer(e.name);
        }
        return near.best();
    }
};

enum class WordKind { DIRECTION, WORD, NOUN };

struct WordInfo {
    WordKind kind;
    std::size_t entity;
};

// A vocabulary entry as written: the word's entity and its text.
struct VocabularyText {
    WordKind kind;
    std::size_t entity;
    std::string text;
    Position where;
    bool caseForm = false;  // added by `case any`
};

struct FixedName {
    std::string_view name;
    int number;
    std::string_view when = {};  // when the interpreter prints a message of its own
};

// The interpreter's own messages, by the names the language gives them.
inline constexpr FixedName fixedMessages[] = {
    {"in_the_dark", 0, "at each end of turn in the dark"},
    {"dark_1", 1, "after message 0 in the dark"},
    {"dark_2", 2, "after message 0 in the dark"},
    {"dark_3", 3, "after message 0 in the dark"},
    {"opening", 14, "at the start of every game"},
    {"unknown_1", 21, "for a command whose first word the game does not know"},
    {"unknown_2", 22, "for a command whose first word the game does not know"},
};

// The names of a source, numbered.
struct Numbered {
    Names locations{"location"}, objects{"object"}, flags{"flag"}, messages{"message"}, attributes{"attribute"},
        directions{"direction"}, words{"word"};
    std::map<std::string, WordInfo> wordNames;  // every word name: direction, word or object noun
    std::vector<VocabularyText> vocabulary;
    std::map<std::string, std::size_t> inlineMessages;  // text -> entity in messages
    std::map<const Step*, std::size_t> inlineOf;        // a message action's inline text -> entity
    std::set<std::string> skippedNames;                 // see Tree
};

Numbered number(const Tree& tree, Problems& problems);

// An operand's names, numbers and texts as bytes, each checked against the
// kind the operand takes; errors go to the problems and give nothing.
class References {
public:
    References(Problems& problems, Numbered& names) : problems_(problems), n_(names) {}

    std::optional<int> numberRef(const Ref& r);
    // A name of the kind; `step` is the condition or action it is an operand of.
    std::optional<int> named(Names& names, const Ref& r, const Step* step = nullptr);
    // A word of a rule (`rule` its declaration) or an exit: a word name, a
    // number or '*'.
    std::optional<int> wordRef(const Ref& r, bool starAllowed, const Declaration* rule = nullptr);
    int wordNumber(const WordInfo& w) const;
    std::optional<int> mask(const Operand& op);
    // One operand of the given kind, as its byte.
    std::optional<int> operand(database::Operand kind, const Operand& op, const Step& step);

    static std::string kindName(database::Operand kind);
    static std::string shown(const Ref& r);

private:
    std::optional<int> textMessage(const Ref& r, const Step& step);
    // "an object" when a name of another kind than `expected` is this one.
    std::string otherKind(const std::string& name, const std::string& expected) const;
    // The nearest name of another kind, for a name near none of its own:
    // {"an object", "spade"}, or empty strings.
    std::pair<std::string, std::string> nearOther(const std::string& name, const std::string& expected) const;
    // The vocabulary text that reads as the name in any case, if any.
    const VocabularyText* textNamed(const std::string& name) const;
    std::string wordName(const VocabularyText& v) const;
    void error(const Position& p, const std::string& m) { problems_.error(p, m); }
    // Past a thousand errors no better wording is sought: a source of
    // garbage would spend long on it, and only the earliest hundred show.
    bool suggesting() const { return problems_.errors < 1000; }
    // Names::nearest, once for each misspelt name and kind: a name declared
    // wrong is looked for again at every use, and the names do not change
    // while references are resolved.
    const std::string& nearestOf(const Names& names, const std::string& name) const;
    const std::string& nearestWord(const std::string& name) const;

    Problems& problems_;
    Numbered& n_;
    mutable std::map<std::pair<const void*, std::string>, std::string> nearest_;
};

}  // namespace language
