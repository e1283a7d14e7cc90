// The state snapshots kept inside the image: their byte layout, the low and
// high bytes of score and turns, what a restore puts back and leaves alone, and
// the start-up snapshot a run takes at 0x5CE0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

using database::Address;
using database::peek;
using database::poke;
using database::restartSnapshotAddress;
using database::tapeBufferAddress;

// Three objects with distinct places and attribute bytes, and flags 0 to 25
// each holding a value of its own.
builder::Game threeObjects() {
    // Flags 21 to 25 are set as well (121 to 125), so a copy running past flag 20 would leave a
    // value that the tests can tell from both the 0xEE filler and zero.
    builder::Game game = harness::smallGame();
    game.objects = {{0, 0x11, "a cup"}, {5, 0x22, "a coin"}, {database::NOWHERE, 0x33, "a ghost"}};
    for (int n = 0; n < 26; ++n) game.flags[n] = static_cast<std::uint8_t>(100 + n);
    return game;
}

// Loads the image without playing it, so that each test calls saveSnapshot and restoreSnapshot
// directly on state it has set itself. The world is a member because its output and files can then
// be checked after the calls.
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness::load(world, builder::build(threeObjects()).file()));
        // This address selects where a snapshot is written and read. With the start-up address the
        // save asks no tape question, so the tests need no input.
        interpreter::snapshotAddress = restartSnapshotAddress;
        interpreter::location = interpreter::score = interpreter::turns = 0;
    }
    static constexpr int objects = 3;
    static constexpr Address S = restartSnapshotAddress;
    // With three objects this is 0x5CE0 + 12 = 0x5CEC. From here the location is at offset 0,
    // score at 1 and 2, turns at 3 and 4, and flags 0 to 20 at 5 to 25.
    static constexpr Address state = S + 4 * objects;  // location, score, turns, flags
    console::InMemory world;
};

