// `gloam library --print | --path`: the standard library's source, for an
// author to read the rules a diagnostic's note points at.
#include <ostream>

#include "fileio/fileio.h"
#include "gloam/commands.h"
#include "language/library.h"

namespace gloam {

namespace {

// Gives an author the text of the built-in standard library, either straight to `out` or as the
// path of a copy in the user's cache. libraryCommand takes no operands and wants exactly one of
// its two switches. Only --path touches the file system, so only it can fail with status 1.
constexpr std::string_view libraryHelp =
    "usage: gloam library --print | --path\n"
    "\n"
    "The standard library that 'use standard' takes, as built into gloam.\n"
    "\n"
    "  --print   write its source to standard output\n"
    "  --path    write a read-only copy of it into the user's cache\n"
    "            ($XDG_CACHE_HOME/gloam, or ~/.cache/gloam) and print its\n"
    "            path: the file that notes of diagnostics name\n";

}  // namespace

int libraryCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"library", libraryHelp, {{"--print"}, {"--path"}}, 0, 0, "", "no operands"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    // Equal answers mean both switches or neither. readCommandLine checks each word by itself and
    // not how they combine, so this usage error is reported here, with the help and the same
    // status 2.
    if (line->has("--print") == line->has("--path")) {
        err << "gloam library: give one of --print and --path\n" << libraryHelp;
        return 2;
    }
    if (line->has("--print")) {
        out << language::standardLibrary();
        return 0;
    }
    std::string error;
    const std::optional<std::string> path =
        fileio::cachedCopy(language::libraryCopyName(), language::standardLibrary(), error);
    if (!path) {
        err << "gloam library: " << error << '\n';
        return 1;
    }
    out << *path << '\n';
    return 0;
}

}  // namespace gloam
