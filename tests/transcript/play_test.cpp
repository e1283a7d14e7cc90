// Playing transcripts: how the screen is cut into replies, the exact check
// with its diff, the directives, the trace, the clock and runs that share the
// save file.
#include <gtest/gtest.h>

#include <sstream>

#include "harness.h"
#include "test_game.h"
#include "transcript/transcript.h"

namespace {

using transcript_test::gameBytes;

const std::string opening =
    "@game test\n"
    "PLEASE WAIT FOR THE SECOND PART TO LOAD\n"
    "WELCOME TO GLOAMDEEP\n"
    "\n"
    "message 14\n"
    "\n"
    "You are in a test room.\n"
    "You can see a test box\n";

struct Outcome {
    bool passed;
    // Holds the rendered parse diagnostics when the text did not parse, otherwise whatever the
    // check wrote.
    std::string report;
};

// Parses the text under the fixed name t.transcript, which is why the expected reports start with
// it, and plays it against the shared test game. Text that does not parse also gives passed ==
// false, so a test that expects a failure needs the report to tell a differing reply from a
// malformed transcript.
Outcome run(const std::string& text, std::time_t clock = transcript::defaultClock) {
    diagnostics::Report report;
    const auto parsed = transcript::parse("t.transcript", text, report);
    if (!parsed) return {false, report.render()};
    std::ostringstream out;
    const bool passed = transcript::check(*parsed, gameBytes(), clock, out);
    return {passed, out.str()};
}

// The shout message is stored as "> not a command_@ nor a directive". The underscore breaks the
// line, and both halves begin with a character that has a meaning in transcripts, so the expected
// text puts a backslash before each. Answering n to the first quit keeps the game running, so that
// the second quit can be asked and confirmed.
TEST(TranscriptPlay, RepliesReadAsTheScreenDoes) {
    // The bare prompt is dropped, a question stays as the last line of its
    // reply, an empty command gets nothing, the answer is a command.
    const Outcome o = run(opening +
                          "> look\n"
                          "\n"
                          "You are in a test room.\n"
                          "You can see a test box\n"
                          ">\n"
                          "> get box\n"
                          "O.K.\n"
                          "> inv\n"
                          "You have \n"
                          "a test box\n"
                          "> xyzzy\n"
                          "message 21\n"
                          "> shout\n"
                          "\\> not a command\n"
                          "\\@ nor a directive\n"
                          "> quit\n"
                          "Are you sure you want to quit now?\n"
                          "> n\n"
                          "> quit\n"
                          "Are you sure you want to quit now?\n"
                          "> y\n"
                          "BYE\n");
    EXPECT_TRUE(o.passed) << o.report;
}

TEST(TranscriptPlay, AReplyThatDiffersIsShownAsANumberedDiff) {
    const Outcome o = run(opening +
                          "> look\n"
                          "\n"
                          "You are in a test room.\n"
                          "You can see a box\n"
                          "> get box\n"
                          "O.K.\n");
    EXPECT_FALSE(o.passed);
    EXPECT_EQ(o.report,
              "t.transcript:9: '> look': the reply differs (- expected, + actual; numbered by transcript line, then "
              "reply line):\n"
              "     10     1   \n"
              "     11     2   You are in a test room.\n"
              "     12       - You can see a box\n"
              "            3 + You can see a test box\n");
}

TEST(TranscriptPlay, AVeryLongLineIsCutInTheReport) {
    const Outcome o = run("@game test\n> get box\n" + std::string(10'000'000, 'x') + "\n");
    EXPECT_FALSE(o.passed);
    // Of the 10,000,000 characters 300 are shown, which leaves 9,999,700 to be counted in the
    // note.
    EXPECT_NE(o.report.find("      3       - " + std::string(300, 'x') + "... (9999700 more characters)\n"),
              std::string::npos);
    // Bounds the whole report, so the long line may not turn up uncut anywhere else in it.
    EXPECT_LT(o.report.size(), 1000u);
}

TEST(TranscriptPlay, TheOpeningIsCheckedWhenGivenAndOnlyThen) {
    // With no text between the game line and the first command, the opening is played but not
    // compared.
    EXPECT_TRUE(run("@game test\n> get box\nO.K.\n").passed);
    const Outcome o = run("@game test\nPLEASE WAIT\n> get box\nO.K.\n");
    EXPECT_FALSE(o.passed);
    EXPECT_NE(o.report.find("t.transcript:2: the opening: the reply differs"), std::string::npos) << o.report;
    EXPECT_NE(o.report.find("      2       - PLEASE WAIT\n            1 + PLEASE WAIT FOR THE SECOND PART TO LOAD\n"),
              std::string::npos)
        << o.report;
}

// The roll has no lines under it, which still counts as expecting an empty reply, so the answer
// "tails" is a difference. Each look after it is compared with its own reply; one mismatch must
// not shift the ones that follow.
TEST(TranscriptPlay, OnlyRepliesThatDifferAreReported) {
    std::string expected = "@game test\n> roll\n";
    for (int i = 0; i < 3; ++i) expected += "> look\n\nYou are in a test room.\nYou can see a test box\n";
    // clock 0 makes the roll fail: "tails".
    const Outcome o = run(expected);
    EXPECT_NE(o.report.find("t.transcript:2: '> roll': the reply differs"), std::string::npos) << o.report;
    EXPECT_NE(o.report.find("            1 + tails\n"), std::string::npos) << o.report;
    EXPECT_EQ(o.report.find("'> look'"), std::string::npos) << o.report;
}

TEST(TranscriptPlay, OnlyTheChangedPartOfALongReplyIsShown) {
    const Outcome o = run("@game test\n> count\none\ntwo\nthree\nfour\nfive\nsix\nseven\n8\nnine\nten\n");
    EXPECT_EQ(o.report.substr(o.report.find('\n') + 1),
              "    ...\n"
              "      8     6   six\n"
              "      9     7   seven\n"
              "     10       - 8\n"
              "            8 + eight\n"
              "     11     9   nine\n"
              "     12    10   ten\n");
}

struct DirectiveCase {
    const char* checks;  // directives after "> get box", whose reply is "O.K."
    bool passes;
    const char* report;  // the start of the report of a failure
};

// The text checks look for plain substrings, while @matches takes a regular expression. States can
// be given by number or by name, and the case of a name does not matter: "get" finds the same
// state as "GET".
TEST(TranscriptPlay, EachDirectiveHoldsOrSaysWhyNot) {
    const DirectiveCase cases[] = {
        {"@contains O.K", true, ""},
        {"@contains Okay", false,
         "t.transcript:3: '@contains Okay' does not hold for '> get box'; the reply was:\n"
         "      1   O.K.\n"},
        {"@lacks Okay", true, ""},
        {"@lacks K.", false, "t.transcript:3: '@lacks K.' does not hold for '> get box'; the reply was:\n"},
        {"@matches ^O\\.K\\.$", true, ""},
        {"@matches ^(O|K|\\.)+$", true, ""},
        {"@matches ^K", false, "t.transcript:3: '@matches ^K' does not hold for '> get box'; the reply was:\n"},
        {"@reached GET", true, ""},
        {"@reached PRESENT", true, ""},
        {"@reached 3000", true, ""},
        {"@reached DROP", false,
         "t.transcript:3: '@reached DROP' does not hold for '> get box' (state 3030)\n"
         "  states named:"},
        {"@unreached DROP", true, ""},
        {"@unreached get", false, "t.transcript:3: '@unreached get' does not hold for '> get box' (state 3020)\n"},
        // Checks alone do not compare the reply line by line; with a line they do.
        {"@contains O.K.\nsomething else", false, "t.transcript:2: '> get box': the reply differs"},
    };
    for (const DirectiveCase& c : cases) {
        const Outcome o = run("@game test\n> get box\n" + std::string(c.checks) + "\n");
        EXPECT_EQ(o.passed, c.passes) << c.checks << "\n" << o.report;
        // Compares only as much of the report as the case gives, so the list of state names after
        // "states named:" need not be repeated here.
        EXPECT_EQ(o.report.substr(0, std::string(c.report).size()), c.report) << c.checks;
    }
}

// A directive before the first command applies to the opening. GET must be absent there, present
// for get box and absent again for inv, so states may not carry over from one command to the next.
// The replies are compared exactly as well, which would fail if trace lines were left in them.
TEST(TranscriptPlay, StatesAreThoseOfTheirOwnCommandAndTheTraceIsNotInTheText) {
    const Outcome o = run(opening +
                          "@reached 1610\n"
                          "@unreached GET\n"
                          "> get box\n"
                          "O.K.\n"
                          "@reached GET\n"
                          "> inv\n"
                          "You have \n"
                          "a test box\n"
                          "@reached INVENTORY\n"
                          "@unreached GET\n"
                          // Only what the trace can write is taken for it.
                          "> bracket\n"
                          "[99999999999]\n");
    EXPECT_TRUE(o.passed) << o.report;
}

// The game has two roll rules: the first prints "heads" if its 50% chance succeeds and stops,
// otherwise the second prints "tails". A @clock under a command already counts for that command
// and stays in force for the later ones, so the third roll below needs no directive of its own.
TEST(TranscriptPlay, TheClockMakesRandomRepliesRepeatable) {
    const std::time_t heads = harness::clockFor(100, 10);  // rnd(100) = 10 passes a 50% chance
    const std::time_t tails = harness::clockFor(100, 90);
    const std::string h = std::to_string(heads);
    const std::string t = std::to_string(tails);
    // The transcript's own clock, then a change from one command on.
    EXPECT_TRUE(
        run("@game test\n@clock " + h + "\n> roll\nheads\n> roll\n@clock " + t + "\ntails\n> roll\ntails\n").passed);
    // Without one, the runner's clock counts; with one, the runner's is ignored.
    EXPECT_TRUE(run("@game test\n> roll\nheads\n", heads).passed);
    EXPECT_TRUE(run("@game test\n> roll\ntails\n", tails).passed);
    EXPECT_TRUE(run("@game test\n@clock " + t + "\n> roll\ntails\n", heads).passed);
    // The same text passes above under the other clock, so it is the clock that decides the reply.
    EXPECT_FALSE(run("@game test\n> roll\nheads\n", tails).passed);
}

TEST(TranscriptPlay, RestartedRunsShareTheSaveFileAndTranscriptsDoNot) {
    const std::string save =
        "> get box\n"
        "O.K.\n"
        "> save\n"
        "save to tape?\n"
        "> y\n"
        "@restart\n";
    const std::string load =
        "> load\n"
        "restore from tape?\n"
        "> y\n";
    // The @contains right after @restart checks the opening of the second run. Only the first run
    // takes the box, so finding it in the inventory shows that it came from the save file.
    EXPECT_TRUE(run("@game test\n" + save + "@contains WELCOME\n" + load + "> inv\nYou have \na test box\n").passed);
    // A transcript of its own starts with no save file.
    const Outcome fresh = run("@game test\n" + load + "\nFile not found!\n\n");
    EXPECT_TRUE(fresh.passed) << fresh.report;
}

TEST(TranscriptPlay, CommandsTheGameNeverReadsFail) {
    const Outcome o =
        run("@game test\n> quit\nAre you sure you want to quit now?\n> y\nBYE\n> look\n\nYou are in a test room.\n");
    EXPECT_FALSE(o.passed);
    EXPECT_EQ(o.report.substr(0, o.report.find('\n')),
              "t.transcript:6: '> look': the game ended before reading this command; it had ended after:");
}

TEST(TranscriptPlay, AGameThatNeverAsksEndsWithItsReportInTheReply) {
    builder::Game game = harness::smallGame();
    // Never ends the turn, and writes a line on every scan until it is stopped.
    game.statuses = {{builder::anyWord, builder::anyWord, {}, {database::ActionCode::MESSAGE, 5}}};
    diagnostics::Report report;
    const auto parsed = transcript::parse("t", "@game g\n> look\n", report);
    // Stops the test here, since the parsed transcript is dereferenced below.
    ASSERT_TRUE(parsed);
    std::ostringstream out;
    EXPECT_FALSE(transcript::check(*parsed, builder::build(game).file(), 0, out));
    EXPECT_NE(out.str().find("without asking for input"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("ERROR"), std::string::npos) << out.str();
    // Output is dropped from the front, so the error at the end still reaches the report.
    EXPECT_NE(out.str().find("[the game wrote more than 8 MB in this run; all but its last lines were dropped]"),
              std::string::npos);
}

// Takes the full circle: play the steps, write them as a transcript, parse that text and check it
// against the same game.
TEST(TranscriptPlay, WhatIsRecordedPassesAsItIs) {
    const std::time_t heads = harness::clockFor(100, 10);
    std::vector<transcript::RunScript> runs(2);
    // Each step is a command with an optional clock. This run saves with the box in hand and
    // declines to quit; the next one loads that file and lists the box.
    runs[0].steps = {{"look", std::nullopt},  {"", std::nullopt},  {"get box", std::nullopt},
                     {"shout", std::nullopt}, {"roll", heads},     {"xyzzy", std::nullopt},
                     {"save", std::nullopt},  {"y", std::nullopt}, {"quit", std::nullopt},
                     {"n", std::nullopt}};
    runs[1].steps = {{"load", std::nullopt}, {"y", std::nullopt}, {"inv", std::nullopt},
                     {"quit", std::nullopt}, {"y", std::nullopt}, {"never read", std::nullopt}};
    const auto played = transcript::play(gameBytes(), runs, 0, false);
    const std::string text = transcript::write("test", 0, runs, played);
    // The second run has quit before this step. Had it been written out, the check at the end
    // would fail on a command the game never reads.
    EXPECT_EQ(text.find("never read"), std::string::npos);
    // Without the backslashes the parser would take the first line for a command and the second
    // for a directive.
    EXPECT_NE(text.find("\\> not a command\n\\@ nor a directive\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> roll\n@clock " + std::to_string(heads) + "\nheads\n"), std::string::npos) << text;

    diagnostics::Report report;
    const auto parsed = transcript::parse("recorded", text, report);
    ASSERT_TRUE(parsed) << report.render();
    std::ostringstream out;
    // The runner's clock differs from the 0 used for recording, so "heads" has to come from the
    // @clock line written under the roll.
    EXPECT_TRUE(transcript::check(*parsed, gameBytes(), 12345, out)) << out.str() << text;
}

}  // namespace
