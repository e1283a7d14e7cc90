// The save file written by the real binary in a directory of its own: saving
// and restoring across runs, a GSAVE that is a directory, and saves that fail
// (a file-size limit) without harming the earlier GSAVE or leaving a
// temporary file behind.
//
// Sessions run as root, which ignores file permissions, so no failure here
// relies on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database/database.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using namespace database;
using namespace std::string_literals;
using builder::anyWord;

enum Words { prep = 20, other = 21, save = 22, load = 23 };

// A lamp in the hall, a coat in the cellar, a rope out of play.
//   prep:  takes the lamp, goes to the cellar, 300 points;
//   other: the coat out of play, flag 9 = 42, 5 points;
//   save, load: the quick save, and the quick load with a report and inventory.
builder::Image binaryGame() {
    builder::Game game;
    game.objects = {{0, 0, "a lamp"}, {1, 0, "a coat"}, {NOWHERE, 0, "a rope"}};
    game.locations = {{"in a hall.", {}}, {"in a cellar.", {}}};
    game.flags[20] = 5;
    game.words = {{prep, "prep"}, {other, "other"}, {save, "save"}, {load, "load"}};
    for (int n = 0; n < 30; ++n) game.messages.push_back("message " + std::to_string(n));
    game.responses = {
        {prep, anyWord, {}, {GET, 0, SET_LOCATION, 1, GAIN, 150, GAIN, 150}},
        {other, anyWord, {}, {TO_NOWHERE, 1, LET_FLAG, 9, 42, GAIN, 5}},
        {save, anyWord, {}, {QUICK_SAVE, END_TURN}},
        {load, anyWord, {}, {QUICK_LOAD, SHOW_SCORE, INVENTORY}},
    };
    game.statuses = {{anyWord, anyWord, {}, {END_TURN}}};
    return builder::build(game);
}

// GSAVE after "prep" and "save": the lamp carried, the coat in the cellar, the
// rope out of play; location 1, score 300, 2 turns; flag 1 = 1, flag 20 = 5.
std::string savedAfterPrep(const builder::Image& image) {
    const std::string table = image.file().substr(image.layout.objectTable - imageStart, 12);
    std::string flags(21, '\0');
    flags[1] = 1;
    flags[20] = 5;
    return "\xFC\x00"s + table.substr(2, 2) + "\x01\x00"s + table.substr(6, 2) + "\xFE\x00"s + table.substr(10, 2) +
           "\x01\x2C\x01\x02\x00"s + flags;
}

const std::string prepRestored =
    "restore from tape?Your score is 300 out of 250\nYou have taken 2 turns\n\nYou have \na lamp\n?\nBYE\n";

// Runs the binary in the directory with the typed input on standard input and
// standard output captured through pipes (so a file-size limit touches only
// the files the binary creates), the limit's signal ignored so that writing
// past it is a failed write rather than the end of the process.
harness::Ran runBinary(const fs::path& directory, const std::string& input,
                       std::optional<std::uint64_t> fileSizeLimit = std::nullopt) {
    return harness::run(
        {.arguments = {GLOAMDEEP_BINARY}, .folder = directory, .input = input, .fileSizeLimit = fileSizeLimit});
}

// The text after the first occurrence of `from`, from there on; empty when
// it does not occur.
std::string from(const std::string& output, const std::string& start) {
    const auto at = output.find(start);
    return at == std::string::npos ? "" : output.substr(at);
}

// ---- Saving and restoring across runs ---------------------------------------------------

