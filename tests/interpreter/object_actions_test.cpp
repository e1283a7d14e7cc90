// The object actions in play: taking, dropping, wearing and removing with their
// refusals and the flag 1 count, the silent movers, the attribute masks, the
// inventory listing and NOUN_OBJECT.
//
// Every game here has one verb, "act", whose response entry first puts the
// player in the yard (location 3) and then runs the list under test; a second
// entry for "act" prints "message 8", so its line shows whether the scan went on
// past the first entry. After play the image still holds what the run left, so
// a test compares it byte for byte with the database as built.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

using namespace database;
using builder::anyWord;

constexpr int here = 3;  // the player's location while the list runs
constexpr int act = 20;

// Objects: 0 a lamp, 1 a coat, 2 a rope, 3 a key; the nouns 128 to 131 name them.
builder::Game objectGame(const std::vector<int>& actions) {
    builder::Game game;
    game.objects = {{0, 0, "a lamp"}, {1, 0, "a coat"}, {2, 0, "a rope"}, {NOWHERE, 0, "a key"}};
    game.locations = {{"in a hall.", {}}, {"in a cellar.", {}}, {"in a loft.", {}}, {"in a yard.", {}}};
    game.words = {{act, "act"}, {128, "lamp"}, {129, "coat"}, {130, "rope"}, {131, "key"}};
    for (int n = 0; n < 30; ++n) game.messages.push_back("message " + std::to_string(n));
    std::vector<int> list = {SET_LOCATION, here};
    list.insert(list.end(), actions.begin(), actions.end());
    game.responses = {{act, anyWord, {}, list}, {act, anyWord, {}, {MESSAGE, 8}}};
    game.statuses = {{anyWord, anyWord, {}, {END_TURN}}};
    return game;
}

// What the player sees after the first prompt (the opening holds no "?").
std::string afterFirstPrompt(const std::string& output) { return output.substr(output.find('?') + 1); }

// The database's part of the image, as built or as play left it; the start-up
// snapshot from 0x5CE0 is left out.
constexpr std::size_t databasePart = database::restartSnapshotAddress - imageStart;

std::string imageAfterPlay() { return std::string(memoryImage.begin(), memoryImage.begin() + databasePart); }

// The built database with the changes an action is meant to make.
struct ExpectedImage {
    const builder::Image& image;
    std::string bytes = image.file().substr(0, databasePart);

    ExpectedImage& location(int n, int value) { return set(image.layout.objectTable + 4 * n, value); }
    ExpectedImage& attributes(int n, int value) { return set(image.layout.objectTable + 4 * n + 1, value); }
    ExpectedImage& flag(int n, int value) { return set(image.layout.flags + n, value); }
    ExpectedImage& set(long address, int value) {
        bytes.at(static_cast<std::size_t>(address - imageStart)) = static_cast<char>(value);
        return *this;
    }
};

// Equal images, or the first image address where they part.
::testing::AssertionResult sameImage(const std::string& expected, const std::string& actual) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual.at(i)) {
            std::ostringstream where;
            where << "image byte at 0x" << std::hex << imageStart + i << std::dec << " is "
                  << int(static_cast<unsigned char>(actual[i])) << ", expected "
                  << int(static_cast<unsigned char>(expected[i]));
            return ::testing::AssertionFailure() << where.str();
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- Refusals -----------------------------------------------------------------

struct Refusal {
    const char* what;
    int code;
    int where;     // object 0's location byte
    int carried;   // flag 1
    int capacity;  // flag 20
    const char* line;
};

const Refusal refusals[] = {
    {"REMOVE of an object lying here", REMOVE, here, 0, 5, "You are not wearing it!"},
    {"REMOVE of a carried object", REMOVE, CARRIED, 1, 5, "You are not wearing it!"},
    {"REMOVE of a worn object with full hands", REMOVE, WORN, 2, 2, "You can't, your hands are full"},
    {"GET of an object elsewhere", GET, 1, 0, 5, "it isn't here!"},
    {"GET of an object out of play", GET, NOWHERE, 0, 5, "it isn't here!"},
    {"GET of an object elsewhere with full hands", GET, 1, 2, 2, "it isn't here!"},
    {"GET with full hands", GET, here, 2, 2, "You can't - your hands are full"},
    {"GET with no capacity at all", GET, here, 0, 0, "You can't - your hands are full"},
    {"GET of a worn object with full hands", GET, WORN, 2, 2, "You can't - your hands are full"},
    {"GET of a carried object", GET, CARRIED, 1, 5, "You are already carrying it!"},
    {"GET of a worn object", GET, WORN, 0, 5, "You are already carrying it!"},
    {"DROP of an object lying here", DROP, here, 0, 5, "You don't have it!"},
    {"DROP of an object out of play", DROP, NOWHERE, 0, 5, "You don't have it!"},
    {"WEAR of a worn object", WEAR, WORN, 0, 5, "You are already wearing it!"},
    {"WEAR of an object lying here", WEAR, here, 0, 5, "You don't have it!"},
    {"WEAR of an object elsewhere", WEAR, 2, 0, 5, "You don't have it!"},
};

// A refusal prints its line, abandons the rest of the list and the scan (neither
// "message 7" nor the second entry's "message 8"), and changes no byte.
TEST(ObjectRefusals, PrintTheirLineAndChangeNothing) {
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        builder::Game game = objectGame({r.code, 0, MESSAGE, 7});
        game.objects[0].location = r.where;
        game.flags[1] = static_cast<std::uint8_t>(r.carried);
        game.flags[20] = static_cast<std::uint8_t>(r.capacity);
        const builder::Image image = builder::build(game);
        const auto world = harness::play(image.file(), "act\n");
        EXPECT_EQ(afterFirstPrompt(world.output), std::string(r.line) + "\n?\nBYE\n");
        EXPECT_TRUE(sameImage(ExpectedImage{image}.bytes, imageAfterPlay()));
    }
}