TEST_F(Snapshot, LayoutKeepsTheObjectStrideAndFollowsWithTheFixedState) {
    // Mark the snapshot's area and the byte after it, to see what is written.
    for (long a = S; a < S + 4 * objects + 27; ++a) poke(a, 0xEE);
    // Each value differs from the 0 given in SetUp. 300 and 1234 need both of their bytes: 300 is
    // 1 * 256 + 44 and 1234 is 4 * 256 + 210, so swapped or dropped bytes show up.
    interpreter::location = 7;
    interpreter::score = 300;
    interpreter::turns = 1234;
    savegame::saveSnapshot();

    const int expected[] = {
        0x00,       0x11,       0xEE, 0xEE,  // object 0: location, attributes, two bytes left alone
        0x05,       0x22,       0xEE, 0xEE,  // object 1
        0xFE,       0x33,       0xEE, 0xEE,  // object 2
        7,                                   // the player's location
        44,         1,                       // score 300
        1234 % 256, 1234 / 256,              // turns
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(peek(S + long(i)), expected[i]) << "offset " << i;
    for (int j = 0; j < 21; ++j) EXPECT_EQ(peek(state + 5 + j), 100 + j) << "flag " << j;
    // Offset 26 is 5 + 21, where flag 21 would land. Its live value is 121, so finding the filler
    // proves that the copy stopped in time.
    EXPECT_EQ(peek(state + 26), 0xEE) << "flag 21 is not part of the snapshot";
    EXPECT_EQ(world.output, "") << "the start-up snapshot offers no save file";
}

// Score and turns each keep 16 bits, so a value comes back modulo 65536 only if its high byte was
// rounded down. Division in C++ truncates toward zero instead: -300 gives remainder -44 (byte 212)
// and quotient -1 (byte 255), which read back as 255 * 256 + 212 = 65492. That is why -5 returns
// as 251 and not 65531.
TEST_F(Snapshot, ScoreAndTurnsAreLowAndHighBytes) {
    const struct {
        std::int32_t value;
        int low, high;
        std::int32_t restored;
    } cases[] = {
        {0, 0, 0, 0},
        {250, 250, 0, 250},
        {256, 0, 1, 256},
        {300, 44, 1, 300},
        {65535, 255, 255, 65535},
        {65536, 0, 0, 0},
        {65536 + 300, 44, 1, 300},
        {-5, 251, 0, 251},  // -5 % 256 is -5 and -5 / 256 is 0
        {-256, 0, 255, 65280},
        {-300, 212, 255, 65492},
    };
    for (const auto& c : cases) {
        interpreter::score = c.value;
        interpreter::turns = c.value;
        savegame::saveSnapshot();
        EXPECT_EQ(peek(state + 1), c.low) << "score " << c.value;
        EXPECT_EQ(peek(state + 2), c.high) << "score " << c.value;
        EXPECT_EQ(peek(state + 3), c.low) << "turns " << c.value;
        EXPECT_EQ(peek(state + 4), c.high) << "turns " << c.value;
        // 99999 is more than two bytes can hold, so no restore can produce it. If it is still
        // there, the restore did not write the variable.
        interpreter::score = interpreter::turns = 99999;
        savegame::restoreSnapshot();
        EXPECT_EQ(interpreter::score, c.restored) << "score " << c.value;
        EXPECT_EQ(interpreter::turns, c.restored) << "turns " << c.value;
    }
}

TEST_F(Snapshot, RestorePutsBackObjectsLocationAndFlagsZeroToTwenty) {
    interpreter::location = 3;
    interpreter::score = 12;
    interpreter::turns = 34;
    savegame::saveSnapshot();

    // Play changes everything, also what the snapshot leaves alone.
    const Address description = database::peekWord(database::objectDescriptionField(1));
    for (int k = 0; k < objects; ++k) {
        // The new locations 200 to 202 stay clear of 255, the end marker, which would otherwise
        // cut the table short.
        database::setObjectLocation(k, 200 + k);
        database::setObjectAttributes(k, 0xA0 + k);
    }
    // Changes just the low byte of object 1's description pointer. The snapshot leaves those two
    // bytes of each entry unfilled, so the restore has to skip them and the 0x99 must survive.
    database::poke(database::objectDescriptionField(1), 0x99);
    for (int j = 0; j < 30; ++j) database::setFlag(j, 1);
    interpreter::location = 9;
    interpreter::score = -40;
    interpreter::turns = 77;
    interpreter::verb = 20;
    interpreter::noun = 130;

    savegame::restoreSnapshot();
    const int places[] = {0, 5, database::NOWHERE};
    for (int k = 0; k < objects; ++k) {
        EXPECT_EQ(database::objectLocation(k), places[k]) << "object " << k;
        // The attribute bytes were built as 0x11, 0x22 and 0x33, hence the product: object 2 gives
        // 0x11 * 3 = 0x33.
        EXPECT_EQ(database::objectAttributes(k), 0x11 * (k + 1)) << "object " << k;
    }
    // Index 3 is the entry after the last object. Its marker must survive, since it is what ends
    // the table for later walks.
    EXPECT_EQ(database::objectLocation(objects), database::endMarker);
    EXPECT_EQ(database::peekWord(database::objectDescriptionField(1)), (description & 0xFF00) | 0x99)
        << "description pointers are not restored";
    EXPECT_EQ(interpreter::location, 3);
    EXPECT_EQ(interpreter::score, 12);
    EXPECT_EQ(interpreter::turns, 34);
    for (int j = 0; j < 21; ++j) EXPECT_EQ(database::flag(j), 100 + j) << "flag " << j;
    for (int j = 21; j < 30; ++j) EXPECT_EQ(database::flag(j), 1) << "flag " << j << " keeps its value";
    EXPECT_EQ(interpreter::verb, 20);
    EXPECT_EQ(interpreter::noun, 130);
    EXPECT_EQ(world.output, "");
}

TEST_F(Snapshot, ATableRunningOffTheImageEndsTheWalks) {
    // Four entries from 0x5DF0 lie inside the image and none holds 255: the
    // fifth, outside, ends the table for both walks.
    database::objectTable = 0x5DF0;
    for (int k = 0; k < 4; ++k) {
        database::setObjectLocation(k, 10 + k);
        database::setObjectAttributes(k, 20 + k);
    }
    // The snapshot can go to any address given here. Four entries take 16 bytes, so the location
    // belongs at 0x5010; had the walk taken a fifth entry, it would have moved to 0x5014.
    interpreter::snapshotAddress = 0x5000;
    interpreter::location = 42;
    savegame::saveSnapshot();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(peek(0x5000 + 4 * k), 10 + k);
        EXPECT_EQ(peek(0x5000 + 4 * k + 1), 20 + k);
    }
    EXPECT_EQ(peek(0x5000 + 16), 42);
    // Clears the live values so that the checks below can pass only through what the restore
    // writes.
    for (int k = 0; k < 4; ++k) database::setObjectLocation(k, 0);
    interpreter::location = 0;
    savegame::restoreSnapshot();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(database::objectLocation(k), 10 + k);
    EXPECT_EQ(interpreter::location, 42);
}

// ---- Snapshots taken in play ----------------------------------------------

TEST(StartUpSnapshot, HoldsTheDatabaseStateAndLocationScoreTurnsZero) {
    // The game changes objects, flags and score before its first command; the
    // start-up snapshot still holds what the file gives.
    builder::Game game = threeObjects();
    // With no conditions this entry runs before the first command is read. It moves the player to
    // location 1, brings object 2 there, turns object 0's attributes from 0x11 into 0xD1, sets
    // flag 4 to 255 and adds 50 points, so a snapshot taken too late would differ in every part
    // but the turns.
    game.statuses = {{builder::anyWord,
                      builder::anyWord,
                      {},
                      {database::SET_LOCATION, 1, database::PLACE, 2, database::ATTR_OR, 0, 0xC0, database::SET_FLAG, 4,
                       database::GAIN, 50, database::END_TURN}}};
    // Location 1 needs an entry of its own because the status entry above sends the player there.
    game.locations.push_back({"upstairs.", {}});
    harness::play(game, "look\nlook\n");
    const Address S = restartSnapshotAddress;
    // Pairs of location and attribute byte, one pair per object, which is why the checks index it
    // with 2 * k and 2 * k + 1.
    const int objects[] = {0, 0x11, 5, 0x22, 0xFE, 0x33};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(peek(S + 4 * k), objects[2 * k]) << "object " << k;
        EXPECT_EQ(peek(S + 4 * k + 1), objects[2 * k + 1]) << "object " << k;
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(peek(S + 12 + i), 0) << "location, score and turns";
    for (int j = 0; j < 21; ++j) EXPECT_EQ(peek(S + 12 + 5 + j), 100 + j) << "flag " << j;
    // Flag 21 starts at 121 in this game, so the zero shows that it was not copied.
    EXPECT_EQ(peek(S + 12 + 26), 0) << "nothing after flag 20";
    // The play itself did happen.
    EXPECT_EQ(database::objectLocation(2), 1);
    EXPECT_EQ(database::flag(4), 255);
}

