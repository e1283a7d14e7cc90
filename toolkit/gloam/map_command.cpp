// `gloam map`: the location graph of a source or a database as Graphviz DOT.
#include <ostream>

#include "gloam/commands.h"
#include "graph/graph.h"
#include "loader/loader.h"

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

int mapCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"map", mapHelp, {{"-o", "a file name"}}, 1, 1, "no file given", "one file at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    const std::string& file = line->operands[0];
    const std::optional<std::string> output = outputFile(*line, "map", err);
    if (!output) return 1;

    diagnostics::Report report;
    const std::optional<loader::LoadedGame> loaded = loader::loadGame(file, report);
    err << report.render();
    // A database with faults may not play like what could be read of it, so
    // it gets no map.
    if (!loaded || report.hasErrors()) return 1;
    return writeResult(*output, graph::dot(loaded->game, loaded->symbols), "map", out, err);
}

}  // namespace gloam
