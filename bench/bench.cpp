// Speed of the interpreter in-process, where transcript tests and fuzzers play
// it: the long benchmark session through the in-memory console (commands and
// states per second, and the allocations each turn makes), and the hot paths
// on their own: the state loop, whole turns, the parser's vocabulary search.
//
// usage: gloamdeep_bench [--session FILE --database FILE] [benchmark flags]
// Without a session the session benchmarks are left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "allocations.h"
#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "input/input.h"
#include "interpreter/interpreter.h"
#include "play/play.h"
#include "replay.h"
#include "savegame/play_state.h"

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
    loadDatabase(world.files["glo1"]);
    readHeader();
    for (auto _ : state) benchmark::DoNotOptimize(input::parseCommand("word199 word150"));
}
BENCHMARK(BM_ParseCommand);

// ---- The benchmark session -------------------------------------------------

std::string sessionInput;
std::string sessionDatabase;

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

long lineCount(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

// One whole run of the session with the clock fixed at `now`; output to memory,
// its room reserved beforehand so that only play allocates.
void playSession(console::InMemory& world, std::size_t outputRoom, const std::vector<std::string>& arguments) {
    world = {};
    world.files["glo1"] = sessionDatabase;
    world.input = sessionInput;
    world.output.reserve(outputRoom);
    console::bindInMemory(world);
    interpreter::runProgram(arguments);
}

// The states a run names: what the trace adds to the output, one line each.
long statesNamed() {
    console::InMemory plain, traced;
    playSession(plain, 0, {});
    playSession(traced, 0, {"trace"});
    return lineCount(traced.output) - lineCount(plain.output);
}

void BM_Session(benchmark::State& state) {
    const long commands = lineCount(sessionInput);
    const long states = statesNamed();
    console::InMemory world;
    playSession(world, 0, {});
    const std::size_t room = world.output.size() + 1;
    for (auto _ : state) {
        playSession(world, room, {});
        benchmark::DoNotOptimize(world.output.data());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["commands_per_s"] =
        benchmark::Counter(runs * static_cast<double>(commands), benchmark::Counter::kIsRate);
    state.counters["states_per_s"] =
        benchmark::Counter(runs * static_cast<double>(states), benchmark::Counter::kIsRate);
    state.counters["states_per_command"] = static_cast<double>(states) / static_cast<double>(commands);
}

// Allocations of play: counted from the first byte of input read to the end of
// the run, so that start-up (which reads the database once) stays out.
allocations::Count countPlay(const std::string& input, std::size_t outputRoom) {
    std::string output;
    output.reserve(outputRoom);
    console::InMemory world;
    world.files["glo1"] = sessionDatabase;
    world.input = input;
    bool started = false;
    console::Binding binding = console::inMemoryBinding(world);
    binding.writeOut = [&](std::string_view bytes) { output.append(bytes); };
    const auto readLine = binding.readLine;
    binding.readLine = [&](std::string_view prompt) {
        if (!started) allocations::start();
        started = true;
        return readLine(prompt);
    };
    const console::ScopedBinding bound(std::move(binding));
    interpreter::runProgram({});
    return allocations::stop();
}

void BM_SessionAllocations(benchmark::State& state) {
    console::InMemory world;
    playSession(world, 0, {});
    allocations::Count count;
    for (auto _ : state) count = countPlay(sessionInput, world.output.size() + 1);
    state.counters["allocs_per_command"] =
        static_cast<double>(count.made) / static_cast<double>(lineCount(sessionInput));
    state.counters["largest_alloc_bytes"] = static_cast<double>(count.largest);
    state.counters["live_after_run"] = static_cast<double>(count.live);
}

// What `gloam play` at a terminal adds to every command to keep the game: the
// state captured and written as the autosave, renamed into place unsynced,
// and the line appended to the history (the argument 0); or, as when the
// session ends, the autosave flushed to the disk and the history (1,000
// lines) written anew (1). Wall time: the player waits for the disk, not
// only for the processor.
void BM_KeepTheGame(benchmark::State& state) {
    const bool atExit = state.range(0) == 1;
    console::InMemory world;
    playSession(world, 0, {});
    std::string folder = (std::filesystem::temp_directory_path() / "gloam-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const play::Store store{folder};
    // A reply as long as the demo's longest place with its objects.
    const std::string reply(600, 'x');
    {
        play::LineEditor editor(play::historyFile(store), {});
        int line = 0;
        for (; line < 1000; ++line) editor.remember("take lamp " + std::to_string(line));
        for (auto _ : state) {
            const std::string typed = "take lamp " + std::to_string(line++);
            const bool kept =
                play::saveAutosave(store, {savegame::capture(), reply}, atExit ? play::Sync::DISK : play::Sync::RENAME)
                    .ok();
            const bool written =
                atExit ? editor.remember(typed) && editor.saveHistory().ok() : editor.keepLine(typed).ok();
            if (!kept || !written) {
                state.SkipWithError("cannot write in the temporary folder");
                break;
            }
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["us_per_command"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    // Our own two options come first; the rest are Google Benchmark's.
    std::vector<char*> rest{argv[0]};
    std::string session, database;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--session" || a == "--database") && i + 1 < argc) {
            (a == "--session" ? session : database) = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!session.empty() && !database.empty()) {
        sessionInput = readWhole(session);
        sessionDatabase = readWhole(database);
        benchmark::RegisterBenchmark("BM_Session", BM_Session)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SessionAllocations", BM_SessionAllocations)->Iterations(1);
        benchmark::RegisterBenchmark("BM_KeepTheGame", BM_KeepTheGame)
            ->Arg(0)
            ->Arg(1)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
