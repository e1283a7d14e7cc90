// The floor of play: the least a program can do to hold the same dialogue as
// the interpreter did in one measured run. It reads the plan of that run (the
// size of every write to standard output, and where each input line was read),
// then reads the same lines from standard input and makes the same writes, one
// write(2) each, of bytes it has ready. Whatever the interpreter takes beyond
// this program's time is the interpreter's own.
//
// usage: gloamdeep_floor PLAN
// PLAN: native int32 values, a write's size (>= 0) or -1 for "read a line".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gloamdeep_floor PLAN\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "gloamdeep_floor: cannot open the plan %s\n", argv[1]);
        return 2;
    }
    std::vector<std::int32_t> plan;
    std::int32_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, sizeof chunk[0], 4096, file)) > 0;)
        plan.insert(plan.end(), chunk, chunk + n);
    std::fclose(file);

    std::int32_t widest = 0;
    for (const std::int32_t step : plan) widest = step > widest ? step : widest;
    const std::string bytes(static_cast<std::size_t>(widest), '.');

    // A line is read the way the interpreter reads it: through stdio's buffer.
    char* line = nullptr;
    std::size_t capacity = 0;
    for (const std::int32_t step : plan) {
        if (step < 0) {
            if (getline(&line, &capacity, stdin) < 0) continue;
        } else if (write(1, bytes.data(), static_cast<std::size_t>(step)) < 0) {
            return 1;
        }
    }
    std::free(line);
    return 0;
}
