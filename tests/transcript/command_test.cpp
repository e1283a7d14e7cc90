// `gloam test` and `gloam record` on files: the report, the summary and the
// exit status, games named relative to the transcript, and recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gloam/commands.h"
#include "test_game.h"
#include "transcript/transcript.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TranscriptCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the test's folder and tests/ below it in one call. The game lies in the upper one,
        // so transcripts in tests/ name it ../glo1 and those beside it glo1.
        fs::create_directories(folder / "tests");
        put("glo1", transcript_test::gameBytes());
    }

    // Returns the path of the file written, in the form the tests pass to the commands and expect
    // back in the reports.
    std::string put(const std::string& name, const std::string& text) { return files.write(name, text); }
    std::string read(const std::string& name) { return files.read(name); }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // Calls the command's function in this process with string streams for its output. The two
    // streams are kept apart because a usage error must leave standard output empty.
    Result test(const gloam::Args& args) {
        std::ostringstream out, err;
        const int status = gloam::testCommand(args, out, err);
        return {status, out.str(), err.str()};
    }
    Result record(const gloam::Args& args) {
        std::ostringstream out, err;
        const int status = gloam::recordCommand(args, out, err);
        return {status, out.str(), err.str()};
    }

    const harness::Folder files;
    // A reference into files, so files must stay declared before it: members are initialised in
    // the order of their declaration.
    const fs::path& folder = files.path;
};

TEST_F(TranscriptCommand, ReportsEachFailureAndCountsPassesAndFailures) {
    // The game is named relative to the transcript's folder, not the current one.
    const std::string good = put("tests/good.transcript", "@game ../glo1\n> get box\nO.K.\n");
    const std::string bad = put("tests/bad.transcript", "@game ../glo1\n# take it\n> get box\nOkay.\n");
    const Result r = test({good, bad});
    EXPECT_EQ(r.status, 1);
    // The whole output is compared, which also shows that a transcript that passes gets no line of
    // its own.
    EXPECT_EQ(r.out, "FAIL " + bad + "\n" + bad +
                         ":3: '> get box': the reply differs (- expected, + actual; numbered by transcript line, then "
                         "reply line):\n"
                         "      4       - Okay.\n"
                         "            1 + O.K.\n"
                         "1 passed, 1 failed\n");
    // The same file given twice is run and counted twice.
    const Result passing = test({good, good});
    EXPECT_EQ(passing.status, 0);
    EXPECT_EQ(passing.out, "2 passed, 0 failed\n");
}

TEST_F(TranscriptCommand, TranscriptsThatCannotRunFailWithAClearMessage) {
    const std::string missing = put("missing.transcript", "@game nowhere.db\n> look\n");
    // The directive is misspelt on purpose, to get the suggestion in the message.
    const std::string unknown = put("unknown.transcript", "@game glo1\n> look\n@contans x\n");
    const std::string nameless = put("nameless.transcript", "> look\n");
    // A cut-off database is not compiled as a source.
    put("short.db", transcript_test::gameBytes().substr(0, 5000));
    const std::string cut = put("cut.transcript", "@game short.db\n> look\n");
    // All five go into one call: a transcript that cannot run counts as failed and does not keep
    // the next ones from running.
    const Result r = test({missing, unknown, nameless, (folder / "absent.transcript").string(), cut});
    EXPECT_EQ(r.status, 1);
    // Each text is looked for anywhere in the output, because the system's reason follows "cannot
    // open" and differs between platforms. The last one is made a std::string since the elements
    // of a braced list must have one type.
    for (const std::string& expected : {
             "FAIL " + cut + "\n" + (folder / "short.db").string() + ": error: '" + (folder / "short.db").string() +
                 "' is no game source (it holds zero bytes) and no database: it has 5,000 bytes, a database has "
                 "13,056\n",
             "FAIL " + missing + "\n" + (folder / "nowhere.db").string() + ": error: cannot open",
             "FAIL " + unknown + "\n" + unknown +
                 ":3:1: error: unknown directive '@contans' (did you mean '@contains'?)",
             "FAIL " + nameless + "\n" + nameless + ": error: the transcript names no game",
             "FAIL " + (folder / "absent.transcript").string() + "\n" + (folder / "absent.transcript").string() +
                 ": error: cannot open",
             std::string("0 passed, 5 failed\n"),
         }) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n---\n" << r.out;
    }
}

