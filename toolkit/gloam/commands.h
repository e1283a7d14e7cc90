// The subcommands of `gloam`. Each takes the arguments after its name, writes
// to the given streams and returns the exit status: 0 on success, 1 when the
// input had errors (or a test failed), 2 for a usage error.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// ---- Command lines --------------------------------------------------------

// An option of a command: a switch ("--budget"), or an option that takes the
// next word as its value ("-o FILE"), described for the message when that
// word is missing ("a file name").
struct Option {
    std::string_view name;
    std::string_view value = {};
};

struct Syntax {
    std::string_view command;  // "build"
    std::string_view help;     // shown for --help, and after a usage error
    std::vector<Option> options;
    std::size_t minOperands = 1;
    std::size_t maxOperands = 1;
    std::string_view tooFew;   // "no source given"
    std::string_view tooMany;  // "one source at a time"
};

struct CommandLine {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> given;  // options in order, with their values

    bool has(std::string_view option) const;
    // The value of the last use of an option, or the fallback.
    std::string value(std::string_view option, std::string fallback = {}) const;
};

// Reads the words after a command's name. Returns nothing when the command
// has nothing more to do: after --help (status 0, the help on `out`) or a
// usage error (status 2, the reason and the help on `err`).
std::optional<CommandLine> readCommandLine(const Args& args, const Syntax& syntax, std::ostream& out,
                                           std::ostream& err, int& status);

// Writes a command's result to the file, or to `out` when no file is named;
// returns the exit status (1 after saying why the file could not be written).
int writeResult(const std::string& file, std::string_view text, std::string_view command, std::ostream& out,
                std::ostream& err);

// ---- Games ----------------------------------------------------------------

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
