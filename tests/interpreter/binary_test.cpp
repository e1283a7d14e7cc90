// The gloamdeep binary itself, run by the shell in a fresh directory: the load
// errors, the exit status, a closed output pipe, and a short game from a
// built database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>
#include <sys/wait.h>

#include "builder/builder.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own under /tmp, removed afterwards.
class Binary : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gloamdeep-foundations-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir, error);
    }

    void writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream out(dir / name, std::ios::binary);
        out << bytes;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Runs a shell command line in the directory, where $G names the binary;
    // its standard output and error go to the files "out" and "err", and its
    // exit status is returned.
    int run(const std::string& commandLine) const {
        const std::string script = "cd '" + dir.string() + "' && G='" GLOAMDEEP_BINARY "' && " + commandLine;
        writeFile("script.sh", script);
        const int status = std::system(("bash '" + (dir / "script.sh").string() + "'").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int runGame(const std::string& arguments = "") const { return run("\"$G\" " + arguments + " < in > out 2> err"); }

    fs::path dir;
};

const std::string& startLine = harness::loadingLine;

TEST_F(Binary, WithoutGlo1ItSaysSoAndExitsZero) {
    writeFile("in", "look\n");
    EXPECT_EQ(runGame("trace"), 0);
    EXPECT_EQ(readFile("out"), startLine);
    EXPECT_EQ(readFile("err"), "error: unable to open input file: GLO1 !\n");

    // A capitalised name is another file.
    writeFile("GLO1", builder::build(harness::smallGame()).file());
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(readFile("err"), "error: unable to open input file: GLO1 !\n");
}

TEST_F(Binary, ADirectoryNamedGlo1CannotBeOpened) {
    fs::create_directory(dir / "glo1");
    writeFile("in", "");
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(readFile("out"), startLine);
    EXPECT_EQ(readFile("err"), "error: unable to open input file: GLO1 !\n");
}

TEST_F(Binary, AWronglySizedGlo1IsRejected) {
    const std::string good = builder::build(harness::smallGame()).file();
    writeFile("in", "");
    for (const std::string& bytes : {good.substr(0, 13055), good + "x", std::string()}) {
        writeFile("glo1", bytes);
        EXPECT_EQ(runGame(), 0);
        EXPECT_EQ(readFile("out"), startLine) << bytes.size() << " bytes";
        EXPECT_EQ(readFile("err"), "The file GLO1 is the wrong size!\n") << bytes.size() << " bytes";
    }
}

TEST_F(Binary, PlaysABuiltDatabaseFromPipedInput) {
    builder::Game game = harness::smallGame();
    game.responses = {{10, builder::anyWord, {}, {database::MESSAGE, 7}}};
    writeFile("glo1", builder::build(game).file());
    EXPECT_EQ(run("printf 'look\\n\\nlook' | \"$G\" > out 2> err"), 0);
    EXPECT_EQ(readFile("out"), harness::smallOpening + "?message 7\n??message 7\n?\nBYE\n");
    EXPECT_EQ(readFile("err"), "");
}

TEST_F(Binary, TheErrorStateEndsTheProcessWithStatusZero) {
    builder::Game game = harness::smallGame();
    game.statuses = {{builder::anyWord, builder::anyWord, {}, {99}}};
    writeFile("glo1", builder::build(game).file());
    writeFile("in", "");
    EXPECT_EQ(runGame("x trace"), 0);
    EXPECT_EQ(readFile("out"), harness::smallOpening + "[1610]\n[1700]\n[1900]\n[3990]\ncantfindline\n[0]\nERROR\n");
    EXPECT_EQ(readFile("err"), "");
}

TEST_F(Binary, AReaderThatGoesAwayLeavesTheExitStatusZero) {
    // Plenty of output, far more than a pipe holds, for a reader that takes
    // one byte or one line and leaves.
    builder::Game game = harness::smallGame();
    game.responses = {{10, builder::anyWord, {}, {database::MESSAGE, 7}}};
    writeFile("glo1", builder::build(game).file());
    std::string input;
    for (int n = 0; n < 20000; ++n) input += "look\n";
    writeFile("in", input);
    for (const std::string reader : {"head -c 1", "head -n 1", "true"}) {
        EXPECT_EQ(run("\"$G\" trace < in 2> err | " + reader + " > out; echo \"${PIPESTATUS[0]}\" > status"), 0);
        EXPECT_EQ(readFile("status"), "0\n") << reader;
        EXPECT_EQ(readFile("err"), "") << reader;
    }
    run("\"$G\" < in 2> err | head -c 1 > out");
    EXPECT_EQ(readFile("out"), "P");
}

}  // namespace
