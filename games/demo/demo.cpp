// Builds the demo game's database file.
#include <fstream>
#include <iostream>

#include "builder/builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: build_demo OUTPUT\n";
        return 2;
    }
    using namespace builder;
    using namespace database;
    Game game;
    game.objects = {{0, 0, "a lamp"}};
    game.locations = {{"in a room.", {}}};
    game.words = {{10, "look"}};
    game.messages = std::vector<std::string>(30, "");
    game.statuses = {{anyWord, anyWord, {}, {END_TURN}}};
    const Image image = build(game);
    std::ofstream out(argv[1], std::ios::binary);
    out << image.file();
    return out ? 0 : 1;
}
