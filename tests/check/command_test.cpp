// `gloam check` on files: sources and databases, the summary line, the exit
// statuses, and warnings silenced in a source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/check.h"
#include "fixture.h"
#include "gloam/commands.h"
#include "harness_core.h"
#include "language/language.h"

namespace {

using namespace fixture;

// The lantern game with two messages nothing prints, one of them allowed;
// its commands other than "take lamp" get the bare "You can't ", allowed too.
constexpr const char* source = R"(direction north "N"
direction south "S"
word take "TAKE"
flag capacity = 3
message in_the_dark "It is dark."
message dark_1 "One."
message dark_2 "Two."
message dark_3 "Three."
message opening "Welcome._"
message unknown_1 "What?"
message unknown_2 "Eh?"
message spare "Never printed."  # allow unused-message
message hint "Never printed either."
location cellar "in a cellar._"
  north -> stair
location stair "on a stair._"
  south -> cellar
object lamp "a lamp" at stair
  noun "LAMP"
on take lamp  # allow no-default-reply
  get lamp
  stop
every turn
  end_turn
)";

// Each test gets its own folder and pair of streams, since the framework builds the fixture
// afresh. A test writes its input with `write`, passes the path it gets back to `run`, and then
// looks at the exit status and at what the command left in `out_` and `err_`.
class CheckCommand : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) { return folder_.write(name, bytes); }
    // Calls the command in this process and returns its exit status. Both streams are emptied
    // first, so what a test reads afterwards belongs to the last run alone; a test that needs an
    // earlier run's text must look at it before running again.
    int run(const gloam::Args& args) {
        out_.str("");
        err_.str("");
        return gloam::checkCommand(args, out_, err_);
    }
    // The summary: the last line written to the error stream.
    std::string summary() const {
        std::string text = err_.str();
        // The final newline has to go before the search, or the search would find that one and
        // give an empty line. "a\nb\n" becomes "a\nb", and the text after its last newline is "b".
        if (!text.empty()) text.pop_back();
        // With a single line there is no newline left: `rfind` gives `npos`, adding 1 wraps it to
        // 0, and the whole text comes back.
        return text.substr(text.rfind('\n') + 1);
    }
    harness::Folder folder_;
    std::ostringstream out_, err_;
};

TEST_F(CheckCommand, ASoundDatabase) {
    const std::string path = write("glo1", build(soundGame()).file());
    EXPECT_EQ(run({path}), 0);
    EXPECT_EQ(err_.str(), path + ": 0 errors, 0 warnings\n");
    // `--werror` changes the status only when there is a warning to count, so a game without one
    // still gives 0.
    EXPECT_EQ(run({path, "--werror"}), 0);
}

TEST_F(CheckCommand, WarningsCountAsErrorsOnlyWhenAsked) {
    Game game = soundGame();
    // Message 5 is empty in the sound game and no rule there prints it. Giving it a text is what
    // makes it an unused message.
    game.messages[5] = "Nobody reads this.";
    const std::string path = write("glo1", build(game).file());
    EXPECT_EQ(run({path}), 0);
    EXPECT_NE(err_.str().find(": warning: message 5"), std::string::npos) << err_.str();
    EXPECT_EQ(summary(), path + ": 0 errors, 1 warning");
    // The option stands before the path here and after it in the test above; both orders are
    // accepted.
    EXPECT_EQ(run({"--werror", path}), 1);
    EXPECT_NE(err_.str().find(": error: message 5"), std::string::npos) << err_.str();
    EXPECT_EQ(summary(), path + ": 1 error (a warning, counted as an error by --werror), 0 warnings");
    // A second unused message, because the summary words one promoted warning and several
    // differently: "a warning, counted as an error" against "all of them warnings, counted as
    // errors".
    game.messages[6] = "Nor this.";
    const std::string two = write("two", build(game).file());
    EXPECT_EQ(run({"--werror", two}), 1);
    EXPECT_EQ(summary(), two + ": 2 errors (all of them warnings, counted as errors by --werror), 0 warnings");
}

TEST_F(CheckCommand, StructuralFaultsAreErrors) {
    std::string bytes = build(soundGame()).file();
    bytes[0] = bytes[1] = '\0';  // the object table's pointer, now outside the image
    const std::string path = write("glo1", bytes);
    EXPECT_EQ(run({path}), 1);
    EXPECT_NE(err_.str().find(": error: "), std::string::npos) << err_.str();
    // Only a count other than 0 is asked for, because one bad pointer may lead to more than one
    // error.
    EXPECT_EQ(summary().find(path + ": 0 errors"), std::string::npos) << summary();
}

TEST_F(CheckCommand, ASourceWithAnAllowedWarning) {
    const std::string path = write("game.gloam", source);
    EXPECT_EQ(run({path}), 0);
    EXPECT_EQ(err_.str(), path +
                              ":13:9: warning: message 5 'hint' is never used [unused-message]\n"
                              "    message hint \"Never printed either.\"\n"
                              "            ^\n" +
                              path + ": 0 errors, 1 warning\n");
}

