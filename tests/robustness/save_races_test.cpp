// The demo's saves through the real binary, beside what else a folder may
// hold: the user's own GSAVE.tmp (a file or a directory) is left alone and
// does not stop a save, and games saving at the same time in one folder all
// succeed, while GSAVE only ever holds one whole save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t demoSaveSize = 114;  // 4 bytes for each of the demo's 22 objects, and 26

// Starts the binary in `folder` with standard input from `input` and standard
// output to `output`.
harness::Command gameIn(const fs::path& folder, const fs::path& input, const fs::path& output) {
    return {.arguments = {GLOAMDEEP_BINARY}, .folder = folder, .inputFile = input, .outputFile = output};
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.insert(entry.path().filename().string());
    return result;
}

// Plays "save" and "y" in the folder; returns what the game said after the
// question.
std::string saveOnce(const harness::Folder& files, const fs::path& folder) {
    const fs::path input = files.path / "typed";
    const fs::path output = files.path / "said";
    std::ofstream(input) << "save\ny\n";
    harness::run(gameIn(folder, input, output));
    const std::string said = harness::readWhole(output);
    const auto at = said.find("save to tape?");
    return at == std::string::npos ? said : said.substr(at);
}

TEST(SavesBesideOtherFiles, TheUsersGsaveTmpIsLeftAloneAndDoesNotStopTheSave) {
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "a directory named GSAVE.tmp" : "a file named GSAVE.tmp");
        const harness::Folder files;
        const fs::path game = files.path / "game";
        fs::create_directory(game);
        fs::copy_file(DEMO_DATABASE, game / "glo1");
        if (directory) {
            fs::create_directory(game / "GSAVE.tmp");
        } else {
            std::ofstream(game / "GSAVE.tmp") << "the user's notes";
        }
        EXPECT_EQ(saveOnce(files, game), "save to tape?Your place is marked. Type load to come back to it.\n?\nBYE\n");
        EXPECT_EQ(harness::readWhole(game / "GSAVE").size(), demoSaveSize);
        EXPECT_EQ(namesIn(game), (std::set<std::string>{"glo1", "GSAVE", "GSAVE.tmp"}));
        if (directory) {
            EXPECT_TRUE(fs::is_empty(game / "GSAVE.tmp"));
        } else {
            EXPECT_EQ(harness::readWhole(game / "GSAVE.tmp"), "the user's notes");
        }
    }
}

// Four games save 40 times each in one folder while the test reads GSAVE as
// fast as it can: no save fails, and GSAVE is never empty or cut short.
TEST(SavesBesideOtherFiles, GamesSavingAtOnceInOneFolderNeverClashOrLeaveHalfASave) {
    constexpr int games = 4;
    constexpr int savesEach = 40;
    const harness::Folder files;
    const fs::path game = files.path / "game";
    fs::create_directory(game);
    fs::copy_file(DEMO_DATABASE, game / "glo1");
    std::string typed;
    for (int i = 0; i < savesEach; ++i) typed += "save\ny\n";
    std::ofstream(files.path / "typed") << typed;

    std::vector<std::unique_ptr<harness::Process>> running;
    for (int g = 0; g < games; ++g) {
        running.push_back(std::make_unique<harness::Process>(
            gameIn(game, files.path / "typed", files.path / ("said" + std::to_string(g)))));
    }
    std::set<std::size_t> sizesSeen;
    for (std::size_t ended = 0; ended < running.size();) {
        if (fs::exists(game / "GSAVE")) sizesSeen.insert(harness::readWhole(game / "GSAVE").size());
        ended = 0;
        for (const auto& child : running) ended += child->exited() ? 1 : 0;
    }
    for (const auto& child : running) child->wait();

    for (int g = 0; g < games; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        const std::string said = harness::readWhole(files.path / ("said" + std::to_string(g)));
        EXPECT_EQ(said.find("Cannot create file for saving!"), std::string::npos) << said;
        EXPECT_TRUE(said.ends_with("?\nBYE\n")) << said;
    }
    // Each save counts as a turn, so the saves differ in their bytes: only
    // the sizes GSAVE was seen with are asked for.
    EXPECT_EQ(sizesSeen, (std::set<std::size_t>{demoSaveSize}));
    EXPECT_EQ(harness::readWhole(game / "GSAVE").size(), demoSaveSize);
    EXPECT_EQ(namesIn(game), (std::set<std::string>{"glo1", "GSAVE"}));
}

}  // namespace
