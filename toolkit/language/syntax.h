// The compiler's inner stages: the tokens of a source line, the plain syntax
// tree the parser makes of them, and the error counter every stage shares.
// Only the language module uses this header; others go through language.h.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace language {

using diagnostics::Position;

// The problems of one source, held until the end so that they reach the
// report in the order of the source whatever stage found them. At most
// `limit` errors are shown, the earliest in the source, then "too many
// errors; giving up" where the first one left out stands, so garbage cannot
// flood the output.
struct Problems {
    diagnostics::Report& report;
    std::string file;
    std::size_t limit = 100;
    int errors = 0;                                        // all found, shown or not
    std::vector<diagnostics::Diagnostic> heldErrors = {};  // at most `limit`
    std::vector<diagnostics::Diagnostic> heldWarnings = {};
    std::vector<diagnostics::Diagnostic> heldGameErrors = {};  // after all others, as problems of the whole game
    std::optional<Position> firstDropped = {};
    std::set<int> faultyLines = {};  // lines with a syntax error: nothing more is said of them

    Position at(int line, int column, int endColumn = 0) const { return {file, line, column, std::nullopt, endColumn}; }
    // An error of a later stage is dropped on a line already in error: it
    // would only follow from that one.
    // Notes point at related places, such as the library rule a game's line
    // meets.
    void error(const Position& where, std::string message, std::string suggestion = {},
               std::vector<diagnostics::Note> notes = {});
    // A problem of the whole game placed where the author would mend it: it
    // is said whatever that line holds.
    void gameError(const Position& where, std::string message, std::string suggestion = {});
    // The first syntax error of a line is reported; the line is then faulty.
    void syntaxError(const Position& where, std::string message, std::string suggestion = {});
    void warning(const Position& where, std::string id, std::string message, std::vector<diagnostics::Note> notes = {});
    // Whether nothing found from this line on can still be shown: the
    // stages, which walk the source in order, stop there.
    bool pastLimit(int line) const;
    // Hands everything to the report, by line and column (problems of the
    // whole file last).
    void flush();
};

// ---- Tokens -----------------------------------------------------------------

enum class TokenKind {
    WORD,    // a run of letters, digits and '_': a name, a keyword or a number
    TEXT,    // a quoted text, escapes decoded
    SYMBOL,  // one of @ = | * : or the arrow ->
};

struct Token {
    TokenKind kind;
    std::string text;
    int column = 1;
    int end = 0;  // the column just past the token in the source
};

// The tokens of one source line that holds any (blank and comment lines are
// dropped).
struct Line {
    int number = 1;
    std::vector<Token> tokens;
};

// Splits a source into lines of tokens. Lexical errors go to the problems
// (one per line at most); "# allow NAME" comments go to the report.
std::vector<Line> lex(std::string_view source, Problems& problems);

// ---- The syntax tree --------------------------------------------------------

// A reference as written: a name, a number, a text, or '*'.
struct Ref {
    enum Kind { NAME, NUMBER, TEXT, STAR } kind = NAME;
    std::string text;  // the name or the text's bytes
    long number = 0;
    Position where;
};

// An operand: one reference, or several joined by '|' (a mask).
struct Operand {
    std::vector<Ref> parts;
    Position where;
    bool inverted = false;  // a mask of every bit but these (written by the compiler only)
};

// One condition or action line of a rule.
struct Step {
    bool condition = false;  // written with 'if'
    bool raw = false;        // 'raw BYTE...'
    std::string name;        // the code's name in capitals (empty for raw)
    Position where;          // of the name (or of 'raw')
    std::vector<Operand> operands;
};

struct TextItem {
    std::string bytes;
    Position where;
};

// An exit: `WORD -> LOCATION`, and optionally `if CONDITION` with a refusal
// after `else` (a text or a message's name) for when it does not pass.
struct ExitLine {
    Ref word;
    Ref destination;
    std::optional<Step> condition;
    std::optional<Ref> refusal;
};

// `description "TEXT"` of an object, or `description WORD "TEXT"` of a
// location's scenery: the reply to examining it.
struct Description {
    std::optional<Ref> word;
    TextItem text;
    Position where;
};

// A door: an object that stands in exits (`from LOCATION WORD -> LOCATION`),
// which are refused while it is shut, with a lock that its key fits.
struct DoorSide {
    Ref from;
    Ref word;
    Ref to;
};
struct Door {
    bool open = false;
    bool locked = false;
    std::optional<Ref> key;
    std::vector<DoorSide> sides;
};

// One case of a rule's block: `when CONDITION` (its first condition, then
// more `if` lines) or the last, `otherwise`, with none of its own.
struct Case {
    Position where;
    bool otherwise = false;
    std::vector<Step> steps;
};

enum class DeclKind { LOCATION, OBJECT, WORD, DIRECTION, FLAG, ATTRIBUTE, MESSAGE, RULE, IMAGE };

enum class Place { NOWHERE, AT, CARRIED, WORN };

