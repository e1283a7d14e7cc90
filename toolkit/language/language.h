// The game compiler: a `.gloam` source to a 13,056-byte database. A lexer, a
// parser to a plain syntax tree, a resolver that numbers and checks every
// name, and the image builder for the layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"

namespace language {

// Which parts of a compiled game the standard library and `case any` put
// there, by their places in the game's tables, for the budget to price.
struct Origins {
    std::vector<bool> responses, statuses;  // from the library, one per rule
    std::vector<bool> libraryWords;         // one per vocabulary entry
    std::vector<bool> caseWords;            // one per vocabulary entry
    std::vector<bool> messages;             // from the library, by number
};

// Where each rule's two lists begin in the source: its first condition and
// its first action, or the rule's own line for a list it leaves empty. One
// per rule, in table order, for the source map (source_map.h).
struct ListPlaces {
    diagnostics::Position conditions, actions;
};

struct Compiled {
    builder::Game game;
    builder::Symbols symbols;  // positions in the source
    builder::Image image;
    Origins origins;
    std::vector<ListPlaces> responseLists, statusLists;
};

// What the library and `case any` cost a compiled game, in bytes of the
// image: each the bytes the game would need less without them. Both are 0
// for a game that uses neither.
struct Costs {
    std::size_t library = 0;
    std::size_t anyCase = 0;
};
Costs costsOf(const Compiled& compiled);

// The budget's own lines for them, after the table of builder::describe:
// "library ... bytes", "any case ... bytes"; empty when both are 0.
std::string describeCosts(const Costs& costs);

// Compiles a source. Every problem goes to the report (which also keeps the
// source for its caret lines and honours "# allow NAME" comments); nothing is
// returned when one of them is an error.
// When the game does not fit, `unfitted` (if given) receives the budget of its
// whole need, for the author to see where the room goes.
std::optional<Compiled> compile(const std::string& file, std::string_view text, diagnostics::Report& report,
                                builder::Budget* unfitted = nullptr);

// Lexes and parses only, without resolving names: true when the text has no
// syntax error. For fragments of a game (the examples of the documentation).
bool parses(const std::string& file, std::string_view text, diagnostics::Report& report);

// Every keyword the compiler knows, in lower case (any case is accepted): the
// declarations' ("location", "on", ...), the words with a meaning inside a
// line ("turn", "at", "noun", "if", "raw", ...), and the settings' ("use",
// "wrap", "case", a library's "part", and the words after them). Condition and action names
// are the database's codes (database::conditionCodes(), actionCodes()).
std::vector<std::string_view> keywords();

}  // namespace language