TEST_F(CheckCommand, ASourceThatDoesNotCompile) {
    const std::string path = write("game.gloam", std::string(source) + "on take lamp\n  get lantern\n");
    EXPECT_EQ(run({path}), 1);
    EXPECT_NE(err_.str().find("game.gloam:26:"), std::string::npos) << err_.str();
    // The warning for `hint` is not counted either: a source that fails to compile gets no play
    // warnings.
    EXPECT_EQ(summary(), path + ": 1 error, 0 warnings");
}

TEST_F(CheckCommand, UsageAndMissingFiles) {
    EXPECT_EQ(run({"--help"}), 0);
    // Finding the text at position 0, with the search also limited to 0, means that the output
    // starts with it. Help goes to the output stream, while complaints go to the error stream.
    EXPECT_EQ(out_.str().rfind("usage: gloam check FILE", 0), 0u);
    // Status 2 is for a wrong command line: no file, two files or an unknown option. A well-formed
    // command whose file can't be opened gives 1, like a file with errors.
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"a", "b"}), 2);
    EXPECT_EQ(run({"a", "--wat"}), 2);
    EXPECT_NE(err_.str().find("unknown option '--wat'"), std::string::npos);
    const std::string missing = (folder_.path / "missing").string();
    EXPECT_EQ(run({missing}), 1);
    EXPECT_NE(err_.str().find("cannot open"), std::string::npos) << err_.str();
    EXPECT_EQ(summary(), missing + ": 1 error, 0 warnings");
}

// The compiler's places: each warning points at the line that declares the
// part, where "# allow" silences it.
TEST(CheckSource, WarningsPointAtTheDeclarations) {
    diagnostics::Report report;
    const std::string text = std::string(source) + "word xyzzy \"XYZZY\"\nflag bell\nevery turn\n  set_flag bell\n";
    const std::optional<language::Compiled> compiled = language::compile("game.gloam", text, report);
    ASSERT_TRUE(compiled) << report.render();
    check::playProblems(compiled->game, compiled->symbols, report);
    std::vector<std::string> found;
    for (const diagnostics::Diagnostic& d : report.items()) {
        found.push_back(std::to_string(d.where.line) + ":" + std::to_string(d.where.column) + " " + d.id);
    }
    // The list is compared in the order of reporting, which is not the order of lines: 27 comes
    // before 26.
    EXPECT_EQ(found, (std::vector<std::string>{"13:9 unused-message", "25:6 unused-word", "27:1 shadowed-rule",
                                               "26:6 flag-never-tested"}));
}

// A problem of the whole game has a line too: the first declaration's,
// where "# allow" silences it.
TEST(CheckSource, WholeGameWarningsStandAtTheFirstDeclaration) {
    // The 18 characters are "flag capacity = 3" and its newline. Without that line the capacity
    // starts at 0, which is what the warning is about.
    const std::string game = std::string(source).replace(std::string(source).find("flag capacity = 3\n"), 18, "");
    for (const std::string allow : {"", "  # allow capacity-zero"}) {
        diagnostics::Report report;
        const std::string text = "# The lantern game, with nothing to carry.\n" + game.substr(0, game.find('\n')) +
                                 allow + game.substr(game.find('\n'));
        const std::optional<language::Compiled> compiled = language::compile("game.gloam", text, report);
        ASSERT_TRUE(compiled) << report.render();
        check::playProblems(compiled->game, compiled->symbols, report);
        const std::string rendered = report.render();
        const std::string expected = "game.gloam:2:1: warning: flag 20 'capacity' starts at 0 and no rule changes it";
        // One comparison serves both rounds: the warning must be there when `allow` is empty and
        // absent when it isn't.
        EXPECT_EQ(rendered.find(expected) != std::string::npos, allow.empty()) << rendered;
    }
}

// The score's warning counts the points to 250 for the author: each gain is
// a note at its rule, with the total so far.
TEST(CheckSource, ScoreTotalNotesEachGainWithTheTotalSoFar) {
    diagnostics::Report report;
    const std::string text =
        "use standard\nlocation hall \"in a hall.\"\nobject coin \"a coin\" at hall\n"
        "  noun \"coin\"\non take coin\n  gain 100\non drop coin\n  gain 60\n  stop\n";
    const std::optional<language::Compiled> compiled = language::compile("game.gloam", text, report);
    ASSERT_TRUE(compiled) << report.render();
    check::playProblems(compiled->game, compiled->symbols, report);
    ASSERT_EQ(report.items().size(), 1u) << report.render();
    const diagnostics::Diagnostic& d = report.items()[0];
    EXPECT_EQ(d.id, "score-total");
    EXPECT_EQ(d.where.line, 5);
    EXPECT_NE(d.message.find("160 points in all, 90 short of the 250"), std::string::npos) << d.message;
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0].where.line, 5);
    EXPECT_EQ(d.notes[0].message, "gain 100: 100 so far");
    EXPECT_EQ(d.notes[1].where.line, 7);
    EXPECT_EQ(d.notes[1].message, "gain 60: 160 so far");
}

}  // namespace