// A part that most declarations lack, held apart so that the others pay
// only a pointer: a source of 4 MiB may declare a third of a million names.
// Reading an absent part through `->` gives an empty one, and writing makes
// it; whether it was ever made is its truth value.
template <typename T>
class Rare {
public:
    Rare() = default;
    Rare(const Rare& other) : part_(other.part_ ? std::make_unique<T>(*other.part_) : nullptr) {}
    Rare(Rare&&) noexcept = default;
    Rare& operator=(const Rare& other) {
        part_ = other.part_ ? std::make_unique<T>(*other.part_) : nullptr;
        return *this;
    }
    Rare& operator=(Rare&&) noexcept = default;
    Rare& operator=(T part) {
        part_ = std::make_unique<T>(std::move(part));
        return *this;
    }
    ~Rare() = default;

    explicit operator bool() const { return part_ != nullptr; }
    const T& operator*() const { return *operator->(); }

    const T* operator->() const { return part_ ? part_.get() : &absent; }
    T* operator->() {
        if (!part_) part_ = std::make_unique<T>();
        return part_.get();
    }

private:
    static inline const T absent{};
    std::unique_ptr<T> part_;
};

// What only an object declares: where it starts, its nouns, its attributes,
// and whether it is a door or a light source.
struct ObjectParts {
    Place place = Place::NOWHERE;
    Ref placeAt;
    std::vector<TextItem> nouns;
    std::optional<Operand> attributes;
    std::optional<Door> door;      // declared with `door`
    std::optional<Ref> lightWhen;  // `light when NAME`: a light source while the attribute or flag is set
};

// What only a rule declares: its words, its lines and its block's cases.
struct RuleParts {
    bool everyTurn = false;
    Ref verb{Ref::STAR, "", 0, {}};
    Ref noun{Ref::STAR, "", 0, {}};
    std::vector<Step> steps;  // a block's shared conditions
    std::vector<Case> cases;
    // A rule the compiler wrote for a library part (its name): it goes just
    // before the part's first declaration when the part is kept.
    std::string beforePart;
};

struct Declaration {
    DeclKind kind = DeclKind::LOCATION;
    // The library part it belongs to (an index into Tree::parts), or -1 for
    // the author's own.
    int part = -1;
    Position where;    // of the keyword
    std::string name;  // empty for an unnamed message, a rule and an image
    Position nameWhere;
    std::optional<long> pin;
    std::string pinText;  // as written: the value is capped
    Position pinWhere;
    std::vector<TextItem> texts;  // one joined text, or a word's synonyms
    // location
    std::vector<ExitLine> exits;
    Rare<ObjectParts> object;
    // location or object
    std::vector<Description> descriptions;
    // location
    std::optional<Position> dark;  // `dark`: flag `dark` is set while the player is there
    // flag
    Rare<Ref> value;
    Rare<RuleParts> rule;
    // image
    int imageBytesWanted = 0;
    long imageSkew = 0;  // how far the addresses written have strayed from the bytes given
    std::vector<std::uint8_t> bytes;
};

// The settings of a whole game, written at the top of its source.
struct Settings {
    // `use standard [without PART...]`
    std::optional<Position> library;
    std::vector<Ref> leftOut;
    // `wrap N`: the width texts are broken to; `wrap off` (or none) keeps them.
    std::optional<int> wrap;
    Position wrapWhere;
    // `case any`: every word also in lower case, UPPER case and Capitalised.
    std::optional<bool> anyCase;
};

// A part of a library: `part NAME`, kept unless left out, or
// `part NAME if used`, kept only when something outside it names one of its
// declarations.
struct LibraryPart {
    std::string name;
    bool ifUsed = false;
    Position where;
};

struct Tree {
    std::vector<Declaration> declarations;
    // The names after an unknown keyword, whose lines were skipped: a use of
    // one is no further error.
    std::set<std::string> skippedNames;
    Settings settings;
    std::vector<LibraryPart> parts;  // only in a library
};

// Builds the tree from the lines; syntax errors go to the problems and the
// line in error is skipped. A library may declare parts; a game may not.
Tree parse(const std::vector<Line>& lines, Problems& problems, bool library = false);

// Turns the forms that describe the world (a rule's block of cases,
// descriptions, exits with a condition) into the plain declarations an author
// would write for them. After the parse, before the library is joined.
void lowerWorld(Tree& tree, Problems& problems);

// Warnings of what an author meets only by playing: before the forms are
// lowered, of the author's own tree (`dark` set by an every-turn rule at a
// place, a text both a word and a noun, dark places with no darkness); after
// the library is joined, of a reply that runs on into the library's.
void adviseAuthor(const Tree& tree, Problems& problems);
void adviseJoined(const Tree& tree, Problems& problems);

// Whether a word token is a number, and its value (capped to stay clear of
// overflow: anything over 65535 reads as 65536).
bool isNumber(const std::string& word);
long numberValue(const std::string& word);
// A number as the author wrote it, for messages: cut after 32 characters, so
// that a runaway number cannot flood the report.
std::string numberAsWritten(const std::string& word);

// Keywords and the names of codes are compared without case.
inline std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace language
