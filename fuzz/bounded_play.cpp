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
    std::uint64_t sinceLine = 0;
    std::uint64_t total = 0;
    console::InMemory world;
    world.files = std::move(files);
    world.input = input;
    world.now = now;
    console::Binding binding = console::inMemoryBinding(world);
    if (!keepOutput) binding.writeOut = [](std::string_view) {};
    binding.flushOut = [&] {
        ++sinceLine;
        ++total;
        if (sinceLine > bounds.statesPerLine || total > bounds.states) {
            run.cut = true;
            interpreter::quitFlag = true;
        }
    };
    const auto readLine = binding.readLine;
    binding.readLine = [&](std::string_view prompt) {
        console::LineRead read = readLine(prompt);
        if (read.status == console::LineStatus::LINE) sinceLine = 0;
        return read;
    };
    const console::ScopedBinding bound(std::move(binding));
    interpreter::runProgram({"trace"});
    run.output = std::move(world.output);
    run.errors = std::move(world.errors);
    run.files = std::move(world.files);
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