TEST_F(TranscriptCommand, TheClockOptionIsForTranscriptsWithoutOne) {
    // What `roll` prints depends on the clock, so the tests ask the harness for a time that gives
    // heads and for one that gives tails.
    const std::string heads = std::to_string(harness::clockFor(100, 10));
    const std::string tails = std::to_string(harness::clockFor(100, 90));
    const std::string open = put("open.transcript", "@game glo1\n> roll\nheads\n");
    const std::string fixed = put("fixed.transcript", "@game glo1\n@clock " + tails + "\n> roll\ntails\n");
    // The option's clock gives heads. The second transcript expects tails and passes just because
    // its own @clock goes before the option.
    EXPECT_EQ(test({open, fixed, "--clock", heads}).out, "2 passed, 0 failed\n");
    // Now the first transcript rolls tails where it expects heads, and fails. The option stands
    // before the files here and after them above; both orders are accepted.
    EXPECT_EQ(test({"--clock", tails, open, fixed}).status, 1);
}

TEST_F(TranscriptCommand, WrongCommandLinesAreUsageErrors) {
    struct Case {
        gloam::Args args;
        const char* err;
    };
    const Case cases[] = {
        {{}, "gloam test: no transcript given\n"},
        {{"a.transcript", "--clock"}, "gloam test: '--clock' needs a whole number of seconds from 0\n"},
        {{"a.transcript", "--clock", "noon"},
         "gloam test: '--clock' needs a whole number of seconds from 0, not 'noon'\n"},
        {{"--verbose", "a.transcript"}, "gloam test: unknown option '--verbose'\n"},
    };
    for (const Case& c : cases) {
        const Result r = test(c.args);
        // Status 2 is a wrong command line, apart from the 1 of a transcript that failed.
        EXPECT_EQ(r.status, 2);
        // Compared up to the length of the expected text, so that more, such as the usage, may
        // follow the message.
        EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err);
        EXPECT_EQ(r.out, "");
    }
    const Result help = test({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 looks at the start of the text and nowhere else, which makes it a test
    // for a prefix.
    EXPECT_EQ(help.out.rfind("usage: gloam test FILE... [--clock N]\n", 0), 0u);

    // A game without a list of commands is a usage error too.
    EXPECT_EQ(record({"glo1"}).status, 2);
    EXPECT_EQ(record({"glo1", "c", "-o"}).err.rfind("gloam record: '-o' needs a file name\nusage: gloam record", 0),
              0u);
}

TEST_F(TranscriptCommand, ARecordedTranscriptPassesUnchanged) {
    const std::string heads = std::to_string(harness::clockFor(100, 10));
    // The first run takes the box and saves; the second, after @restart, loads and lists what is
    // carried. The box can appear there just when the save file outlives the restart.
    const std::string commands =
        put("commands", "get box\n@clock " + heads + "\nroll\nsave\ny\n@restart\nload\ny\ninv\n");
    const std::string written = (folder / "tests" / "recorded.transcript").string();
    const Result r = record({(folder / "glo1").string(), commands, "-o", written});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read("tests/recorded.transcript");
    // The game was given by its full path, but the transcript names it relative to its own folder,
    // tests/, so that the two can be moved together. The clock is written down even though none
    // was asked for; that makes the replay independent of the option.
    EXPECT_EQ(text.rfind("# Written by 'gloam record': read the replies before keeping them.\n@game ../glo1\n@clock 0\n"
                         "PLEASE WAIT FOR THE SECOND PART TO LOAD\n",
                         0),
              0u)
        << text;
    // The directive changes its place: in the list of commands @clock stands before the command it
    // is for, in a transcript it stands in that command's reply.
    EXPECT_NE(text.find("> roll\n@clock " + heads + "\nheads\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> inv\nYou have \na test box\n"), std::string::npos) << text;  // restored from the save file
    // Whatever clock the test is given.
    EXPECT_EQ(test({written, "--clock", "99"}).out, "1 passed, 0 failed\n");

    // To standard output, the game named from the current folder.
    const Result shown = record({(folder / "glo1").string(), commands});
    EXPECT_EQ(shown.status, 0);
    // The path written here depends on the folder the tests are run from, so the directive alone
    // is checked.
    EXPECT_NE(shown.out.find("@game "), std::string::npos);
}

TEST_F(TranscriptCommand, RecordingSaysWhichCommandsTheGameNeverRead) {
    // The game ends at the answer `y`, which leaves `look` and `inv` unread: the 2 commands of the
    // message.
    const std::string commands = put("commands", "quit\ny\nlook\ninv\n");
    const Result r = record({(folder / "glo1").string(), commands, "-o", (folder / "t.transcript").string()});
    // Commands left over are told on standard error and are no failure; the transcript is still
    // written, and passes below.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "gloam record: the game ended before reading 'look'; 2 command(s) of run 1 were left out\n");
    EXPECT_EQ(read("t.transcript").find("> look"), std::string::npos);
    EXPECT_EQ(test({(folder / "t.transcript").string()}).status, 0);

    const Result missing = record({(folder / "nothing.db").string(), commands});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothing.db: error: cannot open"), std::string::npos) << missing.err;
}

// The first block of a document after the line that opens it.
std::string firstBlock(const std::string& document, const std::string& opening) {
    std::ifstream in(fs::path(SOURCE_DIR) / document, std::ios::binary);
    // The braces stand for the iterator at the end of the stream. Round brackets there could make
    // the whole line the declaration of a function.
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t start = text.find(opening);
    // A document that cannot be opened gives an empty text and ends here as well, so the caller
    // gets an empty block.
    if (start == std::string::npos) return {};
    const std::size_t body = start + opening.size();
    // The opening text includes its newline, so the body starts on the block's first line. For an
    // opening of 9 bytes found at 100 the body is at 109, and a closing fence at 150 gives 41
    // bytes.
    return text.substr(body, text.find("```", body) - body);
}

// A game source is compiled on the way: the example of docs/transcripts.md
// plays the game of docs/language.md, as it says.
TEST_F(TranscriptCommand, PlaysAGameSourceAsTheDocumentationShows) {
    // The name has to be the one that the example's @game line gives.
    put("lantern.gloam", firstBlock("docs/language.md", "```gloam\n"));
    // The opening searched for is a bare fence, which the end of a block with a language tag
    // matches too. The first block of docs/transcripts.md must therefore stay an untagged one.
    const std::string example = put("example.transcript", firstBlock("docs/transcripts.md", "```\n"));
    const Result r = test({example});
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");

    const std::string broken = put("broken.gloam", "location\n");
    const Result refused = test({put("broken.transcript", "@game broken.gloam\n> look\n")});
    EXPECT_EQ(refused.status, 1);
    // The error carries the path and line of the game source, not those of the transcript that
    // names it.
    EXPECT_NE(refused.out.find(broken + ":1:"), std::string::npos) << refused.out;
}

}  // namespace

namespace {

// Every transcript kept with the games runs in the test suite.
TEST(GameTranscripts, AllPass) {
    std::vector<std::string> files;
    const std::filesystem::path games = std::filesystem::path(SOURCE_DIR) / "games";
    std::error_code ec;
    // The error code keeps the iterator from throwing. Where the games folder does not exist the
    // loop ends at once and the test is skipped below.
    for (auto it = std::filesystem::recursive_directory_iterator(games, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".transcript") files.push_back(it->path().string());
    }
    if (files.empty()) GTEST_SKIP() << "no transcripts under " << games;
    // The order in which a folder lists its files is unspecified; sorting makes each run report in
    // the same order.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::ostringstream out;
        // An EXPECT, so that one failing transcript does not hide the others. The report is shown
        // with the failure.
        EXPECT_TRUE(transcript::testFile(file, transcript::defaultClock, transcript::loadForPlay, out)) << out.str();
    }
}

}  // namespace