// The save writes the exact bytes and leaves nothing beside GSAVE; a file
// named GSAVE.tmp there is left alone. A later run restores the save.
TEST(BinarySaveFile, SaveAndRestoreAcrossTwoRuns) {
    const builder::Image image = binaryGame();
    for (const bool staleTemporary : {false, true}) {
        SCOPED_TRACE(staleTemporary ? "a GSAVE.tmp beside it" : "an empty directory");
        const harness::Folder dir;
        dir.write("glo1", image.file());
        if (staleTemporary) dir.write("GSAVE.tmp", "left by a killed run");

        const harness::Ran first = runBinary(dir.path, "prep\nsave\ny\n");
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(from(first.out, "save to tape?"), "save to tape??\nBYE\n");
        EXPECT_EQ(dir.read("GSAVE"), savedAfterPrep(image));
        if (staleTemporary) {
            EXPECT_EQ(dir.names(), (std::set<std::string>{"glo1", "GSAVE", "GSAVE.tmp"}));
            EXPECT_EQ(dir.read("GSAVE.tmp"), "left by a killed run");
        } else {
            EXPECT_EQ(dir.names(), (std::set<std::string>{"glo1", "GSAVE"}));
        }

        const harness::Ran second = runBinary(dir.path, "load\ny\n");
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(from(second.out, "restore from tape?"), prepRestored);
        EXPECT_EQ(dir.read("GSAVE"), savedAfterPrep(image));
    }
}

// A GSAVE that is a directory cannot be opened for reading: "File not found!"
// and the state the quick load restored.
TEST(BinarySaveFile, RestoreFromADirectoryNamedGsave) {
    const harness::Folder dir;
    dir.write("glo1", binaryGame().file());
    fs::create_directory(dir.path / "GSAVE");
    const harness::Ran run = runBinary(dir.path, "save\nn\nprep\nload\ny\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(from(run.out, "restore from tape?"),
              "restore from tape?\nFile not found!\n\n"
              "Your score is 0 out of 250\nYou have taken 1 turns\n\nYou have \nnothing at all\n?\nBYE\n");
    EXPECT_TRUE(fs::is_directory(dir.path / "GSAVE"));
}

// ---- Saves that fail -------------------------------------------------------------------------

// A first run saves after "prep"; the second, in a different state, cannot
// save. Its GSAVE is left byte for byte as the first run wrote it, no
// temporary file is left behind, and a third run still restores the first
// save.
TEST(BinarySaveFile, FailedSaveKeepsThePreviousFile) {
    struct Case {
        const char* what;
        std::uint64_t fileSizeLimit;
    };
    const Case cases[] = {
        {"the file-size limit stops the write after 20 bytes", 20},
        {"the file-size limit allows no byte at all", 0},
    };
    const builder::Image image = binaryGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const harness::Folder dir;
        dir.write("glo1", image.file());
        ASSERT_EQ(runBinary(dir.path, "prep\nsave\ny\n").status, 0);
        const std::string previous = dir.read("GSAVE");
        ASSERT_EQ(previous, savedAfterPrep(image));

        const harness::Ran failed = runBinary(dir.path, "other\nsave\ny\n", c.fileSizeLimit);
        EXPECT_EQ(failed.status, 0);
        EXPECT_EQ(from(failed.out, "save to tape?"), "save to tape?Cannot create file for saving!\n?\nBYE\n");
        EXPECT_EQ(dir.read("GSAVE"), previous);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"glo1", "GSAVE"}));

        const harness::Ran later = runBinary(dir.path, "load\ny\n");
        EXPECT_EQ(from(later.out, "restore from tape?"), prepRestored);
    }
}

// A GSAVE that is a directory cannot be replaced: the save is refused, the
// directory stays, and no temporary file is left.
TEST(BinarySaveFile, SaveOverADirectoryNamedGsaveFails) {
    const harness::Folder dir;
    dir.write("glo1", binaryGame().file());
    fs::create_directory(dir.path / "GSAVE");
    const harness::Ran run = runBinary(dir.path, "prep\nsave\ny\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(from(run.out, "save to tape?"), "save to tape?Cannot create file for saving!\n?\nBYE\n");
    EXPECT_TRUE(fs::is_directory(dir.path / "GSAVE"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"glo1", "GSAVE"}));
}

}  // namespace
