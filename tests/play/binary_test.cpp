// `gloam play` as a program, against gloamdeep: with its input from a file,
// both write the same bytes for every demo transcript's commands, the clock
// held at the same second (gloamdeep's through the benchmarks' clock shim).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "harness.h"
#include "transcript/transcript.h"

namespace {

namespace fs = std::filesystem;

using harness::readWhole;

// Runs a shell script in the folder; its exit status.
int shellIn(const harness::Folder& folder, const std::string& script) {
    // The result is the exit status of sh, which is that of the script's last command. A script
    // ending in "echo $? > rc" therefore gives 0 even when the program before it failed, so its
    // callers read the program's own status from rc.
    return harness::run({.arguments = {"sh", "-c", script}, .folder = folder.path}).status;
}

// Each run of a transcript is played twice, plain and traced, and each time by both programs in
// folders of their own. Output, errors and the saved game must all agree byte for byte.
TEST(PlayBinary, WritesGloamdeepsBytesForEveryDemoTranscript) {
    const fs::path transcripts = fs::path(SOURCE_DIR) / "games/gloamdeep/transcripts";
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(transcripts)) {
        diagnostics::Report report;
        const auto parsed = transcript::parse(entry.path().string(), readWhole(entry.path()), report);
        // A transcript that does not parse ends the whole test here, since parsed is dereferenced
        // just below.
        ASSERT_TRUE(parsed) << report.render();
        for (const transcript::Run& r : parsed->runs) {
            std::string input;
            for (const transcript::Command& c : r.commands) input += c.text + "\n";
            for (const bool traced : {false, true}) {
                const std::string trace = traced ? " trace" : "";
                // Declared inside the loop, so that a GSAVE left by one program or by an earlier
                // pass is not found by the next.
                const harness::Folder a, b;
                for (const harness::Folder* f : {&a, &b}) {
                    // Neither command line names a game, so both programs have to find glo1 in
                    // their working folder.
                    f->write("glo1", readWhole(DEMO_DATABASE));
                    f->write("in", input);
                }
                const std::string clock = "1000";
                // Under AddressSanitizer the preloaded shim comes before its
                // runtime, which it would otherwise refuse.
                harness::Command deep{.arguments = {GLOAMDEEP_BINARY},
                                      .folder = a.path,
                                      .inputFile = a.path / "in",
                                      .environment = {{"ASAN_OPTIONS", "verify_asan_link_order=0"},
                                                      {"GLOAMDEEP_CLOCK_FIXED", clock},
                                                      {"LD_PRELOAD", CLOCK_SHIM}}};
                harness::Command player{.arguments = {GLOAM_BINARY, "play", "--clock", clock},
                                        .folder = b.path,
                                        .inputFile = b.path / "in"};
                // The two programs spell the switch differently: gloamdeep takes a bare word, the
                // player an option.
                if (traced) {
                    deep.arguments.push_back("trace");
                    player.arguments.push_back("--trace");
                }
                const harness::Ran expected = harness::run(deep);
                // Both statuses are checked before the bytes, as two programs that failed alike
                // could otherwise pass for equal.
                ASSERT_EQ(expected.status, 0);
                const harness::Ran played = harness::run(player);
                ASSERT_EQ(played.status, 0);
                EXPECT_EQ(played.out, expected.out) << entry.path().filename() << trace;
                EXPECT_EQ(played.err, expected.err) << entry.path().filename() << trace;
                // The saved games are compared as well, because a difference in state need not
                // show in what was printed.
                EXPECT_EQ(b.read("GSAVE"), a.read("GSAVE")) << entry.path().filename() << trace;
                ++compared;
            }
        }
    }
    // Without this, a folder with no transcripts would pass with nothing compared. Each run counts
    // twice, plain and traced, so 20 takes at least ten runs.
    EXPECT_GE(compared, 20);
}

TEST(PlayBinary, AStateFolderThatCannotBeMadeIsToldOnceAndTheGamePlays) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    // XDG_STATE_HOME will name this regular file, and no folder can be made beneath a file.
    folder.write("state", "a file where the state folder must go");
    const harness::Ran ran = harness::run({.arguments = {GLOAM_BINARY, "play", "--meta", "--clock", "0"},
                                           .folder = folder.path,
                                           .input = "look\n/save one\n\n",
                                           .environment = {{"XDG_STATE_HOME", (folder.path / "state").string()}}});
    ASSERT_EQ(ran.status, 0);
    // One newline means one line of complaint for the whole session. The failing /save is answered
    // on the output instead, as the check for the bracketed message shows.
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
    EXPECT_NE(ran.err.find("gloam play: cannot keep games in "), std::string::npos) << ran.err;
    EXPECT_NE(ran.out.find("[Games cannot be kept: there is no state folder"), std::string::npos);
    EXPECT_TRUE(ran.out.ends_with("BYE\n"));
}

TEST(PlayBinary, APlayersCommandLongerThanALineIsSaidToBeTooLong) {
    // A 10,000-byte slot name is no slot name cut at the line's length.
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    // "/save " takes 6 bytes, so 4090 makes a line of exactly 4096, the longest allowed, and 10000
    // makes one of 10006.
    for (const std::size_t length : {std::size_t{4090}, std::size_t{10000}}) {
        const harness::Ran ran = harness::run({.arguments = {GLOAM_BINARY, "play", "--meta", "--clock", "0"},
                                               .folder = folder.path,
                                               .input = "/save " + std::string(length, 'x') + "\n",
                                               .environment = {{"XDG_STATE_HOME", (folder.path / "state").string()}}});
        ASSERT_EQ(ran.status, 0);
        const bool tooLong =
            ran.out.find("[The line was too long: a player's command has at most 4096 bytes.]\n") != std::string::npos;
        // The name's length stands in for the line's here. That holds for 4090 and 10000, but a
        // name of 4091 to 4096 bytes would make a line over the limit while this still expected it
        // to fit.
        EXPECT_EQ(tooLong, length > 4096) << length << ":\n" << ran.out;
        // Exactly one of the two messages is expected for each length: a line that fits is read
        // whole and answered with this one.
        EXPECT_EQ(ran.out.find("this one has") != std::string::npos, length <= 4096) << length;
    }
}

