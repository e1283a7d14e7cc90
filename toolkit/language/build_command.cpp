// `gloam build`: a game source to its database file.
#include <ostream>

#include "gloam/commands.h"
#include "language/language.h"

namespace gloam {

namespace {

constexpr const char* buildHelp =
    "usage: gloam build GAME.gloam [-o FILE] [--budget] [--werror]\n"
    "\n"
    "Compiles a game source into the 13,056-byte database that gloamdeep plays.\n"
    "The same source always gives the same bytes.\n"
    "\n"
    "options:\n"
    "  -o FILE    write the database to FILE (default: glo1 in the current directory)\n"
    "  --budget   print how the image is spent: each table's address range, bytes\n"
    "             and share of the 13,056, the free bytes and the objects out of 65\n"
    "  --werror   treat warnings as errors\n"
    "  --help     show this help\n";

}  // namespace

// Returns 2 for a wrong command line, 1 when reading, compiling or writing fails, and 0 otherwise.
// Arguments are taken in order and checked in full before the source is read, so a usage error
// leaves the output file untouched.
int buildCommand(const Args& args, std::ostream& out, std::ostream& err) {
    std::string source;
    std::string output = "glo1";
    bool budget = false;
    bool werror = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << buildHelp;
            return 0;
        } else if (a == "-o") {
            if (i + 1 == args.size()) {
                err << "gloam build: '-o' needs a file name\n" << buildHelp;
                return 2;
            }
            // Stepping past the value here keeps it from being parsed as an option, so a file name
            // may start with '-'. When '-o' is repeated, the last one counts.
            output = args[++i];
        } else if (a == "--budget") {
            budget = true;
        } else if (a == "--werror") {
            werror = true;
        } else if (!a.empty() && a[0] == '-') {
            err << "gloam build: unknown option '" << a << "'\n" << buildHelp;
            return 2;
        } else if (source.empty()) {
            source = a;
        } else {
            err << "gloam build: one source at a time ('" << source << "' and '" << a << "')\n";
            return 2;
        }
    }
    if (source.empty()) {
        err << "gloam build: no source given\n" << buildHelp;
        return 2;
    }

    diagnostics::Report report;
    std::string problem;
    const std::optional<std::string> text = diagnostics::readFile(source, maxInputBytes, problem);
    if (!text) {
        err << "gloam build: " << problem << '\n';
        return 1;
    }
    const std::optional<language::Compiled> compiled = language::compile(source, *text, report);
    // Rendered before the outcome is tested, so that warnings also show for a build that succeeds.
    err << report.render(werror);
    // With --werror a single warning is enough to return 1 and write no database, although
    // compile() did return a result.
    if (!compiled || (werror && report.warnings() > 0)) return 1;
    // The budget goes to the normal output, apart from the problems, and is printed before the
    // write, so it appears even if the write fails.
    if (budget) out << builder::describe(compiled->image.budget);
    if (!diagnostics::writeFile(output, compiled->image.file(), problem)) {
        err << "gloam build: " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace gloam
