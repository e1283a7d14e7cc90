// Speed of the interpreter on its hot paths: the state loop, whole turns of
// play, and the parser's vocabulary search.
#include <benchmark/benchmark.h>

#include <string>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "input/input.h"
#include "interpreter/interpreter.h"

namespace {

using namespace builder;
using namespace database;

// A game whose status table never ends the turn: the loop runs until the
// stuck-play limit, so one run is ten million state iterations.
Game stuckGame() {
    Game game;
    game.objects = {{0, 0, "a pebble"}};
    game.locations = {{"in a loop.", {}}};
    game.words = {{10, "wait"}};
    game.messages = std::vector<std::string>(30, "");
    game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 50}, {SKIP, 0}}};
    return game;
}

// A game where each command walks a room with many objects and a long
// response table before the turn ends.
Game busyGame() {
    Game game;
    for (int n = 0; n < 40; ++n) game.objects.push_back({0, 0, "a trinket"});
    game.locations = {{"in a cluttered hall._It echoes.", {{1, 0}}}};
    game.words = {{1, "north"}, {10, "look"}, {11, "wait"}};
    game.messages = std::vector<std::string>(30, "Nothing happens.");
    for (int n = 0; n < 60; ++n) game.responses.push_back({11, anyWord, {FLAG_CLEAR, 60, AT, 0}, {MESSAGE, 5}});
    game.responses.push_back({10, anyWord, {}, {DESCRIBE}});
    game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 61}, {END_TURN}}};
    return game;
}

void BM_StuckStateLoop(benchmark::State& state) {
    console::InMemory world;
    const std::string file = build(stuckGame()).file();
    for (auto _ : state) {
        world = {};
        world.files["glo1"] = file;
        console::bindInMemory(world);
        interpreter::runProgram({});
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(interpreter::stuckPlayLimit));
}
BENCHMARK(BM_StuckStateLoop)->Unit(benchmark::kMillisecond);

void BM_Turns(benchmark::State& state) {
    std::string input;
    for (int n = 0; n < 1000; ++n) input += n % 3 == 0 ? "look\n" : n % 3 == 1 ? "wait\n" : "north\n";
    const std::string file = build(busyGame()).file();
    console::InMemory world;
    for (auto _ : state) {
        world = {};
        world.files["glo1"] = file;
        world.input = input;
        console::bindInMemory(world);
        interpreter::runProgram({});
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Turns)->Unit(benchmark::kMillisecond);

void BM_ParseCommand(benchmark::State& state) {
    Game game = busyGame();
    for (int n = 0; n < 200; ++n) game.words.push_back({20 + n % 100, "word" + std::to_string(n)});
    console::InMemory world;
    world.files["glo1"] = build(game).file();
    console::bindInMemory(world);
    loadDatabase();
    readHeader();
    for (auto _ : state) {
        input::parseCommand("word199 word150");
        benchmark::DoNotOptimize(interpreter::noun);
    }
}
BENCHMARK(BM_ParseCommand);

}  // namespace

BENCHMARK_MAIN();
