// The names of a source for editors: every name declared (the standard
// library's too, when the game uses it) with its kind, number and what its
// declaration says, and every place in the source or the library that names
// one, each resolved as the compiler resolves it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/database.h"
#include "diagnostics/diagnostics.h"

namespace language {

enum class SymbolKind { LOCATION, OBJECT, WORD, DIRECTION, FLAG, ATTRIBUTE, MESSAGE, RULE };

// "location", "object", ...
std::string_view kindName(SymbolKind kind);

struct Symbol {
    SymbolKind kind = SymbolKind::LOCATION;
    std::string name;             // for a rule, its header as written ("on take lamp", "every turn")
    int number = -1;              // in the database: a rule's is its entry in its table; -1 when none was given
    diagnostics::Position where;  // of the name (a rule's keyword); no file for a flag the interpreter names
    diagnostics::Position whole;  // the declaration's first line, to its end
    int lastLine = 0;             // the last line of its body
    bool fromLibrary = false;
    // A message the interpreter prints by its number ("at the start of every
    // game"): its name is the language's.
    std::string_view printed;
    // What the declaration says: a location's, object's or message's text,
    // a word's synonyms, a location's exits ("north -> stair"), an object's
    // start ("at hall", "carried", "worn", "nowhere") and nouns, a flag's
    // start value.
    std::string text;
    std::vector<std::string> synonyms, nouns, exits;
    std::string start;
    long value = 0;
};

// A place that names something: a declared name, or a condition or action.
struct Use {
    diagnostics::Position where;  // line, column and endColumn
    std::size_t symbol = 0;       // into SourceSymbols::symbols, unless `code` is set
    const database::CodeInfo* code = nullptr;
    bool condition = false;    // with `code`: a condition rather than an action
    bool declaration = false;  // the name where it is declared
};

struct SourceSymbols {
    std::vector<Symbol> symbols;
    std::vector<Use> uses;  // in the order of the source, then of the library
};

// The names of a source as `compile` reads it (its problems are not
// reported: compile says them). A name that is not declared names nothing.
SourceSymbols symbolsOf(const std::string& file, std::string_view text);

// The names the standard library declares, every part of it.
SourceSymbols librarySymbols();

// Whether a word is an author's name: [A-Za-z_][A-Za-z0-9_]*.
bool isName(std::string_view word);

}  // namespace language
