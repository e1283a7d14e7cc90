// `gloam lsp`: the language server for game sources, over standard input and
// output, for editors.
#include <unistd.h>

#include <ostream>

#include "gloam/commands.h"
#include "gloam/version.h"
#include "language/library.h"
#include "lsp/lsp.h"

namespace gloam {

namespace {

// Starts the language server on the process's standard input and the given output stream.
// lspCommand only checks the command line; lsp::serve does the rest, and its result is the exit
// status. Once serving begins `out` carries the protocol, so no other text may be written to it.
constexpr const char* lspHelp =
    "usage: gloam lsp [--stdio]\n"
    "\n"
    "Serves game sources (.gloam) to an editor that speaks the Language Server\n"
    "Protocol, over standard input and output: diagnostics as 'gloam check'\n"
    "gives them, on every change; hover, go to definition, references,\n"
    "completion, the outline, rename and quick fixes. The standard library's\n"
    "names lead into a read-only copy of its source in the user's cache\n"
    "($XDG_CACHE_HOME/gloam/). Editors start it themselves: see docs/editors.md.\n"
    "Exits with 0 after the editor's shutdown and exit, 1 otherwise.\n"
    "\n"
    "options:\n"
    "  --stdio    standard input and output, the only transport (editors pass it)\n"
    "  --help     show this help\n";

}  // namespace

int lspCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"lsp", lspHelp, {{"--stdio"}}, 0, 0, "", "no operands"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    // --stdio is accepted but not looked up, since the transport is the same without it. Input
    // goes in as a raw descriptor and output as a stream, so nothing should read from std::cin
    // beside it.
    return lsp::serve(STDIN_FILENO, out, {.libraryCopy = language::libraryCopyName(), .version = version});
}

}  // namespace gloam
