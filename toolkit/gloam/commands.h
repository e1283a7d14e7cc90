// The subcommands of `gloam`. Each takes the arguments after its name, writes
// to the given streams and returns the exit status: 0 on success, 1 when the
// input had errors (or a test failed), 2 for a usage error.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"

namespace gloam {

using Args = std::vector<std::string>;

int buildCommand(const Args& args, std::ostream& out, std::ostream& err);
int dumpCommand(const Args& args, std::ostream& out, std::ostream& err);
int checkCommand(const Args& args, std::ostream& out, std::ostream& err);
int mapCommand(const Args& args, std::ostream& out, std::ostream& err);
int testCommand(const Args& args, std::ostream& out, std::ostream& err);
int recordCommand(const Args& args, std::ostream& out, std::ostream& err);

// A game as the tools see it, read from a source or from a database.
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

// The largest file the tools read: far above any real game.
inline constexpr std::size_t maxInputBytes = 64 * 1024 * 1024;

}  // namespace gloam
