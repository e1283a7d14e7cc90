// Reading transcripts: what each kind of line becomes, and the messages for
// transcripts that cannot be run.
#include <gtest/gtest.h>

#include "transcript/transcript.h"

namespace {

using transcript::CheckKind;

// A transcript in one line: each block as its lines and checks with their
// line numbers, each command with its line and clock, each run's clock.
std::string describe(const transcript::Transcript& t) {
    // Indexed by the value of CheckKind, so the names must stay in the order of that enum.
    static const char* const kinds[] = {"contains", "lacks", "matches", "reached", "unreached"};
    const auto block = [](const transcript::Block& b) {
        std::string s;
        for (const auto& l : b.lines)
            s.append(" ").append(std::to_string(l.line)).append("'").append(l.text).append("'");
        for (const auto& c : b.checks) {
            s.append(" ").append(std::to_string(c.line)).append("{").append(kinds[static_cast<int>(c.kind)]);
            s.append(" ").append(c.argument);
            // These two kinds carry the state that their argument was resolved to, so it is shown
            // beside the text: `@reached GET` becomes {reached GET=3020}.
            if (c.kind == CheckKind::REACHED || c.kind == CheckKind::UNREACHED)
                s.append("=").append(std::to_string(c.state));
            s += "}";
        }
        return s;
    };
    std::string s = "game " + t.game + "@" + std::to_string(t.gameLine);
    for (const auto& run : t.runs) {
        // The line is that of the @restart which opens the run; the first run has none and shows
        // 0.
        s.append(" |run@").append(std::to_string(run.line));
        // Written just when the run has a clock, so "no clock" and "clock 0" stay apart in the
        // expected texts.
        if (run.clock) s.append(" clock ").append(std::to_string(*run.clock));
        s.append(":").append(block(run.opening));
        for (const auto& c : run.commands) {
            s.append(" >").append(std::to_string(c.line)).append("'").append(c.text).append("'");
            if (c.clock) s.append(" clock ").append(std::to_string(*c.clock));
            s.append(":").append(block(c.reply));
        }
    }
    return s;
}

struct ParseCase {
    const char* name;
    const char* text;
    const char* expected;
};

TEST(TranscriptFormat, LinesBecomeCommandsRepliesAndChecks) {
    const ParseCase cases[] = {
        {"opening, commands and replies", "@game g\nWELCOME\n\n> look\n\nin a room.\n> take box\nO.K.\n",
         "game g@1 |run@0: 2'WELCOME' 3'' >4'look': 5'' 6'in a room.' >7'take box': 8'O.K.'"},
        {"the space after > is not typed, further spaces are; > alone types an empty line",
         "@game g\n>look\n>  two \n>\n> \nx\n", "game g@1 |run@0: >2'look': >3' two ': >4'': >5'': 6'x'"},
        {"an empty reply is kept as no lines", "@game g\n> a\n> b\n", "game g@1 |run@0: >2'a': >3'b':"},
        {"comments are dropped, escapes keep the rest of the line",
         "# about\n@game g\n> a\n\\> not typed\n\\@x\n\\# y\n\\\\z\n\\plain\n# note\n",
         "game g@2 |run@0: >3'a': 4'> not typed' 5'@x' 6'# y' 7'\\z' 8'plain'"},
        {"CRLF line ends", "@game g\r\n> a\r\nO.K.\r\n", "game g@1 |run@0: >2'a': 3'O.K.'"},
        {"a byte order mark before the first line is no output", "\xEF\xBB\xBF@game g\n> a\n",
         "game g@1 |run@0: >2'a':"},
        {"checks belong to the block they are in", "@game g\n@contains WEL\n> a\n@lacks x\n@matches ^O\\.K\\.$\nO.K.\n",
         "game g@1 |run@0: 2{contains WEL} >3'a': 6'O.K.' 4{lacks x} 5{matches ^O\\.K\\.$}"},
        {"states by number, condition or action name, any case",
         "@game g\n> a\n@reached GET\n@reached present\n@unreached SKIP\n@reached 1100\n@reached Fail\n",
         "game g@1 |run@0: >2'a': 3{reached GET=3020} 4{reached present=2001} 5{unreached SKIP=3900} "
         "6{reached 1100=1100} 7{reached Fail=2080}"},
        {"the clock: before the commands for the run, in a reply from that command on",
         "@clock 7\n@game g\n> a\n@clock 99\n> b\n", "game g@2 |run@0 clock 7: >3'a' clock 99: >5'b':"},
        {"@restart starts a run with its own opening", "@game g\n> save\n@restart\n@clock 3\nWELCOME\n> load\nO.K.\n",
         "game g@1 |run@0: >2'save': |run@3 clock 3: 5'WELCOME' >6'load': 7'O.K.'"},
        {"a directive's text keeps its spaces", "@game my game.gloam\n> a\n@contains  two  spaces \n",
         "game my game.gloam@1 |run@0: >2'a': 3{contains  two  spaces }"},
    };
    for (const ParseCase& c : cases) {
        diagnostics::Report report;
        const auto parsed = transcript::parse("t.transcript", c.text, report);
        // A parse that fails has no transcript to describe, so the test stops here and shows what
        // was reported.
        ASSERT_TRUE(parsed) << c.name << "\n" << report.render();
        EXPECT_EQ(describe(*parsed), c.expected) << c.name;
    }
}

struct BadCase {
    const char* text;
    const char* message;  // the whole first line of the report
};

TEST(TranscriptFormat, TranscriptsThatCannotRunAreRefusedWithTheirLine) {
    // The pattern has 100000 + 1 + 100000 = 200001 characters. Both strings must outlive the table
    // below, which keeps plain pointers into them.
    const std::string nested =
        "@game g\n> a\n@matches " + std::string(100000, '(') + "O" + std::string(100000, ')') + "\n";
    // A long pattern is quoted by its first 300 characters; the 199701 left are counted, 200001 -
    // 300.
    const std::string nestedMessage = "t.transcript:3:10: error: '" + std::string(300, '(') +
                                      "... (199701 more characters)' is not a valid pattern: a pattern is at most "
                                      "1000 characters, this one has 200001";
    // The column is that of the part at fault: 1 for the directive itself, otherwise where its
    // argument starts. After "@clock " that is column 8, after "@matches " column 10. For an
    // @unreached with nothing after it, column 12 is where the state would have stood.
    const BadCase cases[] = {
        {"> look\nx\n", "t.transcript: error: the transcript names no game: add '@game PATH' before the first command"},
        {"@game g\n@contians O.K.\n",
         "t.transcript:2:1: error: unknown directive '@contians' (did you mean '@contains'?); a line of output that "
         "starts with '@' is written '\\@'"},
        {"@game g\n@shout\n",
         "t.transcript:2:1: error: unknown directive '@shout'; a line of output that starts with '@' is written '\\@'"},
        {"@game\n", "t.transcript:1:1: error: '@game' needs the path of a game source or database"},
        {"@game a\n@game b\n", "t.transcript:2:1: error: the game is already named on line 1"},
        {"> look\n@game g\n", "t.transcript:2:1: error: '@game' belongs before the first command"},
        {"@game g\n@clock soon\n",
         "t.transcript:2:8: error: '@clock' needs a whole number of seconds from 0, not 'soon'"},
        {"@game g\n@clock -5\n", "t.transcript:2:8: error: '@clock' needs a whole number of seconds from 0, not '-5'"},
        {"@game g\n> a\n@matches (O.K\n",
         "t.transcript:3:10: error: '(O.K' is not a valid pattern: "},  // the engine's reason follows
        {"@game g\n> a\n@reached gett\n",
         "t.transcript:3:10: error: 'gett' is neither a state number nor a condition or action name (did you mean "
         "'GET'?)"},
        {"@game g\n> a\n@unreached\n",
         "t.transcript:3:12: error: '@unreached' needs a state: a number or a condition or action name"},
        {"@game g\n> a\n@contains\n", "t.transcript:3:1: error: '@contains' needs a text after it"},
        {"@game g\n@restart now\n", "t.transcript:2:10: error: '@restart' takes no argument"},
        {"@GAME g\n", "t.transcript:1:1: error: unknown directive '@GAME' (did you mean '@game'?)"},
        // The regex engine recurses on nesting: a deep pattern must be refused, not crash.
        {nested.c_str(), nestedMessage.c_str()},
        {"@game g\n> a\n@matches (O)\\1\n",
         "t.transcript:3:10: error: '(O)\\1' is not a valid pattern: back-references (\\1) are not supported"},
        {"@game g\n> a\n@reached 1450\n",
         "t.transcript:3:10: error: state 1450 is never named, only run on into from 1350, so it is never reached: "
         "check 1350 instead"},
        {"@game g\n> a\n@reached 99999999999\n",
         "t.transcript:3:10: error: '99999999999' is too large for a state number"},
    };
    for (const BadCase& c : cases) {
        // A fresh report for each case, so the first line belongs to this transcript and not to
        // one before it.
        diagnostics::Report report;
        EXPECT_FALSE(transcript::parse("t.transcript", c.text, report)) << c.text;
        const std::string rendered = report.render();
        // One mistake can lead to more messages; the first line is the one that is compared.
        const std::string first = rendered.substr(0, rendered.find('\n'));
        // Compared by its beginning, because in one case the reason given by the regex engine
        // follows, and its wording is up to the library.
        EXPECT_EQ(first.substr(0, std::string(c.message).size()), c.message) << c.text;
    }
}

TEST(TranscriptFormat, EveryProblemIsReportedNotOnlyTheFirst) {
    diagnostics::Report report;
    EXPECT_FALSE(transcript::parse("t.transcript", "@game g\n@what\n> a\n@reached NOWHERE_AT_ALL\n@clock x\n", report));
    // The parser goes on after an error: the unknown directive, the unknown state and the clock
    // that is no number make 3. The author of a transcript can then mend them all in one go.
    EXPECT_EQ(report.errors(), 3) << report.render();
}

TEST(TranscriptFormat, OutputLinesThatLookLikeMarkupAreEscaped) {
    // The list mixes lines that must be escaped with lines that look like it but need nothing,
    // such as one with '>' after a space or in the middle. Each must come back exactly as it was.
    for (const char* line : {"> not a command", ">", "@home", "# hash", "\\slash", "plain > text", "", " > spaced"}) {
        // Places the line where the game's output stands, in the reply to a command, since a mark
        // at the start of a line has its meaning there.
        const std::string text = "@game g\n> a\n" + transcript::escapeLine(line) + "\n";
        diagnostics::Report report;
        const auto parsed = transcript::parse("t", text, report);
        ASSERT_TRUE(parsed) << line;
        // Left unescaped, "> not a command" would become a second command.
        ASSERT_EQ(parsed->runs[0].commands.size(), 1u) << line;
        // Left unescaped, "# hash" would be dropped as a comment and the reply would have no line.
        // The empty line has to count as one line too.
        ASSERT_EQ(parsed->runs[0].commands[0].reply.lines.size(), 1u) << line;
        EXPECT_EQ(parsed->runs[0].commands[0].reply.lines[0].text, line);
    }
}

TEST(TranscriptFormat, CommandListsTakeRestartAndClock) {
    diagnostics::Report report;
    // Here a command stands without '>'. The empty line and the comment give no step, so the first
    // run has two.
    const auto runs =
        transcript::parseCommands("c", "@clock 4\nlook\n\n# a note\n@clock 9\ntake box\n@restart\nload\n", report);
    ASSERT_TRUE(runs) << report.render();
    ASSERT_EQ(runs->size(), 2u);
    // A clock before the first command is the run's own, which is why the first step below has
    // none.
    EXPECT_EQ((*runs)[0].clock, 4);
    ASSERT_EQ((*runs)[0].steps.size(), 2u);
    EXPECT_EQ((*runs)[0].steps[0].command, "look");
    EXPECT_EQ((*runs)[0].steps[0].clock, std::nullopt);
    EXPECT_EQ((*runs)[0].steps[1].command, "take box");
    EXPECT_EQ((*runs)[0].steps[1].clock, 9);  // set on the line before it
    // @restart is no step; it closes the first run and begins the second with `load`.
    ASSERT_EQ((*runs)[1].steps.size(), 1u);
    EXPECT_EQ((*runs)[1].steps[0].command, "load");

    // A report of its own, so that nothing from the first list can be taken for this one's
    // message.
    diagnostics::Report bad;
    // A list of commands has no replies yet, so a check has nothing to apply to and is refused,
    // not typed into the game as a command.
    EXPECT_FALSE(transcript::parseCommands("c", "look\n@contains x\n", bad));
    EXPECT_NE(bad.render().find("c:2:1: error: a command list holds commands, '@restart' and '@clock N', not "
                                "'@contains x'"),
              std::string::npos)
        << bad.render();
}

}  // namespace
