// Saves cut short by a file-size limit, played in-process with the binary's
// own binding (standard streams and the working directory) in a forked child:
// a limit one byte short of the file fails at its very last byte, and must
// still leave the earlier GSAVE whole and no temporary file; a limit of
// exactly the file's size lets the save through.
//
// Sessions run as root, which ignores file permissions, so the failure comes
// from RLIMIT_FSIZE (with SIGXFSZ ignored, a write past it just fails).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"

namespace {

namespace fs = std::filesystem;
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

// The names of the files in a folder.
std::set<std::string> namesIn(const harness::Folder& folder) {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder.path)) result.insert(entry.path().filename().string());
    return result;
}

// Forks; the child goes into the directory, takes its input from the file
// "typed" there and writes its output into a pipe, sets the limit, and plays
// with the standard binding. Returns what it wrote.
std::string playInChild(const harness::Folder& dir, const std::string& typed, rlim_t limit) {
    dir.write("typed", typed);
    int out[2];
    if (pipe(out) != 0) return "(no pipe)";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        const int in = open("typed", O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0) _exit(125);
        unlink("typed");  // the directory then holds only what the game made
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(124);
        console::bindStandardStreams();
        interpreter::runProgram({});
        console::flush();
        _exit(0);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the child failed: " + std::to_string(status) + ")";
    return output;
}

std::string after(const std::string& output, const std::string& mark) {
    const auto at = output.find(mark);
    return at == std::string::npos ? "(no '" + mark + "' in:)\n" + output : output.substr(at + mark.size());
}

TEST(SaveUnderAFileSizeLimit, FailsAtTheLastByteWithoutHarmAndPassesAtExactlyTheSize) {
    const struct {
        const char* what;
        rlim_t limit;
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
        ASSERT_EQ(after(playInChild(dir, "save\ny\n", RLIM_INFINITY), "save to tape?"), "?\nBYE\n");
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
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"glo1", "GSAVE"}));
    }
}

}  // namespace
