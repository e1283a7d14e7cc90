// The subcommands of `gloam`. Each takes the arguments after its name, writes
// to the given streams and returns the exit status: 0 on success, 1 when the
// input had errors (or a test failed), 2 for a usage error.
#pragma once

#include <ctime>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "files/files.h"

namespace gloam {

using Args = std::vector<std::string>;

int buildCommand(const Args& args, std::ostream& out, std::ostream& err);
int dumpCommand(const Args& args, std::ostream& out, std::ostream& err);
int checkCommand(const Args& args, std::ostream& out, std::ostream& err);
int mapCommand(const Args& args, std::ostream& out, std::ostream& err);
int testCommand(const Args& args, std::ostream& out, std::ostream& err);
int recordCommand(const Args& args, std::ostream& out, std::ostream& err);
int playCommand(const Args& args, std::ostream& out, std::ostream& err);
int newCommand(const Args& args, std::ostream& out, std::ostream& err);
int exploreCommand(const Args& args, std::ostream& out, std::ostream& err);
int libraryCommand(const Args& args, std::ostream& out, std::ostream& err);
int lspCommand(const Args& args, std::ostream& out, std::ostream& err);

// What `gloam new` writes its files with (files::write; a test's own to make
// a write fail).
using FileWriter = std::function<files::Result(const std::string& path, std::string_view bytes)>;
// Makes the folder `name` with the starter game, or says why not and
// removes what it made; the exit status.
int newGame(const std::string& name, std::ostream& out, std::ostream& err, const FileWriter& write);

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
std::optional<CommandLine> readCommandLine(const Args& args, const Syntax& syntax, std::ostream& out, std::ostream& err,
                                           int& status);

// The clock of "--clock N" (whole seconds from 0) when the command line has
// one; false, after saying why, when its value is not such a number.
bool readClock(const CommandLine& line, std::string_view command, std::time_t& clock, std::ostream& err);

// The output file a command writes: the value of -o, or the fallback. When
// that is one of the command's operands by any name (a link, a hard link),
// nothing, after saying so: the output would destroy its own input. "-", or
// no file at all, is standard output.
std::optional<std::string> outputFile(const CommandLine& line, std::string_view command, std::ostream& err,
                                      std::string fallback = {});

// How `build` and `check` write their diagnostics: "--diagnostics-format
// text" (the default: each with its source line and caret, then a summary
// line when there is anything to sum up) or "json" (one object a line, and
// nothing else). False, after saying why, for any other format.
bool readDiagnosticsFormat(const CommandLine& line, std::string_view command, bool& json, std::ostream& err);

// Runs a command of `build` or `check` with its standard error. Under
// "--diagnostics-format json" every line it writes there is one JSON object:
// its diagnostics as they are, each message of its own (a missing file, a
// write error, a usage error) as an object of the same keys, placed nowhere.
int withJsonMessages(const Args& args, std::ostream& err, const std::function<int(std::ostream&)>& run);

// Writes the diagnostics of a run on `file` as the command line asks; with
// --werror the warnings are shown and counted as errors. `summary` asks for
// the summary line even when there is nothing to report.
void writeDiagnostics(const diagnostics::Report& report, const std::string& file, bool json, bool werror, bool summary,
                      std::ostream& err);

// Writes a command's result to the file, or to `out` when no file or "-" is
// named; returns the exit status (1 after saying why the file could not be
// written).
int writeResult(const std::string& file, std::string_view text, std::string_view command, std::ostream& out,
                std::ostream& err);

}  // namespace gloam
