// gloam dump: a database back to source.
#include <ostream>

#include "diagnostics/diagnostics.h"
#include "dump/dump.h"
#include "gloam/commands.h"

namespace gloam {

namespace {

// Goes to `out` when asked for with --help, and to `err` after most mistakes in the arguments.
constexpr const char* dumpUsage =
    "usage: gloam dump DATABASE [-o GAME.gloam]\n"
    "\n"
    "Writes the source of a 13,056-byte game database, with names invented from\n"
    "its texts, to standard output or to the file given with -o. Building that\n"
    "source gives a database that plays the same. A database whose structure the\n"
    "language cannot say (a list without its end marker, a pointer outside the\n"
    "image, ...) is written as a raw image, with the reasons in a comment.\n"
    "\n"
    "options:\n"
    "  -o FILE   write the source to FILE\n"
    "  --help    show this help\n";

}  // namespace

// Returns 0 when done or when help was asked for, 2 for a mistake in the arguments, and 1 when a
// file cannot be read or written or has the wrong size.
int dumpCommand(const Args& args, std::ostream& out, std::ostream& err) {
    std::string input, output;
    // Kept apart from `output`, so that an empty name after -o is still tried as a file and does
    // not fall back to standard output.
    bool haveOutput = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << dumpUsage;
            return 0;
        }
        if (a == "-o") {
            if (i + 1 == args.size()) {
                err << "gloam dump: -o needs a file name\n" << dumpUsage;
                return 2;
            }
            // Steps over the name, so one that starts with '-' is not read as an option. A later
            // -o replaces an earlier one.
            output = args[++i];
            haveOutput = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is one character long and does not come here; it is taken as the
            // database's name.
            err << "gloam dump: unknown option '" << a << "'\n" << dumpUsage;
            return 2;
        } else if (input.empty()) {
            input = a;
        } else {
            err << "gloam dump: only one database at a time ('" << input << "' and '" << a << "')\n";
            return 2;
        }
    }
    if (input.empty()) {
        err << "gloam dump: no database given\n" << dumpUsage;
        return 2;
    }
    std::string problem;
    const std::optional<std::string> bytes = diagnostics::readFile(input, maxInputBytes, problem);
    if (!bytes) {
        err << "gloam dump: " << problem << '\n';
        return 1;
    }
    if (bytes->size() != database::databaseFileSize) {
        err << "gloam dump: '" << input << "' holds " << bytes->size()
            << " bytes; a game database holds exactly 13,056\n";
        return 1;
    }
    // The whole text is made before the output file is touched.
    const std::string source = dump::decompile(*bytes);
    if (!haveOutput) {
        out << source;
        return 0;
    }
    if (!diagnostics::writeFile(output, source, problem)) {
        err << "gloam dump: " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace gloam
