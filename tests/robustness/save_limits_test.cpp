// Saves cut short by a file-size limit, played in-process with the binary's
// own binding (standard streams and the working directory) in a forked child:
// a limit one byte short of the file fails at its very last byte, and must
// still leave the earlier GSAVE whole and no temporary file; a limit of
// exactly the file's size lets the save through.
//
// Sessions run as root, which ignores file permissions, so the failure comes
// from RLIMIT_FSIZE (with SIGXFSZ ignored, a write past it just fails).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"

namespace {

using namespace builder;
using namespace database;

enum Words { save = 20, gain = 21 };
constexpr std::size_t saveSize = 4 * 3 + 26;  // three objects

Game limitGame() {
    Game game = harness::smallGame();
    game.objects = {{0, 0, "a lamp"}, {CARRIED, 0, "a coat"}, {NOWHERE, 0, "a rope"}};
    game.words = {{save, "save"}, {gain, "gain"}};
    game.responses = {{save, anyWord, {}, {QUICK_SAVE, END_TURN}}, {gain, anyWord, {}, {GAIN, 9}}};
    return game;
}

// Forks; the child goes into the directory, takes the typed input on
// standard input and writes its output into a pipe, sets the limit, and
// plays with the standard binding. Returns what it wrote.
std::string playInChild(const harness::Folder& dir, const std::string& typed, std::optional<std::uint64_t> limit) {
    const harness::Ran ran = harness::run({.folder = dir.path, .input = typed, .fileSizeLimit = limit, .inChild = [] {
                                               console::bindStandardStreams();
                                               interpreter::runProgram({});
                                               console::flush();
                                               return 0;
                                           }});
    if (ran.status != 0) return "(the child failed: " + std::to_string(ran.status) + ")";
    return ran.out;
}

std::string after(const std::string& output, const std::string& mark) {
    const auto at = output.find(mark);
    return at == std::string::npos ? "(no '" + mark + "' in:)\n" + output : output.substr(at + mark.size());
}

TEST(SaveUnderAFileSizeLimit, FailsAtTheLastByteWithoutHarmAndPassesAtExactlyTheSize) {
    const struct {
        const char* what;
        std::uint64_t limit;
        bool saved;
    } cases[] = {
        {"no byte may be written", 0, false},
        {"the last byte cannot be written", saveSize - 1, false},
        {"exactly the file's size", saveSize, true},
    };
    const std::string database = builder::build(limitGame()).file();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const harness::Folder dir;
        dir.write("glo1", database);
        ASSERT_EQ(after(playInChild(dir, "save\ny\n", std::nullopt), "save to tape?"), "?\nBYE\n");
        const std::string earlier = dir.read("GSAVE");
        ASSERT_EQ(earlier.size(), saveSize);

        // glo1 is only read, so the limit touches nothing but the save.
        const std::string output = playInChild(dir, "gain\nsave\ny\n", c.limit);
        EXPECT_EQ(after(output, "save to tape?"), c.saved ? "?\nBYE\n" : "Cannot create file for saving!\n?\nBYE\n");
        const std::string now = dir.read("GSAVE");
        if (c.saved) {
            ASSERT_EQ(now.size(), saveSize);
            EXPECT_EQ(now.substr(0, 12), earlier.substr(0, 12));                   // the objects have not moved
            EXPECT_EQ(now.substr(12 + 1, 4), std::string("\x09\x00\x02\x00", 4));  // score 9, 2 turns
        } else {
            EXPECT_EQ(now, earlier);
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"glo1", "GSAVE"}));
    }
}

}  // namespace
