/*
 * Runs the interpreter against an in-memory console whose hooks measure the session instead of
 * printing it. The hooks share local counters: output is hashed and added to a pending size, which
 * a flush turns into a plan step, while line reads add their own marker. The clock hook steps
 * through runs such as readClockLog parses.
 */
#include "replay.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "console/console.h"
#include "interpreter/interpreter.h"

namespace bench {

Replay replay(const std::string& database, const std::string& input, const std::vector<std::string>& arguments,
              const std::vector<ClockRun>& clock) {
    Replay result;
    result.hash = hashStart();
    std::int32_t pending = 0;
    std::size_t position = 0;
    std::size_t run = 0;
    long usedOfRun = 0;

    console::InMemory world;
    world.files["glo1"] = database;
    console::Binding binding = console::inMemoryBinding(world);
    binding.writeOut = [&](std::string_view bytes) {
        pending += static_cast<std::int32_t>(bytes.size());
        result.bytes += bytes.size();
        result.hash = hashBytes(result.hash, bytes.data(), bytes.size());
    };
    binding.flushOut = [&] {
        if (pending == 0) return;
        result.plan.push_back(pending);
        ++result.writes;
        pending = 0;
    };
    binding.writeErr = [](std::string_view) {};
    binding.readLine = [&](std::string_view) {
        // Recorded before the end-of-input check, so a read that finds no line left is in the plan
        // too.
        result.plan.push_back(readLine);
        if (position >= input.size()) return console::LineRead{};
        // The min covers a last line without a newline: for "n\nq" the ends are 1 and 3, leaving
        // position at 4, past the end.
        const std::size_t end = std::min(input.find('\n', position), input.size());
        console::LineRead read{console::LineStatus::LINE, input.substr(position, end - position)};
        position = end + 1;
        return read;
    };
    binding.clock = [&]() -> std::time_t {
        ++result.clockCalls;
        if (clock.empty()) return 0;
        // Runs {5,2},{9,1} give 5, 5, 9, 9: the bound on run keeps the last value repeating.
        while (run + 1 < clock.size() && usedOfRun >= clock[run].count) {
            ++run;
            usedOfRun = 0;
        }
        ++usedOfRun;
        return clock[run].value;
    };
    binding.replaceFile = [](const std::string&, std::string_view) { return true; };
    const console::ScopedBinding bound(std::move(binding));
    interpreter::runProgram(arguments);
    result.linesRead = console::linesObtained();
    // What stdio still holds at exit goes out as one last write.
    if (pending > 0) {
        result.plan.push_back(pending);
        ++result.writes;
    }
    return result;
}

std::vector<ClockRun> readClockLog(const std::string& path) {
    std::vector<ClockRun> runs;
    std::ifstream in(path);
    long long value = 0;
    long count = 0;
    while (in >> value >> count) runs.push_back({static_cast<std::time_t>(value), count});
    // Stops at the first pair that fails to parse, keeping those before it.
    return runs;
}

}  // namespace bench