// The objects take 4 * 65 = 260 bytes, up to 0x5DE3. The location, score and turns fill 0x5DE4 to
// 0x5DE8, and flags 0 to 20 run from 0x5DE9 to 0x5DFD. One more object would push flag 20 to
// 0x5E01, outside the image.
TEST(StartUpSnapshot, WithSixtyFiveObjectsItEndsAt0x5DFD) {
    builder::Game game = harness::smallGame();
    game.objects.assign(65, {database::NOWHERE, 0x5A, "a bead"});
    game.flags[19] = 0x66;
    game.flags[20] = 0x77;
    const auto world = harness::play(game, "");
    EXPECT_EQ(world.errors, "");
    EXPECT_EQ(peek(0x5CE0 + 4 * 64), database::NOWHERE);
    EXPECT_EQ(peek(0x5CE0 + 4 * 64 + 1), 0x5A);
    EXPECT_EQ(peek(0x5DFC), 0x66);
    EXPECT_EQ(peek(0x5DFD), 0x77);
    EXPECT_EQ(peek(0x5DFE), 0);
}

TEST(QuickSaveSnapshot, HoldsAScoreOf300As44And1) {
    builder::Game game = threeObjects();
    // Flag 30 makes the first entry run once: it requires the flag clear and then sets it. Later
    // turns fall to the second entry, so the score stays at 300 and the save question is asked a
    // single time.
    game.statuses = {
        {builder::anyWord,
         builder::anyWord,
         {database::FLAG_CLEAR, 30},
         {database::SET_FLAG, 30, database::GAIN, 200, database::GAIN, 100, database::QUICK_SAVE, database::END_TURN}},
        {builder::anyWord, builder::anyWord, {}, {database::END_TURN}}};
    const auto world = harness::play(game, "n\n");
    // The first question mark ends the save question, which takes the only input line, "n". The
    // second is the command prompt, where the input runs out and the game says BYE.
    const std::string end = "points!\nsave to tape??\nBYE\n";
    // substr throws when its start lies past the end, and the unsigned subtraction below would
    // wrap on a shorter output, so the length has to be asserted first.
    ASSERT_GE(world.output.size(), end.size());
    EXPECT_EQ(world.output.substr(world.output.size() - end.size()), end);
    EXPECT_EQ(peek(tapeBufferAddress + 12 + 1), 44);
    EXPECT_EQ(peek(tapeBufferAddress + 12 + 2), 1);
    // Answering "n" declines the file only; the snapshot in the tape buffer has been taken all the
    // same, as the two bytes above show.
    EXPECT_EQ(world.files.count("GSAVE"), 0u);
}

TEST(QuickSaveSnapshot, ANegativeScoreComesBackPositive) {
    builder::Game game = harness::smallGame();
    // Flag 30 lies beyond flag 20, so the quick load does not bring back its old value. It stays
    // set and keeps the first entry from running again on the next turn.
    game.statuses = {{builder::anyWord,
                      builder::anyWord,
                      {database::FLAG_CLEAR, 30},
                      {database::SET_FLAG, 30, database::LOSE, 5, database::SHOW_SCORE, database::QUICK_SAVE,
                       database::QUICK_LOAD, database::SHOW_SCORE, database::END_TURN}},
                     {builder::anyWord, builder::anyWord, {}, {database::END_TURN}}};
    // The first "n" answers the save question and the second the restore question, so both go
    // through the tape buffer alone.
    const auto world = harness::play(game, "n\nn\n");
    EXPECT_EQ(world.output, harness::smallOpening +
                                "\nYou've just lost 5 points!\n"
                                "Your score is -5 out of 250\nYou have taken 0 turns\n\n"
                                "save to tape?restore from tape?"
                                "Your score is 251 out of 250\nYou have taken 0 turns\n\n"
                                "?\nBYE\n");
    // This game has one object, so the fixed state starts at offset 4 and the score at 5. -5 is
    // stored as 251 and 0, which the second report shows as 251.
    EXPECT_EQ(peek(tapeBufferAddress + 4 + 1), 251);
    EXPECT_EQ(peek(tapeBufferAddress + 4 + 2), 0);
}

}  // namespace
