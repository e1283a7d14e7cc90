// The in-memory world used by tests, transcripts, fuzzers and benchmarks.
#include "console/console.h"

namespace console {

// The callbacks hold the world by reference, so it must outlive the binding and every use of it.
Binding inMemoryBinding(InMemory& world) {
    return Binding{
        .writeOut = [&world](std::string_view bytes) { world.output.append(bytes); },
        .flushOut = [] {},
        .writeErr = [&world](std::string_view bytes) { world.errors.append(bytes); },
        .readLine =
            [&world](std::string_view) {
                // Exhausted input gives the same answer on every further call, as the position
                // stays put; input appended later is picked up from there.
                if (world.inputPosition >= world.input.size()) {
                    return LineRead{world.waitForInput ? LineStatus::WAITING : LineStatus::END, {}};
                }
                // Without a further newline, find gives npos and the minimum falls back to the
                // input's end, so an unterminated last line still counts.
                const std::size_t end = std::min(world.input.find('\n', world.inputPosition), world.input.size());
                LineRead read{LineStatus::LINE, world.input.substr(world.inputPosition, end - world.inputPosition)};
                // Steps over the newline, even one that isn't there: "N\nS" yields "N" and moves
                // to 2, then "S" and moves to 4, past the size of 3, hence the >= test above.
                world.inputPosition = end + 1;
                return read;
            },
        .clock = [&world] { return world.now; },
        .draw = platformDraw,
        .readFile = [&world](const std::string& name, std::size_t limit) -> std::optional<std::string> {
            const auto file = world.files.find(name);
            if (file == world.files.end()) return std::nullopt;
            // One byte more than the limit, so that a file that is too long can be told from one
            // that just fits.
            return file->second.substr(0, limit + 1);
        },
        .replaceFile =
            [&world](const std::string& name, std::string_view bytes) {
                if (world.failingWrites.contains(name)) return false;
                world.files[name] = std::string(bytes);
                return true;
            },
        .endProcess = [&world] { world.processEnded = true; },
    };
}

void bindInMemory(InMemory& world) { bind(inMemoryBinding(world)); }

}  // namespace console