TEST(PlayBinary, AReplayedRecordReproducesTheSessionAndAnotherGamesIsRefused) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    const std::vector<std::pair<std::string, std::string>> state = {
        {"XDG_STATE_HOME", (folder.path / "state").string()}};
    // Recording starts only after a first line has been played, and an undo and commands after it
    // follow. No clock is given to this run or to the replay.
    const harness::Ran recorded = harness::run({.arguments = {GLOAM_BINARY, "play", "--meta"},
                                                .folder = folder.path,
                                                .input = "n\n/record r.txt\nxyzzy\n/undo\n//e\nxyzzy\n",
                                                .environment = state});
    ASSERT_EQ(recorded.status, 0);
    ASSERT_TRUE(folder.read("r.txt").starts_with("# gloam play record: game ")) << folder.read("r.txt");
    // With /dev/null as input, whatever is played has to come from the record, including what was
    // entered before /record.
    const harness::Ran replayed = harness::run({.arguments = {GLOAM_BINARY, "play", "--replay", "r.txt"},
                                                .folder = folder.path,
                                                .inputFile = "/dev/null",
                                                .environment = state});
    EXPECT_EQ(replayed.status, 0);
    EXPECT_EQ(replayed.out, recorded.out) << "the player's commands are on for a record";

    std::string other = folder.read("r.txt");
    // Adding 5 steps over "game " to the 16 characters after it. The header was asserted above, so
    // find succeeds; had it returned npos, adding 5 would wrap round to offset 4 and overwrite the
    // wrong bytes.
    other.replace(other.find("game ") + 5, 16, "0123456789abcdef");
    folder.write("other.txt", other);
    const harness::Ran refused = harness::run({.arguments = {GLOAM_BINARY, "play", "--replay", "other.txt"},
                                               .folder = folder.path,
                                               .inputFile = "/dev/null",
                                               .environment = state});
    EXPECT_EQ(refused.status, 1);
    // Empty output shows that the record is refused before the game prints anything.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "gloam play: other.txt is a record of another game (0123456789abcdef)\n");
}

TEST(PlayBinary, ASlotPastTheFileSizeLimitFailsAndThePlayGoesOn) {
    // The limit's signal would end the program; ignored, the write fails.
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    folder.write("in", "n\n/save s\nlook\n");
    // POSIX counts ulimit -f in blocks of 512 bytes, so 8 allows 4096 bytes a file. The limit is
    // set in the shell itself and so binds out and err too: the session has to stay short.
    ASSERT_EQ(shellIn(folder, "ulimit -f 8; XDG_STATE_HOME=\"$PWD/state\" '" GLOAM_BINARY
                              "' play --meta < in > out 2> err; echo $? > rc"),
              0);
    // A program ended by a signal would leave a status above 128 here.
    EXPECT_EQ(folder.read("rc"), "0\n");
    const std::string out = folder.read("out");
    EXPECT_NE(out.find("[Could not save 's': "), std::string::npos) << out;
    EXPECT_NE(out.find("any earlier save of that name is kept.]"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("BYE\n")) << "the game went on to its end:\n" << out;
}

TEST(PlayBinary, AFifoOrADeviceAsGlo1IsRefusedAsGloamdeepRefusesIt) {
    // Opening a FIFO that has no writer blocks, and /dev/zero never ends, so a plain open and read
    // would hang. The last case reaches the FIFO through a link.
    for (const std::string make : {"mkfifo glo1", "ln -s /dev/zero glo1", "mkfifo f && ln -s f glo1"}) {
        const harness::Folder folder;
        ASSERT_EQ(shellIn(folder, make), 0);
        ASSERT_EQ(
            shellIn(folder, "timeout 10 '" GLOAMDEEP_BINARY "' < /dev/null > expected 2> expectedErr; echo $? > rc"),
            0);
        // timeout exits with 124 when the time runs out. gloamdeep is checked first, since its
        // output is the measure for the player's.
        ASSERT_NE(folder.read("rc"), "124\n") << make << ": gloamdeep itself waits";
        EXPECT_EQ(shellIn(folder, "timeout 10 '" GLOAM_BINARY "' play < /dev/null > out 2> err; echo $? > rc"), 0);
        EXPECT_EQ(folder.read("rc"), "1\n") << make << ": a game that does not load, not a wait";
        EXPECT_EQ(folder.read("out"), folder.read("expected")) << make;
        EXPECT_EQ(folder.read("err"), folder.read("expectedErr")) << make;
    }
}

TEST(PlayBinary, TellsAMissingGameAndAGameThatDoesNotLoad) {
    const harness::Folder folder;
    // The folder is left empty, so the default game is missing; the loading line is still printed
    // before the error.
    const harness::Ran missing =
        harness::run({.arguments = {GLOAM_BINARY, "play"}, .folder = folder.path, .inputFile = "/dev/null"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, harness::loadingLine);
    EXPECT_EQ(missing.err, "error: unable to open input file: GLO1 !\n");
    const harness::Ran unloaded = harness::run(
        {.arguments = {GLOAM_BINARY, "play", "missing.gloam"}, .folder = folder.path, .inputFile = "/dev/null"});
    EXPECT_EQ(unloaded.status, 1);
    EXPECT_NE(unloaded.err.find("missing.gloam"), std::string::npos) << unloaded.err;
}

}  // namespace