// ---- Taking, dropping, wearing, and the silent movers ----------------------------

struct Move {
    const char* what;
    int code;
    int where;     // object 0's location byte before
    int carried;   // flag 1 before
    int capacity;  // flag 20
    const char* reply;
    int whereAfter;
    int carriedAfter;
};

const Move moves[] = {
    {"GET of an object lying here", GET, here, 0, 5, "O.K.\n", CARRIED, 1},
    {"GET with flag 1 above flag 20 (full means equal)", GET, here, 3, 2, "O.K.\n", CARRIED, 4},
    {"GET with flag 1 at 255 wraps it to 0", GET, here, 255, 5, "O.K.\n", CARRIED, 0},
    {"REMOVE of a worn object", REMOVE, WORN, 0, 1, "O.K.\n", CARRIED, 1},
    {"REMOVE with flag 1 at 255 wraps it to 0", REMOVE, WORN, 255, 0, "O.K.\n", CARRIED, 0},
    {"REMOVE with flag 1 above flag 20 (full means equal)", REMOVE, WORN, 3, 2, "O.K.\n", CARRIED, 4},
    {"DROP of a carried object", DROP, CARRIED, 1, 5, "O.K.\n", here, 0},
    {"DROP of a carried object with flag 1 at 0 wraps it to 255", DROP, CARRIED, 0, 5, "O.K.\n", here, 255},
    {"DROP of a worn object leaves flag 1", DROP, WORN, 1, 5, "O.K.\n", here, 1},
    {"WEAR of a carried object is silent", WEAR, CARRIED, 1, 5, "", WORN, 0},
    {"WEAR with flag 1 at 0 wraps it to 255", WEAR, CARRIED, 0, 5, "", WORN, 255},
    {"PLACE of a carried object leaves flag 1", PLACE, CARRIED, 1, 5, "", here, 1},
    {"PLACE of an object out of play", PLACE, NOWHERE, 0, 5, "", here, 0},
    {"DESTROY of a carried object", DESTROY, CARRIED, 2, 5, "", NOWHERE, 1},
    {"DESTROY of a worn object lowers flag 1 too", DESTROY, WORN, 1, 5, "", NOWHERE, 0},
    {"DESTROY of a worn object with flag 1 at 0 wraps it", DESTROY, WORN, 0, 5, "", NOWHERE, 255},
    {"DESTROY of an object lying here leaves it", DESTROY, here, 1, 5, "", here, 1},
    {"DESTROY of an object elsewhere leaves it", DESTROY, 0, 1, 5, "", 0, 1},
    {"DESTROY of an object out of play changes nothing", DESTROY, NOWHERE, 1, 5, "", NOWHERE, 1},
    {"TO_NOWHERE of a carried object leaves flag 1", TO_NOWHERE, CARRIED, 1, 5, "", NOWHERE, 1},
    {"TO_NOWHERE of a worn object", TO_NOWHERE, WORN, 0, 5, "", NOWHERE, 0},
    {"TO_NOWHERE of an object elsewhere", TO_NOWHERE, 1, 0, 5, "", NOWHERE, 0},
};

