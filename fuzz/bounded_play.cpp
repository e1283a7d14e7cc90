#include "bounded_play.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

namespace fuzzing {

BoundedRun boundedPlay(std::map<std::string, std::string> files, const std::string& input, bool keepOutput,
                       std::time_t now, Bounds bounds) {
    BoundedRun run;
    run.files = std::move(files);
    std::size_t position = 0;
    std::uint64_t sinceLine = 0;
    std::uint64_t total = 0;
    console::bind(console::Binding{
        [&](std::string_view bytes) {
            if (keepOutput) run.output.append(bytes);
        },
        [&] {
            ++sinceLine;
            ++total;
            if (sinceLine > bounds.statesPerLine || total > bounds.states) {
                run.cut = true;
                interpreter::quitFlag = true;
            }
        },
        [&](std::string_view bytes) { run.errors.append(bytes); },
        [&]() -> int {
            if (position >= input.size()) return -1;
            sinceLine = 0;
            return static_cast<unsigned char>(input[position++]);
        },
        [now] { return now; },
        [&](const std::string& name, std::size_t limit) -> std::optional<std::string> {
            const auto file = run.files.find(name);
            if (file == run.files.end()) return std::nullopt;
            return file->second.substr(0, limit + 1);
        },
        [&](const std::string& name, std::string_view bytes) {
            run.files[name] = std::string(bytes);
            return true;
        },
        [] {},
    });
    interpreter::runProgram({"trace"});
    return run;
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
