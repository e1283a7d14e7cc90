// Shared by the compiler's tests: compiling a snippet inside a minimal game.
#pragma once

#include <optional>
#include <string>

#include "diagnostics/diagnostics.h"
#include "language/language.h"

namespace fixture {

// A game with everything a game must have; a snippet goes before it, so
// that the snippet's lines are numbered from 1 and its location is number 0.
inline const std::string base =
    "location base_room \"in a room._\"\n"
    "object base_thing \"a thing\"\n"
    "word base_word \"BASE\"\n"
    "message in_the_dark \"dark\"\n"
    "message dark_1 \"d1\"\n"
    "message dark_2 \"d2\"\n"
    "message dark_3 \"d3\"\n"
    "message opening \"hello\"\n"
    "message unknown_1 \"what?\"\n"
    "message unknown_2 \"eh?\"\n";

struct Result {
    std::optional<language::Compiled> compiled;
    std::string diagnostics;  // rendered
};

inline Result compile(const std::string& source, bool withBase = true) {
    diagnostics::Report report;
    Result r;
    r.compiled = language::compile("game.gloam", withBase ? source + base : source, report);
    r.diagnostics = report.render();
    return r;
}

}  // namespace fixture