// Each action takes one operand byte: the list goes on at once with "message 7",
// and the scan goes on to the second entry ("message 8"). Only object 0's
// location byte and flag 1 may change.
TEST(ObjectMoves, MoveTheObjectAndKeepFlagOneInStep) {
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        builder::Game game = objectGame({m.code, 0, MESSAGE, 7});
        game.objects[0].location = m.where;
        game.flags[1] = static_cast<std::uint8_t>(m.carried);
        game.flags[20] = static_cast<std::uint8_t>(m.capacity);
        const builder::Image image = builder::build(game);
        const auto world = harness::play(image.file(), "act\n");
        EXPECT_EQ(afterFirstPrompt(world.output), std::string(m.reply) + "message 7\nmessage 8\n?\nBYE\n");
        EXPECT_TRUE(
            sameImage(ExpectedImage{image}.location(0, m.whereAfter).flag(1, m.carriedAfter).bytes, imageAfterPlay()));
    }
}

// One object taken, worn and taken off again in one list: every action sees
// the location byte the one before it left, and only GET and REMOVE speak.
TEST(ObjectMoves, GetWearRemoveInOneList) {
    builder::Game game = objectGame({GET, 0, WEAR, 0, REMOVE, 0});
    game.objects[0].location = here;
    game.flags[20] = 1;
    const builder::Image image = builder::build(game);
    const auto world = harness::play(image.file(), "act\n");
    EXPECT_EQ(afterFirstPrompt(world.output), "O.K.\nO.K.\nmessage 8\n?\nBYE\n");
    EXPECT_TRUE(sameImage(ExpectedImage{image}.location(0, CARRIED).flag(1, 1).bytes, imageAfterPlay()));
}

// SWAP exchanges the location bytes of objects X and X + 1 only: attribute
// bytes and description pointers stay, flag 1 is not touched.
TEST(ObjectSwap, ExchangesOnlyTheLocationBytes) {
    builder::Game game = objectGame({SWAP, 1, INVENTORY});
    game.objects[1] = {CARRIED, 0x11, "a coat"};
    game.objects[2] = {here, 0x22, "a rope"};
    game.flags[1] = 1;
    const builder::Image image = builder::build(game);
    const auto world = harness::play(image.file(), "act\n");
    EXPECT_EQ(afterFirstPrompt(world.output), "You have \na rope\n?\nBYE\n");
    EXPECT_TRUE(sameImage(ExpectedImage{image}.location(1, here).location(2, CARRIED).bytes, imageAfterPlay()));
}

// ATTR_OR and ATTR_AND take two operand bytes: the third byte after the code is
// the next action code.
TEST(ObjectAttributes, MaskTheAttributeByte) {
    struct Case {
        int code, before, mask, after;
    };
    const Case cases[] = {
        {ATTR_OR, 0x0F, 0x30, 0x3F},  {ATTR_OR, 0x81, 0x00, 0x81},  {ATTR_OR, 0x00, 0xFF, 0xFF},
        {ATTR_AND, 0xF3, 0x3C, 0x30}, {ATTR_AND, 0xA5, 0xFF, 0xA5}, {ATTR_AND, 0xA5, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " on " + std::to_string(c.before) + " with mask " +
                     std::to_string(c.mask));
        builder::Game game = objectGame({c.code, 2, c.mask, MESSAGE, 7});
        game.objects[2].attributes = c.before;
        const builder::Image image = builder::build(game);
        const auto world = harness::play(image.file(), "act\n");
        EXPECT_EQ(afterFirstPrompt(world.output), "message 7\nmessage 8\n?\nBYE\n");
        EXPECT_TRUE(sameImage(ExpectedImage{image}.attributes(2, c.after).bytes, imageAfterPlay()));
    }
}

// ---- The inventory --------------------------------------------------------------

