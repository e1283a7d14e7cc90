// Fuzzes whole runs: the first 13,056 bytes are the database, the rest the
// typed input, and any GSAVE the run writes is read back by the next load.
// Built with clang's libFuzzer: `make fuzz`.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t imageBytes = std::min(size, database::databaseFileSize);
    std::string database(reinterpret_cast<const char*>(data), imageBytes);
    database.resize(database::databaseFileSize, '\0');

    console::InMemory world;
    world.files["glo1"] = database;
    world.input.assign(reinterpret_cast<const char*>(data) + imageBytes, size - imageBytes);
    world.now = 7;
    console::bindInMemory(world);
    interpreter::runProgram({});
    return 0;
}
