// `gloam check`: a source or a database, its structural faults as errors and
// its play problems as warnings.
#include <ostream>

#include "check/check.h"
#include "gloam/commands.h"

namespace gloam {

namespace {

constexpr const char* checkHelp =
    "usage: gloam check FILE [--werror]\n"
    "\n"
    "Reports the problems of a game source (.gloam) or a 13,056-byte database:\n"
    "errors for faults of its bytes, warnings for problems of play (places that\n"
    "cannot be reached, parts never used, rules that never fire, flags set but\n"
    "never tested, a status table that never ends the turn, ...). In a source,\n"
    "'# allow NAME' at the end of a line silences the warning NAME there.\n"
    "Exits with 1 when there are errors, 0 otherwise.\n"
    "\n"
    "options:\n"
    "  --werror   treat warnings as errors\n"
    "  --help     show this help\n";

std::string counted(int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

int checkCommand(const Args& args, std::ostream& out, std::ostream& err) {
    std::string file;
    bool werror = false;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            out << checkHelp;
            return 0;
        } else if (a == "--werror") {
            werror = true;
        } else if (!a.empty() && a[0] == '-') {
            err << "gloam check: unknown option '" << a << "'\n" << checkHelp;
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            err << "gloam check: one file at a time ('" << file << "' and '" << a << "')\n";
            return 2;
        }
    }
    if (file.empty()) {
        err << "gloam check: no file given\n" << checkHelp;
        return 2;
    }

    diagnostics::Report report;
    const std::optional<LoadedGame> loaded = loadGame(file, report);
    // A database with faults still yields what could be read of it; its play
    // problems are worth seeing beside the faults.
    if (loaded) check::playProblems(loaded->game, loaded->symbols, report);
    err << report.render(werror);
    err << file << ": " << counted(report.errors(), "error") << ", " << counted(report.warnings(), "warning")
        << '\n';
    return report.hasErrors() || (werror && report.warnings() > 0) ? 1 : 0;
}

}  // namespace gloam