// Carried and worn objects in table order, each worn one followed by its note;
// objects lying anywhere or out of play are not listed. INVENTORY ends the
// list and the scan: neither "message 7" nor "message 8" follows.
TEST(Inventory, ListsCarriedAndWornObjectsInTableOrder) {
    builder::Game game = objectGame({INVENTORY, MESSAGE, 7});
    game.objects = {{WORN, 0, "a hat"},    {CARRIED, 0, "a lamp"},  {here, 0, "a stone"}, {WORN, 0, "a coat"},
                    {CARRIED, 0, "a map"}, {NOWHERE, 0, "a ghost"}, {CARRIED, 0, "a key"}};
    const auto world = harness::play(game, "act\n");
    EXPECT_EQ(afterFirstPrompt(world.output),
              "You have \n"
              "a hat\n"
              " -which you are wearing\n"
              "a lamp\n"
              "a coat\n"
              " -which you are wearing\n"
              "a map\n"
              "a key\n"
              "?\nBYE\n");
}

TEST(Inventory, NothingCarriedOrWorn) {
    const auto world = harness::play(objectGame({INVENTORY, MESSAGE, 7}), "act\n");
    EXPECT_EQ(afterFirstPrompt(world.output), "You have \nnothing at all\n?\nBYE\n");
}

// ---- The states named, as the line trace shows them -----------------------------

