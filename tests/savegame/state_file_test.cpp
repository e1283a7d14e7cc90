// The state of play as bytes: what undo, save slots and autosave keep. A state
// read back is the state written; bytes of another game, another format or a
// damaged file are refused with a reason and never half read.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

// The demo a few commands in, waiting for the next one.
struct Paused {
    // The game goes on reading from and writing to this console after the constructor returns: a
    // test that plays on appends to its input and reads its output. It has to live as long as the
    // game is played.
    console::InMemory world;
    savegame::PlayState state;
    Paused() {
        world.input = "read note\nn\ntake lamp\ni\n";
        harness::startWaiting(world, harness::demoDatabase());
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(console::awaitingLine());
        // capture() takes no argument and reads the running game's globals, so it must come after
        // the four commands are played and before anything else moves the game.
        state = savegame::capture();
    }
};

TEST(StateFile, ReadsBackTheStateItWasWrittenFrom) {
    const Paused paused;
    const std::string bytes = savegame::encodeState(paused.state);
    EXPECT_EQ(bytes.substr(0, 10), "GLOAMSTATE");
    std::string problem;
    const auto read = savegame::decodeState(bytes, paused.state.loaded.identity, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_TRUE(*read == paused.state);
    // Encoding the state again compares every byte of the file, so a member that was read back
    // wrongly shows even if the comparison of states passed over it.
    EXPECT_EQ(savegame::encodeState(*read), bytes);
}

TEST(StateFile, KeepsTheReplyBesideTheStateAndReadsTheFilesOfFormatOne) {
    const Paused paused;
    const std::uint64_t identity = paused.state.loaded.identity;
    const std::string reply = "\nYou are in a narrow cleft.\nYou can see a brass lantern\n";
    const std::string bytes = savegame::encodeState(paused.state, reply);
    EXPECT_EQ(bytes[10], 2) << "the format";
    std::string problem;
    const auto read = savegame::decodeKeptState(bytes, identity, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_TRUE(read->state == paused.state);
    EXPECT_EQ(read->reply, reply);

    // Format 1, as release 0.3.0 wrote it: the same members, no reply.
    std::string formatOne = savegame::encodeState(paused.state);
    // With an empty reply the two formats differ in the format byte and in the reply's length, 4
    // bytes at the end. Changing the one and cutting the other turns a format 2 file into a format
    // 1 file.
    formatOne[10] = 1;
    formatOne.resize(formatOne.size() - 4);
    const auto old = savegame::decodeKeptState(formatOne, identity, problem);
    ASSERT_TRUE(old) << problem;
    EXPECT_TRUE(old->state == paused.state);
    EXPECT_EQ(old->reply, "");
    // In format 1 the file ends with the state's last member, so one byte more is refused and not
    // taken for the start of a reply.
    EXPECT_FALSE(savegame::decodeKeptState(formatOne + "x", identity, problem));
    EXPECT_EQ(problem, "the state file has bytes past its end");
}

TEST(StateFile, AReplyTooLongIsKeptByItsEndFromALinesStart) {
    // Lines of 100 bytes, the newline included, so that the cut can be checked by arithmetic: the
    // loop stops with a reply between 1001 and 1100 bytes over the limit.
    const std::string line = std::string(99, 'w') + "\n";
    std::string reply;
    while (reply.size() <= savegame::longestReply + 1000) reply += line;
    const std::string kept = savegame::keptReply(reply);
    EXPECT_LE(kept.size(), savegame::longestReply);
    // Moving the cut on to the next line's start gives up less than one line, at most 99 of the
    // bytes that would fit.
    EXPECT_GT(kept.size(), savegame::longestReply - line.size());
    EXPECT_TRUE(reply.ends_with(kept));
    EXPECT_TRUE(kept.starts_with(line)) << "from a line's start";
    EXPECT_EQ(savegame::keptReply("short"), "short");

    const Paused paused;
    std::string problem;
    // The whole reply is passed, not the shortened one: encodeState cuts it itself, so what it
    // writes stays within the length the reader accepts.
    const auto read =
        savegame::decodeKeptState(savegame::encodeState(paused.state, reply), paused.state.loaded.identity, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->reply, kept);
}

TEST(StateFile, AStateReadBackPlaysOnAsTheGameWouldHave) {
    Paused paused;
    const std::string bytes = savegame::encodeState(paused.state);
    paused.world.input += "s\nscore\n";
    // From here the run is to end when the two new commands are used up, not to stop and wait for
    // a further line.
    paused.world.waitForInput = false;
    paused.world.output.clear();
    interpreter::runStates();
    const std::string straight = paused.world.output;

    // Puts an empty state in place first. Without this, a member that restore() failed to set
    // could still hold what the first run left, and the outputs might agree by luck.
    savegame::restore({});
    std::string problem;
    savegame::restore(*savegame::decodeState(bytes, paused.state.loaded.identity, problem));
    paused.world.output.clear();
    // The first run has read its copy of these two commands, so the second needs its own.
    paused.world.input += "s\nscore\n";
    interpreter::runStates();
    EXPECT_EQ(paused.world.output, straight);
    // Two empty outputs would be equal as well; the score line shows that the commands were really
    // played.
    EXPECT_NE(straight.find("Your score is"), std::string::npos);
}

TEST(StateFile, RefusesWhatItCannotReadWholly) {
    const Paused paused;
    const std::string good = savegame::encodeState(paused.state);
    const std::uint64_t identity = paused.state.loaded.identity;
    std::string otherVersion = good;
    // Byte 10, right after the ten letters of the mark, is the format.
    otherVersion[10] = 9;
    std::string zeroVersion = good;
    zeroVersion[10] = 0;
    // The reply's length, the file's last 4 bytes when the reply is empty.
    std::string tooLong = good;
    // The length is stored lowest byte first: 01 00 01 00 is 1 + 65536 = 65537. As many bytes
    // follow, so the length is true and the limit is the one thing to object to. The literal's
    // size is given because it holds zero bytes, at which a plain conversion would stop.
    tooLong.replace(tooLong.size() - 4, 4, std::string("\x01\x00\x01\x00", 4));
    tooLong += std::string(65537, 'x');
    std::string damagedFlag = good;
    // The sum walks the layout: mark 10, format 1, identity 8, the image, 14 bytes more and the
    // state number's 4. It must change with any member added before the flag.
    damagedFlag[10 + 1 + 8 + database::imageSize + 14 + 4] = 7;  // quitFlag, after the state number
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t identity;
        std::string problem;
    } cases[] = {
        {"empty", "", identity, "not a saved state of play"},
        {"a save file", std::string(38, '\0'), identity, "not a saved state of play"},
        {"another game", good, identity + 1, "the state belongs to another game"},
        {"another format", otherVersion, identity, "the state was saved in format 9, which this version cannot read"},
        {"format 0", zeroVersion, identity, "the state was saved in format 0, which this version cannot read"},
        {"a reply too long", tooLong, identity, "the state file holds a reply too long"},
        {"cut inside the image", good.substr(0, 500), identity, "the state file is cut short"},
        {"cut at the last byte", good.substr(0, good.size() - 1), identity, "the state file is cut short"},
        {"bytes past its end", good + "x", identity, "the state file has bytes past its end"},
        {"a flag neither 0 nor 1", damagedFlag, identity, "the state file is damaged"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(savegame::decodeState(c.bytes, c.identity, problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
    // No prefix of a good state is taken for one.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string problem;
        // The loop stops short of the full size, which would be accepted. The view spares a copy
        // of the state for each length tried.
        ASSERT_FALSE(savegame::decodeState(std::string_view(good).substr(0, n), identity, problem)) << n;
    }
}

TEST(StateFile, TheIdentityIsTheGamesFile) {
    const std::string demo = harness::demoDatabase();
    std::string changed = demo;
    // One bit differs and the size stays the same, so the identity must come from the content. The
    // cast is needed because ^ works on int.
    changed[100] = static_cast<char>(changed[100] ^ 1);
    EXPECT_EQ(database::identityOf(demo), database::identityOf(demo));
    EXPECT_NE(database::identityOf(demo), database::identityOf(changed));
    console::InMemory world;
    ASSERT_TRUE(harness::load(world, demo));
    EXPECT_EQ(database::loaded.identity, database::identityOf(demo));
}

}  // namespace
