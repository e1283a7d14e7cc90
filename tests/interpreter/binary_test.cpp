// The gloamdeep binary itself, run by the shell in a fresh directory: the load
// errors, the exit status, a closed output pipe, and a short game from a
// built database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builder/builder.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own under /tmp, removed afterwards.
class Binary : public ::testing::Test {
protected:
    void writeFile(const std::string& name, const std::string& bytes) const { folder.write(name, bytes); }
    std::string readFile(const std::string& name) const { return folder.read(name); }

    // Runs a shell command line in the directory, where $G names the binary;
    // its exit status.
    int run(const std::string& commandLine) const {
        return harness::run({.arguments = {"bash", "-c", "G='" GLOAMDEEP_BINARY "' && " + commandLine}, .folder = dir})
            .status;
    }
    // Runs the binary with the arguments, its standard input from the file
    // "in", and standard output and error to the files "out" and "err".
    int runGame(const std::string& arguments = "") const { return run("\"$G\" " + arguments + " < in > out 2> err"); }

    const harness::Folder folder;
    const fs::path& dir = folder.path;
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
