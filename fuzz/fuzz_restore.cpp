// Fuzzes the save-file restore: any bytes as GSAVE against the demo database.
//
// First the restore dialogue alone, with exact checks: a file shorter than
// 4 x N + 26 bytes changes nothing and says so; a long enough one sets the
// object table, location, score, turns and flags 0 to 20 from its bytes and
// touches nothing else in the image; saving straight after gives the file's
// first 4 x N + 26 bytes back whenever the object count is still N. Then a
// whole bounded game that loads the file and plays on with whatever it put
// in place (description pointers included).
//
// Every input starts from copies of the same two states, made once: the demo
// loaded, and the demo's game at its first prompt. A file too short to load
// changes nothing (the first part proves it), so the game, the same for every
// such file, is played only for files long enough.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bounded_play.h"
#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

using namespace database;

void require(bool ok) {
    if (!ok) std::abort();
}

// The demo loaded, its header read, and nothing else done.
const savegame::PlayState& loadedDemo() {
    static const savegame::PlayState demo = [] {
        savegame::restore({});
        require(loadDatabase(fuzzing::demoDatabase()) == LoadResult::LOADED);
        readHeader();
        return savegame::capture();
    }();
    return demo;
}

// Whether the restore dialogue found the file long enough.
bool restoreAlone(const std::string& file) {
    console::InMemory world;  // the dialogue reads and writes GSAVE alone
    world.files["GSAVE"] = file;
    world.input = "y\ny\n";
    const console::ScopedBinding bound(console::inMemoryBinding(world));
    savegame::restore(loadedDemo());
    interpreter::location = 3;
    interpreter::score = 77;
    interpreter::turns = 1234;

    const std::size_t n = static_cast<std::size_t>(objectCount());
    const std::size_t needed = snapshotSize(n);
    const MemoryImage before = memoryImage;
    console::showQuestion("restore from tape");
    savegame::answerRestoreFromTape();

    if (file.size() < needed) {
        require(world.output == "restore from tape?The file GSAVE is too short!\n");
        require(memoryImage == before);
        require(interpreter::location == 3 && interpreter::score == 77 && interpreter::turns == 1234);
        return false;
    }
    require(world.output == "restore from tape?");
    const auto byte = [&file](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    // The image it must leave, built whole and compared in one go: a byte by
    // byte check cost more than the restore itself. Where the object table
    // and the flags overlap, the object table's bytes win.
    MemoryImage expected = before;
    const auto put = [&expected](std::size_t a, unsigned char value) {
        if (a >= imageStart && a <= imageEnd) expected[a - imageStart] = value;
    };
    for (std::size_t f = 0; f < std::size_t{database::savedFlags}; ++f) put(flags + f, byte(4 * n + 5 + f));
    for (std::size_t o = 0; o < 4 * n; ++o) put(objectTable + o, byte(o));
    require(memoryImage == expected);
    require(interpreter::location == byte(4 * n));
    require(interpreter::score == byte(4 * n + 1) + 256 * byte(4 * n + 2));
    require(interpreter::turns == byte(4 * n + 3) + 256 * byte(4 * n + 4));

    world.files.erase("GSAVE");
    console::showQuestion("save to tape");
    savegame::answerSaveToTape();
    const std::size_t now = static_cast<std::size_t>(objectCount());
    require(world.files.count("GSAVE") == 1);
    require(world.files.at("GSAVE").size() == snapshotSize(now));
    if (now == n) require(world.files.at("GSAVE") == file.substr(0, needed));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    if (!restoreAlone(file)) return 0;

    static const savegame::PlayState waiting = fuzzing::waitingGame({{"glo1", fuzzing::demoDatabase()}});
    const auto run =
        fuzzing::boundedResume(waiting, {{"glo1", fuzzing::demoDatabase()}, {"GSAVE", file}},
                               std::string(fuzzing::restoreScript), fuzzing::Keep::ALL, 7, fuzzing::restoreBounds);
    require(run.errors.empty() || run.errors == fuzzing::stuckError(fuzzing::restoreBounds));
    require(run.output.find("restore from tape?") != std::string::npos);
    return 0;
}
