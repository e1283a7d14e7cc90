// gloam: the authoring toolkit for Gloamdeep games.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "gloam/commands.h"

namespace {

struct Command {
    std::string_view name;
    int (*run)(const gloam::Args&, std::ostream&, std::ostream&);
    std::string_view summary;
};

constexpr Command commands[] = {
    {"build", gloam::buildCommand, "compile a game source into a database"},
    {"dump", gloam::dumpCommand, "turn a database back into source"},
    {"check", gloam::checkCommand, "report problems in a source or a database"},
    {"map", gloam::mapCommand, "write the map of a game as a Graphviz graph"},
    {"test", gloam::testCommand, "run transcript tests"},
    {"record", gloam::recordCommand, "play a list of commands and write its transcript"},
    {"play", gloam::playCommand, "play a game, with line editing, undo and saved slots"},
};

void usage(std::ostream& out) {
    out << "usage: gloam COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& c : commands) out << "  " << c.name << std::string(8 - c.name.size(), ' ') << c.summary << '\n';
    out << "\n'gloam COMMAND --help' describes one command.\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        usage(words.empty() ? std::cerr : std::cout);
        return words.empty() ? 2 : 0;
    }
    for (const Command& c : commands) {
        if (words[0] == c.name) return c.run(gloam::Args(words.begin() + 1, words.end()), std::cout, std::cerr);
    }
    std::cerr << "gloam: unknown command '" << words[0] << "'\n";
    usage(std::cerr);
    return 2;
}
