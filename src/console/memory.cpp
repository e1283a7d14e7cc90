// The in-memory binding used by tests and transcripts.
#include "console/console.h"

namespace console {

// The lambdas keep a reference to the world, which therefore has to live as long as the binding is
// in use.
void bindInMemory(InMemory& world) {
    bind(Binding{
        [&world](std::string_view bytes) { world.output.append(bytes); },
        [] {},
        [&world](std::string_view bytes) { world.errors.append(bytes); },
        [&world]() -> int {
            if (world.inputPosition >= world.input.size()) return -1;
            // Going through unsigned char keeps byte 0xFF at 255; as a signed char it would read
            // as -1, the end of input.
            return static_cast<unsigned char>(world.input[world.inputPosition++]);
        },
        [&world] { return world.now; },
        [&world](const std::string& name, std::size_t limit) -> std::optional<std::string> {
            const auto file = world.files.find(name);
            if (file == world.files.end()) return std::nullopt;
            return file->second.substr(0, limit + 1);
        },
        [&world](const std::string& name, std::string_view bytes) {
            // A listed name fails before the map is touched, so the file's earlier contents
            // survive the failed write.
            if (world.failingWrites.count(name) != 0) return false;
            world.files[name] = std::string(bytes);
            return true;
        },
        [&world] { world.processEnded = true; },
    });
}

}  // namespace console
