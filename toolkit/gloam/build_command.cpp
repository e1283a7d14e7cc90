// `gloam build`: a game source to its database file.
#include <unistd.h>

#include <iostream>

#include "fileio/fileio.h"
#include "gloam/commands.h"
#include "language/language.h"
#include "language/source_map.h"
#include "loader/loader.h"

namespace gloam {

namespace {

// Shown on standard output for --help, and on the error stream below the message of a usage error.
constexpr const char* buildHelp =
    "usage: gloam build GAME.gloam [-o FILE] [--budget] [--map-out FILE] [--werror]\n"
    "                   [--diagnostics-format FORMAT]\n"
    "\n"
    "Compiles a game source into the 13,056-byte database that gloamdeep plays.\n"
    "The same source always gives the same bytes.\n"
    "\n"
    "options:\n"
    "  -o FILE    write the database to FILE (default: glo1 in the current directory;\n"
    "             - for standard output, unless that is a terminal)\n"
    "  --budget   print how the image is spent: each table's address range, bytes\n"
    "             and share of the 13,056, the free bytes and the objects out of 65,\n"
    "             then the bytes the standard library and 'case any' take of them\n"
    "  --map-out FILE\n"
    "             also write the source map: for each rule (and its condition and\n"
    "             action lists), message, location and object, the source line it\n"
    "             came from, the standard library's lines included\n"
    "  --werror   treat warnings as errors\n"
    "  --diagnostics-format FORMAT\n"
    "             text (the default) or json: one JSON object a line for each\n"
    "             diagnostic, for editors and CI\n"
    "  --help     show this help\n";

// Returns the exit status: 0 when the database was written or help was shown, 2 for a usage error,
// 1 for any other failure. The output name is settled before the source is read, so a refused name
// costs no compilation.
int build(const Args& args, std::ostream& out, std::ostream& err) {
    // An option listed with a second text takes a value, and that text completes the message when
    // the value is missing: "'-o' needs a file name". The two 1s are the least and the most
    // operands.
    const Syntax syntax{"build",
                        buildHelp,
                        {{"-o", "a file name"},
                         {"--budget"},
                         {"--map-out", "a file name"},
                         {"--werror"},
                         {"--diagnostics-format", "a format, text or json"}},
                        1,
                        1,
                        "no source given",
                        "one source at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    // `readCommandLine` has already written the help or the error, and set `status` to 0 or 2 to
    // match.
    if (!line) return status;
    const std::string& source = line->operands[0];
    const bool werror = line->has("--werror");
    bool json = false;
    if (!readDiagnosticsFormat(*line, "build", json, err)) return 2;
    // Empty here when the output would be the source itself; the message is already written.
    const std::optional<std::string> output = outputFile(*line, "build", err, "glo1");
    if (!output) return 1;
    // A database's bytes would only garble a terminal.
    if (*output == "-" && &out == &std::cout && isatty(STDOUT_FILENO)) {
        // Comparing the stream's address limits this refusal to the real standard output: a caller
        // that passes another stream gets the bytes even when the process has a terminal.
        err << "gloam build: will not write a database to a terminal; redirect standard output or name a file with "
               "-o\n";
        return 1;
    }

    diagnostics::Report report;
    std::string problem;
    const std::optional<std::string> text = fileio::readFile(source, loader::maxInputBytes, problem);
    if (!text) {
        err << "gloam build: " << problem << '\n';
        return 1;
    }
    // Filled by the compiler for a game that is too big. `over` above 0 tells that case from a
    // source with other errors, which has no budget to show.
    builder::Budget unfitted;
    const std::optional<language::Compiled> compiled = language::compile(source, *text, report, &unfitted);
    writeDiagnostics(report, source, json, werror, false, err);
    // A game that does not fit shows where its room goes.
    if (!compiled && unfitted.over > 0 && line->has("--budget")) out << builder::describe(unfitted);
    // Under --werror a single warning ends the build here, before the map or the database is
    // written, so files from an earlier build stay as they were.
    if (!compiled || (werror && report.warnings() > 0)) return 1;
    if (line->has("--budget")) {
        out << builder::describe(compiled->image.budget) << language::describeCosts(language::costsOf(*compiled));
    }
    // The map goes first: if it cannot be written, the database is not touched and the map's
    // status becomes the exit status.
    if (line->has("--map-out")) {
        const int written = writeResult(line->value("--map-out"),
                                        language::writeSourceMap(language::sourceMapOf(*compiled)), "build", out, err);
        if (written != 0) return written;
    }
    return writeResult(*output, compiled->image.file(), "build", out, err);
}

}  // namespace

// `build` writes its errors to `messages`, not to `err`: for the text format the two are the same
// stream, for json `messages` is a buffer that is converted afterwards.
int buildCommand(const Args& args, std::ostream& out, std::ostream& err) {
    return withJsonMessages(args, err, [&](std::ostream& messages) { return build(args, out, messages); });
}

}  // namespace gloam
