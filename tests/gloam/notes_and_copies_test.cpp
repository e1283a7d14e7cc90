// Notes under a diagnostic, in both renderings, and the read-only copy of a
// built-in text that notes and editors point at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "diagnostics/diagnostics.h"
#include "fileio/fileio.h"
#include "harness_core.h"

namespace {

// One warning with a code and a note, then one error with neither. Only game.gloam is added as a
// source, so the note's place in the other file has no text to quote. The tests of both renderings
// rely on this order.
diagnostics::Report shadowed() {
    diagnostics::Report report;
    report.addSource("game.gloam", "on * *\n  message \"No.\"\n");
    report.warning({"game.gloam", 1, 1}, "shadowed", "this rule comes before the library's rule for 'score'",
                   {{{"/cache/standard.gloam", 40, 3}, "the library's rule 'score'"}});
    report.error({"game.gloam", 2, 3}, "plain");
    return report;
}

TEST(Notes, FollowTheirDiagnosticInText) {
    // A quoted line is indented by four and the caret stands under the column, so column 3 puts 4
    // + 2 = 6 spaces before it. The note gets its heading line alone.
    EXPECT_EQ(shadowed().render(),
              "game.gloam:1:1: warning: this rule comes before the library's rule for 'score' [shadowed]\n"
              "    on * *\n"
              "    ^\n"
              "/cache/standard.gloam:40:3: note: the library's rule 'score'\n"
              "game.gloam:2:3: error: plain\n"
              "      message \"No.\"\n"
              "      ^\n");
}

TEST(Notes, AreRelatedLocationsInJsonAndOnlyWhenThere) {
    std::istringstream lines(shadowed().renderJson());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json first = nlohmann::json::parse(line);
    EXPECT_EQ(first["related"], nlohmann::json::parse(R"([{"file":"/cache/standard.gloam","line":40,"column":3,
                                                          "message":"the library's rule 'score'"}])"));
    // The second line is the error without notes: its key must be missing, not an empty list.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_FALSE(nlohmann::json::parse(line).contains("related"));
}

class CachedCopy : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so the variable is set for each test and
    // removed after it.
    void SetUp() override { setenv("XDG_CACHE_HOME", folder_.path.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }
    harness::Folder folder_;
};

TEST_F(CachedCopy, IsWrittenReadOnlyOnceAndMendedWhenItDiffers) {
    std::string error;
    const auto path = fileio::cachedCopy("standard-1.gloam", "part one\n", error);
    ASSERT_TRUE(path) << error;
    EXPECT_EQ(*path, folder_.path.string() + "/gloam/standard-1.gloam");
    struct stat st {};
    ASSERT_EQ(stat(path->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    const auto again = fileio::cachedCopy("standard-1.gloam", "part one\n", error);
    struct stat st2 {};
    ASSERT_EQ(stat(again->c_str(), &st2), 0);
    // The same inode number shows that the file was not replaced by a new one with equal text.
    EXPECT_EQ(st2.st_ino, st.st_ino) << "an equal copy is left as it is";
    // The name stays the same and the text differs, so the old copy must give way although its
    // mode forbids writing.
    ASSERT_TRUE(fileio::cachedCopy("standard-1.gloam", "part two\n", error)) << error;
    EXPECT_EQ(harness::readWhole(*path), "part two\n");
}

TEST_F(CachedCopy, SaysWhyWhenNoFolderCanBeNamed) {
    unsetenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // Copied before unsetenv, since the pointer from getenv may not stay good after it. The checks
    // below are EXPECTs, so a failed one still reaches the line that puts HOME back.
    const std::string saved = home ? home : "";
    unsetenv("HOME");
    std::string error;
    EXPECT_FALSE(fileio::cachedCopy("standard-1.gloam", "x", error));
    EXPECT_EQ(error, "cannot write a copy of 'standard-1.gloam': neither XDG_CACHE_HOME nor HOME names a folder");
    if (home) setenv("HOME", saved.c_str(), 1);
}

}  // namespace
