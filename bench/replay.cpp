#include "replay.h"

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
    bool atLineStart = true;
    std::size_t run = 0;
    long usedOfRun = 0;

    console::bind(console::Binding{
        [&](std::string_view bytes) {
            pending += static_cast<std::int32_t>(bytes.size());
            result.bytes += bytes.size();
            result.hash = hashBytes(result.hash, bytes.data(), bytes.size());
        },
        [&] {
            if (pending == 0) return;
            result.plan.push_back(pending);
            ++result.writes;
            pending = 0;
        },
        [](std::string_view) {},
        [&]() -> int {
            if (atLineStart) result.plan.push_back(readLine);
            if (position >= input.size()) return -1;
            const char c = input[position++];
            atLineStart = c == '\n';
            return static_cast<unsigned char>(c);
        },
        [&]() -> std::time_t {
            ++result.clockCalls;
            if (clock.empty()) return 0;
            while (run + 1 < clock.size() && usedOfRun >= clock[run].count) {
                ++run;
                usedOfRun = 0;
            }
            ++usedOfRun;
            return clock[run].value;
        },
        [&](const std::string& name, std::size_t limit) -> std::optional<std::string> {
            if (name != "glo1") return std::nullopt;
            return database.substr(0, limit + 1);
        },
        [](const std::string&, std::string_view) { return true; },
        [] {},
    });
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
    return runs;
}

}  // namespace bench
