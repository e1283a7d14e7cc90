// gloam dump: a database back to source.
#include <ostream>

#include "dump/dump.h"
#include "fileio/fileio.h"
#include "gloam/commands.h"
#include "loader/loader.h"

namespace gloam {

namespace {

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

int dumpCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"dump", dumpUsage,           {{"-o", "a file name"}},      1,
                        1,      "no database given", "only one database at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    const std::string& input = line->operands[0];
    // Settled before the input is read: nothing comes back when -o names the input itself, and the
    // reason is by then on `err`. Without -o the string is empty, which writeResult takes as
    // standard output.
    const std::optional<std::string> output = outputFile(*line, "dump", err);
    if (!output) return 1;
    std::string problem;
    const std::optional<std::string> bytes = fileio::readFile(input, loader::maxInputBytes, problem);
    if (!bytes) {
        err << "gloam dump: " << problem << '\n';
        return 1;
    }
    if (bytes->size() != database::databaseFileSize) {
        err << "gloam dump: '" << input << "' holds " << bytes->size()
            << " bytes; a game database holds exactly 13,056\n";
        return 1;
    }
    return writeResult(*output, dump::decompile(*bytes), "dump", out, err);
}

}  // namespace gloam
