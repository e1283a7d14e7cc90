#include "bounded_play.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "console/console.h"
#include "interpreter/interpreter.h"
#include "savegame/play_state.h"

namespace fuzzing {

namespace {

// Lowers the interpreter's stuck-play limit while it lives.
class ScopedStuckLimit {
public:
    explicit ScopedStuckLimit(std::uint64_t limit) : previous_(std::exchange(interpreter::stuckPlayLimit, limit)) {}
    ~ScopedStuckLimit() { interpreter::stuckPlayLimit = previous_; }
    ScopedStuckLimit(const ScopedStuckLimit&) = delete;
    ScopedStuckLimit& operator=(const ScopedStuckLimit&) = delete;

private:
    std::uint64_t previous_;
};

// Keep::ENDS keeps this many bytes at either end.
constexpr std::size_t keptEnd = 64;

// Binds an in-memory world that holds the run to its bounds, then lets `play`
// run the game in it.
template <typename Play>
BoundedRun bounded(std::map<std::string, std::string> files, const std::string& input, Keep keep, std::time_t now,
                   const Bounds& bounds, Play play) {
    BoundedRun run;
    std::uint64_t sinceLine = 0;  // flushes since the last line read
    std::uint64_t flushes = 0;
    std::uint64_t states = 0;  // trace off: the states before the lines read
    console::InMemory world;
    world.files = std::move(files);
    world.input = input;
    world.now = now;
    console::Binding binding = console::inMemoryBinding(world);
    std::string head;  // Keep::ENDS: the first bytes; world.output keeps the last
    if (keep == Keep::ENDS) {
        binding.writeOut = [&world, &head](std::string_view bytes) {
            if (head.size() < keptEnd) {
                const std::size_t taken = std::min(keptEnd - head.size(), bytes.size());
                head.append(bytes.substr(0, taken));
                bytes.remove_prefix(taken);
            }
            world.output.append(bytes);
            if (world.output.size() > 4 * keptEnd) world.output.erase(0, world.output.size() - keptEnd);
        };
    }
    // With the trace on, a flush for every state named; with it off, for every
    // line printed, which one state can do thousands of times (a room listing
    // of an object table without its end marker).
    const std::uint64_t flushesPerLine = bounds.trace ? bounds.statesPerLine : bounds.printedPerLine;
    binding.flushOut = [&] {
        ++sinceLine;
        ++flushes;
        if (sinceLine > flushesPerLine || flushes > bounds.states) {
            run.cut = true;
            interpreter::quitFlag = true;
        }
    };
    const auto readLine = binding.readLine;
    binding.readLine = [&](std::string_view prompt) {
        if (!bounds.trace && states + interpreter::variables.idleSteps > bounds.states) {
            // No line, as at a question whose line has not come yet: the game
            // stops there, without a byte more.
            run.cut = true;
            return console::LineRead{console::LineStatus::WAITING, {}};
        }
        console::LineRead read = readLine(prompt);
        if (read.status == console::LineStatus::LINE) {
            sinceLine = 0;
            if (!bounds.trace) states += interpreter::variables.idleSteps;
        }
        return read;
    };
    const console::ScopedBinding bound(std::move(binding));
    // With the trace on the flushes stop the run first.
    const ScopedStuckLimit limit(bounds.trace ? interpreter::stuckPlayLimit : bounds.statesPerLine);
    interpreter::lineTrace = bounds.trace;
    play();
    if (keep == Keep::ENDS && world.output.size() > keptEnd) world.output.erase(0, world.output.size() - keptEnd);
    run.output = head + world.output;
    run.errors = std::move(world.errors);
    run.files = std::move(world.files);
    return run;
}

}  // namespace

std::string stuckError(const Bounds& bounds) {
    std::string line = "error: the game ran ";
    line += std::to_string(bounds.statesPerLine);
    line += " steps without asking for input\n";
    return line;
}

BoundedRun boundedPlay(std::map<std::string, std::string> files, const std::string& input, Keep keep, std::time_t now,
                       Bounds bounds) {
    return bounded(std::move(files), input, keep, now, bounds, [] { interpreter::runInterpreter(); });
}

BoundedRun boundedResume(const savegame::PlayState& waiting, std::map<std::string, std::string> files,
                         const std::string& input, Keep keep, std::time_t now, Bounds bounds) {
    return bounded(std::move(files), input, keep, now, bounds, [&waiting] {
        savegame::restore(waiting);
        interpreter::runStates();
    });
}

savegame::PlayState waitingGame(std::map<std::string, std::string> files, std::time_t now) {
    console::InMemory world;
    world.files = std::move(files);
    world.now = now;
    world.waitForInput = true;
    const console::ScopedBinding bound(console::inMemoryBinding(world));
    interpreter::lineTrace = false;
    interpreter::runInterpreter();
    if (!console::awaitingLine()) {
        std::fprintf(stderr, "fuzz: the game ended before its first question:\n%s%s", world.output.c_str(),
                     world.errors.c_str());
        std::abort();
    }
    return savegame::capture();
}

const std::string& demoDatabase() {
    static const std::string bytes = [] {
        std::ifstream file(DEMO_DATABASE, std::ios::binary);
        std::string read{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (read.size() != database::databaseFileSize) {
            std::fprintf(stderr, "fuzz: the demo database %s is missing; build demo_database\n", DEMO_DATABASE);
            std::abort();
        }
        return read;
    }();
    return bytes;
}

}  // namespace fuzzing
