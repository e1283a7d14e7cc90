// `gloam check`: a source or a database, its structural faults as errors and
// its play problems as warnings.
#include <ostream>

#include "check/check.h"
#include "gloam/commands.h"
#include "loader/loader.h"

namespace gloam {

namespace {

constexpr const char* checkHelp =
    "usage: gloam check FILE [--werror] [--diagnostics-format FORMAT]\n"
    "\n"
    "Reports the problems of a game source (.gloam) or a 13,056-byte database:\n"
    "errors for faults of its bytes, warnings for problems of play (places that\n"
    "cannot be reached, parts never used, rules that never fire, flags set but\n"
    "never tested, a status table that never ends the turn, commands left to the\n"
    "bare \"You can't \", points that do not add up to the score report's 250,\n"
    "...). In a source, '# allow NAME' at the end of a line silences the\n"
    "warning NAME there.\n"
    "Exits with 1 when there are errors, 0 otherwise.\n"
    "\n"
    "options:\n"
    "  --werror   treat warnings as errors\n"
    "  --diagnostics-format FORMAT\n"
    "             text (the default) or json: one JSON object a line for each\n"
    "             diagnostic, for editors and CI\n"
    "  --help     show this help\n";

int check(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{
        "check",         checkHelp,           {{"--werror"}, {"--diagnostics-format", "a format, text or json"}}, 1, 1,
        "no file given", "one file at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    const std::string& file = line->operands[0];
    const bool werror = line->has("--werror");
    bool json = false;
    if (!readDiagnosticsFormat(*line, "check", json, err)) return 2;

    diagnostics::Report report;
    const std::optional<loader::LoadedGame> loaded = loader::loadGame(file, report);
    // A database with faults still yields what could be read of it; its play
    // problems are worth seeing beside the faults.
    if (loaded) check::playProblems(loaded->game, loaded->symbols, report);
    writeDiagnostics(report, file, json, werror, true, err);
    return report.hasErrors() || (werror && report.warnings() > 0) ? 1 : 0;
}

}  // namespace

int checkCommand(const Args& args, std::ostream& out, std::ostream& err) {
    return withJsonMessages(args, err, [&](std::ostream& messages) { return check(args, out, messages); });
}

}  // namespace gloam