TEST(ObjectActionTrace, ShowsTheStatesNamed) {
    struct Case {
        const char* what;
        int code;
        int where;
        const char* trace;
    };
    const Case cases[] = {
        {"GET runs on from 3012 into 3015", GET, here, "[3020]\n[3012]\nO.K.\n[3900]\n[1910]\n"},
        {"REMOVE", REMOVE, WORN, "[3010]\n[3012]\nO.K.\n[3900]\n[1910]\n"},
        {"DROP", DROP, CARRIED, "[3030]\n[3015]\nO.K.\n[3900]\n[1910]\n"},
        {"WEAR", WEAR, CARRIED, "[3040]\n[3900]\n[1910]\n"},
        {"a refusal", GET, 1, "[3020]\nit isn't here!\n[1300]\n[1610]\n"},
        // 3261 is run on into for entry 0 and named for entries 1 to 3 and the end.
        {"INVENTORY", INVENTORY, CARRIED,
         "[3260]\nYou have \na lamp\n[3261]\n[3261]\n[3261]\n[3261]\n[3268]\n[1300]\n[1610]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builder::Game game = objectGame({c.code, 0});
        game.objects[0].location = c.where;
        game.flags[1] = c.where == CARRIED ? 1 : 0;
        game.flags[20] = 5;
        const auto world = harness::play(game, "act\n", {"trace"});
        EXPECT_NE(world.output.find(c.trace), std::string::npos) << world.output;
    }
}

// ---- NOUN_OBJECT ----------------------------------------------------------------

struct Change {
    enum What { location, attributes, flag } what;
    int n, value;
};

struct NounCase {
    const char* what;
    const char* typed;
    std::vector<int> actions;
    std::string seen;  // after the first prompt
    std::vector<Change> changes;
    int score;
};

const std::string scoreReport = "Your score is 0 out of 250\nYou have taken 1 turns\n\n";
const std::string listGoesOn = "message 7\nmessage 8\n?\nBYE\n";

// Objects as objectGame has them, but the lamp and the key are carried and the
// rope lies here; flag 1 = 2, flag 20 = 5.
const NounCase nounCases[] = {
    {"GET with the noun 130 takes object 2",
     "act rope\n",
     {NOUN_OBJECT, GET, MESSAGE, 7},
     "O.K.\n" + listGoesOn,
     {{Change::location, 2, CARRIED}, {Change::flag, 1, 3}},
     0},
    {"GET looks at the noun's object, not at the object the inner code names",
     "act coat\n",
     {NOUN_OBJECT, GET, MESSAGE, 7},
     "it isn't here!\n?\nBYE\n",
     {},
     0},
    {"DROP with the noun 128 drops object 0",
     "act lamp\n",
     {NOUN_OBJECT, DROP, MESSAGE, 7},
     "O.K.\n" + listGoesOn,
     {{Change::location, 0, here}, {Change::flag, 1, 1}},
     0},
    {"WEAR of the lamp",
     "act lamp\n",
     {NOUN_OBJECT, WEAR, MESSAGE, 7},
     listGoesOn,
     {{Change::location, 0, WORN}, {Change::flag, 1, 1}},
     0},
    {"TO_NOWHERE of the coat",
     "act coat\n",
     {NOUN_OBJECT, TO_NOWHERE, MESSAGE, 7},
     listGoesOn,
     {{Change::location, 1, NOWHERE}},
     0},
    {"ATTR_OR reads its mask from the byte after the inner code",
     "act key\n",
     {NOUN_OBJECT, ATTR_OR, 0x40, MESSAGE, 7},
     listGoesOn,
     {{Change::attributes, 3, 0x40}},
     0},
    {"LET_FLAG: the flag is the noun's number XOR 128",
     "act rope\n",
     {NOUN_OBJECT, LET_FLAG, 77, MESSAGE, 7},
     listGoesOn,
     {{Change::flag, 2, 77}},
     0},
    {"a 1-byte inner code runs twice: SAY_OK",
     "act lamp\n",
     {NOUN_OBJECT, SAY_OK, MESSAGE, 7},
     "O.K.\nO.K.\n" + listGoesOn,
     {},
     0},
    {"a 1-byte inner code runs twice: SHOW_SCORE",
     "act\n",
     {NOUN_OBJECT, SHOW_SCORE, MESSAGE, 7},
     scoreReport + scoreReport + listGoesOn,
     {},
     0},
    {"a 1-byte inner code runs twice: ASK_QUIT answered no twice",
     "act rope\nn\nn\n",
     {NOUN_OBJECT, ASK_QUIT, MESSAGE, 7},
     "Are you sure you want to quit now?Are you sure you want to quit now?" + listGoesOn,
     {},
     0},
    {"ASK_QUIT answered yes the first time ends the game",
     "act rope\ny\n",
     {NOUN_OBJECT, ASK_QUIT, MESSAGE, 7},
     "Are you sure you want to quit now?BYE\n",
     {},
     0},
    {"with no noun X is -129: GAIN",
     "act\n",
     {NOUN_OBJECT, GAIN, MESSAGE, 7},
     "\nYou've just gained -129 points!\n" + listGoesOn,
     {},
     -129},
    {"with no noun X is -129: LOSE",
     "act\n",
     {NOUN_OBJECT, LOSE, MESSAGE, 7},
     "\nYou've just lost -129 points!\n" + listGoesOn,
     {},
     129},
    // C2 keeps the location byte 1910 read for the operand 3, that of the
    // carried key, so DROP goes ahead; object -129 lies below the image (the
    // object table is the first table), so only flag 1 changes.
    {"with no noun C2 is not refreshed: DROP",
     "act\n",
     {NOUN_OBJECT, DROP, MESSAGE, 7},
     "O.K.\n" + listGoesOn,
     {{Change::flag, 1, 1}},
     0},
};

TEST(NounObject, RunsTheInnerActionOnTheNounsObject) {
    for (const NounCase& c : nounCases) {
        SCOPED_TRACE(c.what);
        builder::Game game = objectGame(c.actions);
        game.objects[0].location = CARRIED;
        game.objects[2].location = here;
        game.objects[3].location = CARRIED;
        game.flags[1] = 2;
        game.flags[20] = 5;
        const builder::Image image = builder::build(game);
        const auto world = harness::play(image.file(), c.typed);
        EXPECT_EQ(afterFirstPrompt(world.output), c.seen);
        ExpectedImage expected{image};
        for (const Change& change : c.changes) {
            if (change.what == Change::location) expected.location(change.n, change.value);
            if (change.what == Change::attributes) expected.attributes(change.n, change.value);
            if (change.what == Change::flag) expected.flag(change.n, change.value);
        }
        EXPECT_TRUE(sameImage(expected.bytes, imageAfterPlay()));
        EXPECT_EQ(interpreter::score, c.score);
    }
}

// With no noun, SET_LOCATION through NOUN_OBJECT makes the location -129,
// which the quick-save snapshot and the save file keep as its low 8 bits, 127.
TEST(NounObject, NoNounSetsTheLocationToMinus129) {
    const builder::Image image = builder::build(objectGame({NOUN_OBJECT, SET_LOCATION, QUICK_SAVE, END_TURN}));
    const auto world = harness::play(image.file(), "act\ny\n");
    EXPECT_EQ(afterFirstPrompt(world.output), "save to tape??\nBYE\n");
    EXPECT_EQ(interpreter::location, -129);
    const int objects = 4;
    EXPECT_EQ(peek(database::tapeBufferAddress + 4 * objects), 127);
    ASSERT_EQ(world.files.count("GSAVE"), 1U);
    const std::string& file = world.files.at("GSAVE");
    ASSERT_EQ(file.size(), 4U * objects + 26);
    EXPECT_EQ(static_cast<unsigned char>(file[4 * objects]), 127);
}

}  // namespace
