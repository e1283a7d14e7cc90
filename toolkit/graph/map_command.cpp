// `gloam map`: the location graph of a source or a database as Graphviz DOT.
#include <ostream>

#include "gloam/commands.h"
#include "graph/graph.h"

namespace gloam {

namespace {

constexpr const char* mapHelp =
    "usage: gloam map FILE [-o FILE.dot]\n"
    "\n"
    "Writes the map of a game source (.gloam) or a 13,056-byte database as a\n"
    "Graphviz graph: a box per location (the start drawn with a double border),\n"
    "an arrow per exit labelled with its word, and a dashed arrow for each move\n"
    "that a rule makes from the place its 'at' condition names, labelled with the\n"
    "rule's words. Draw it with, for example, 'dot -Tsvg map.dot -o map.svg'.\n"
    "\n"
    "options:\n"
    "  -o FILE    write the graph to FILE (default: standard output)\n"
    "  --help     show this help\n";

}  // namespace

// Returns 0 for a written map or the help text, 1 when the game cannot be loaded or the file
// cannot be written, and 2 for a wrong command line.
int mapCommand(const Args& args, std::ostream& out, std::ostream& err) {
    std::string file;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << mapHelp;
            return 0;
        } else if (a == "-o") {
            if (i + 1 == args.size()) {
                err << "gloam map: '-o' needs a file name\n" << mapHelp;
                return 2;
            }
            // The increment steps over the value, so in "a.gloam -o b.dot" the second name is not
            // taken for another input. A repeated -o replaces the earlier one.
            output = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" lands here too, so it does not stand for standard input. An empty
            // argument passes this test but leaves file empty, which leads to the error below.
            err << "gloam map: unknown option '" << a << "'\n" << mapHelp;
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            err << "gloam map: one file at a time ('" << file << "' and '" << a << "')\n";
            return 2;
        }
    }
    if (file.empty()) {
        err << "gloam map: no file given\n" << mapHelp;
        return 2;
    }

    diagnostics::Report report;
    const std::optional<LoadedGame> loaded = loadGame(file, report);
    // Printed before the check, so that the findings show on success as well as on failure.
    err << report.render();
    // A database with faults may not play like what could be read of it, so
    // it gets no map.
    if (!loaded || report.hasErrors()) return 1;
    // The name before :: is looked up among namespaces and types only, so the new variable does
    // not hide the namespace.
    const std::string graph = graph::dot(loaded->game, loaded->symbols);
    if (output.empty()) {
        out << graph;
        return 0;
    }
    std::string problem;
    if (!diagnostics::writeFile(output, graph, problem)) {
        err << "gloam map: " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace gloam
