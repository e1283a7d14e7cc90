// Reading a game file for the tools: a source is compiled, a database is
// decoded, and either way the tools get the same plain description of the
// game with the names and places of its parts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"

namespace loader {

struct LoadedGame {
    builder::Game game;
    builder::Symbols symbols;
    std::string database;  // the 13,056 bytes
    bool fromSource = false;
};

// Reads a game file. A file whose name ends in ".gloam" is a source and is
// compiled; any other file of exactly 13,056 bytes is a database and is
// decoded (its structural faults become errors); anything else is read as a
// source. Problems go to the report; nothing is returned when one is an error
// that leaves no game to work on.
std::optional<LoadedGame> loadGame(const std::string& path, diagnostics::Report& report);

// The largest file the tools read. A whole game fits in 13,056 bytes, so no
// source comes near this; a source full of declarations takes some ninety
// times its size in memory to compile, which this keeps under half a gigabyte.
inline constexpr std::size_t maxInputBytes = 4 * 1024 * 1024;

}  // namespace loader
