// gloam: the authoring toolkit for Gloamdeep games.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "gloam/commands.h"
#include "gloam/version.h"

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
    {"new", gloam::newCommand, "make a folder with a game to start from"},
};

void usage(std::ostream& out) {
    out << "usage: gloam COMMAND [ARGUMENTS]\n       gloam help [COMMAND]\n       gloam --version\n\ncommands:\n";
    for (const Command& c : commands) out << "  " << c.name << std::string(8 - c.name.size(), ' ') << c.summary << '\n';
    out << "\n'gloam help COMMAND' or 'gloam COMMAND --help' describes one command.\n";
}

const Command* find(std::string_view name) {
    for (const Command& c : commands) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

int unknown(const std::string& name) {
    std::cerr << "gloam: unknown command '" << name << "'\n";
    usage(std::cerr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        usage(std::cerr);
        return 2;
    }
    if (words[0] == "--version" || words[0] == "-V") {
        std::cout << "gloam " << gloam::version;
        if (*gloam::gitDescription != '\0') std::cout << " (" << gloam::gitDescription << ')';
        std::cout << '\n';
        return 0;
    }
    if (words[0] == "--help" || words[0] == "-h" || (words[0] == "help" && words.size() == 1)) {
        usage(std::cout);
        return 0;
    }
    // "gloam help build" is "gloam build --help".
    if (words[0] == "help") {
        if (words.size() > 2) {
            std::cerr << "gloam help: one command at a time\n";
            usage(std::cerr);
            return 2;
        }
        const Command* c = find(words[1]);
        return c ? c->run(gloam::Args{"--help"}, std::cout, std::cerr) : unknown(words[1]);
    }
    const Command* c = find(words[0]);
    return c ? c->run(gloam::Args(words.begin() + 1, words.end()), std::cout, std::cerr) : unknown(words[0]);
}
