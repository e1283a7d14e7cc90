// Databases that break the format's rules, each with its exact outcome: more
// than 65 objects (the start-up snapshot runs off the top of the image, and
// what lies there is lost), a byte 255 inside an object, lists and tables
// without their end markers, tables and lists placed outside the image, and
// NOUN_OBJECT with a noun below 128.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/builder.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"

namespace {

using namespace builder;
using namespace database;

const std::string& loading = harness::loadingLine;
const std::string welcome = "WELCOME TO GLOAMDEEP\n\nmessage 14\n\n";
const std::string room = "You are in a test room.\n";
const std::string& opening = harness::smallOpening;
const std::string stuckError = "error: the game ran 10000000 steps without asking for input\n";

enum Words { north = 0, look = 10, die = 20, save = 21, act = 22 };

// A built game whose bytes the test then changes: new tables and texts go
// into the free space after everything the builder placed.
struct RawImage {
    Image image;
    Address cursor;

    explicit RawImage(const Game& game) : image(build(game)), cursor(image.layout.end) {}

    Address put(const std::vector<int>& bytes) {
        const Address at = cursor;
        for (const int b : bytes) image.at(cursor++) = static_cast<std::uint8_t>(b);
        return at;
    }
    Address putText(const std::string& text) {
        std::vector<int> bytes(text.begin(), text.end());
        bytes.push_back(13);
        return put(bytes);
    }
    // Header slot 0 objects, 1 locations, 2 flags, 3 responses, 4 statuses,
    // 5 vocabulary, 6 messages.
    void pointHeader(int slot, Address to) { image.setWord(static_cast<Address>(imageStart + 4 * slot), to); }
    std::string file() const { return image.file(); }
};

Game gameWithWords() {
    Game game = harness::smallGame();
    game.words = {{north, "n"}, {look, "look"}, {die, "die"}, {save, "save"},
                  {act, "act"}, {127, "last"},  {130, "box"}};
    game.responses = {{die, anyWord, {}, {DIE}}, {save, anyWord, {}, {QUICK_SAVE, END_TURN}}};
    return game;
}

// The output with every run of more than two equal lines written once, as
// "(N times) LINE", so that a long run reads, and fails, in a few lines.
std::string runsOfLines(const std::string& output) {
    std::string result;
    std::string last;
    std::size_t times = 0;
    const auto flush = [&] {
        if (times > 2) {
            result.append("(").append(std::to_string(times)).append(" times) ").append(last);
        } else {
            for (std::size_t k = 0; k < times; ++k) result += last;
        }
    };
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? output.size() : end + 1;
        if (line == last) {
            ++times;
            continue;
        }
        flush();
        last = line;
        times = 1;
    }
    flush();
    return result;
}

std::string after(const std::string& output, const std::string& mark) {
    const auto at = output.find(mark);
    return at == std::string::npos ? "(no '" + mark + "' in:)\n" + output : output.substr(at + mark.size());
}

// ---- More than 65 objects -----------------------------------------------------

// The start-up snapshot at 0x5CE0 ends at 0x5CE0 + 4 x N + 25, past 0x5DFE for
// N > 65. Its bytes beyond the image are never written and read back as 0, so
// "another go" restores them as 0: with 66 objects flags 18 to 20 (the
// carrying capacity among them), with 80 objects also every object from 72 on
// (which then lie at location 0 and show in the room) and all flags.
TEST(TooManyObjects, AnotherGoRestoresWhatRanOffTheImageAsZero) {
    struct Case {
        int objects;
        std::string listedAfterRestart;
        std::vector<int> flagsAfterRestart;  // flags 17 to 20
    };
    std::string pebbles72to79 = "You can see pebble 72\n";
    for (int k = 73; k < 80; ++k) pebbles72to79 += "pebble " + std::to_string(k) + "\n";
    const Case cases[] = {
        {65, "", {7, 8, 9, 5}},
        {66, "", {7, 0, 0, 0}},
        {80, pebbles72to79, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.objects) + " objects");
        Game game = gameWithWords();
        game.flags[17] = 7;
        game.flags[18] = 8;
        game.flags[19] = 9;
        game.flags[20] = 5;
        RawImage raw(game);
        std::vector<Address> texts;
        for (int k = 0; k < c.objects; ++k) texts.push_back(raw.putText("pebble " + std::to_string(k)));
        std::vector<int> table;
        for (int k = 0; k < c.objects; ++k) table.insert(table.end(), {1, 0, texts[k] & 0xFF, texts[k] >> 8});
        table.push_back(255);
        raw.pointHeader(0, raw.put(table));
        ASSERT_LT(raw.cursor, 0x58E0);

        const auto world = harness::play(raw.file(), "die\ny\n");
        EXPECT_EQ(after(world.output, "another go?"), welcome + room + c.listedAfterRestart + "?\nBYE\n");
        EXPECT_EQ(world.errors, "");
        for (int j = 17; j <= 20; ++j) EXPECT_EQ(flag(j), c.flagsAfterRestart[j - 17]) << "flag " << j;
        EXPECT_EQ(objectLocation(c.objects - 1), c.objects == 80 ? 0 : 1);
        if (c.objects == 80) {
            EXPECT_EQ(objectLocation(71), 1);  // the last one whose bytes fit
        }
    }
}

// ---- A byte 255 inside an object ----------------------------------------------

// Three objects lying here: a key, then the object under test, then a coin.
TEST(ByteOf255InAnObject, TheLocationByteEndsTheTableAndThePointerBytesAreSavedWhole) {
    // Stand-ins for the two bytes of a text's address in the middle object.
    constexpr int stoneLow = -1, stoneHigh = -2, shardLow = -3, shardHigh = -4;
    struct Case {
        const char* what;
        std::vector<int> middle;  // the middle object's four bytes
        std::string listed;       // "You can see ..." at the start
        int savedObjects;         // in GSAVE
    };
    const Case cases[] = {
        {"location byte 255: the table ends at the key", {255, 0, stoneLow, stoneHigh}, "You can see a key\n", 1},
        {"attribute 255", {0, 255, stoneLow, stoneHigh}, "You can see a key\na stone\na coin\n", 3},
        {"pointer low byte 255: an ordinary text",
         {0, 0, shardLow, shardHigh},
         "You can see a key\na shard\na coin\n",
         3},
        {"pointer high byte 255: a text outside the image, an empty line",
         {0, 0, 0x20, 0xFF},
         "You can see a key\n\na coin\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawImage raw(gameWithWords());
        const Address key = raw.putText("a key");
        const Address coin = raw.putText("a coin");
        const Address stone = raw.putText("a stone");
        raw.cursor = static_cast<Address>(raw.cursor | 0xFF);
        const Address shard = raw.putText("a shard");
        ASSERT_EQ(shard & 0xFF, 0xFF);
        std::vector<int> table = {0, 0, key & 0xFF, key >> 8};
        for (const int b : c.middle) {
            table.push_back(b == stoneLow    ? stone & 0xFF
                            : b == stoneHigh ? stone >> 8
                            : b == shardLow  ? shard & 0xFF
                            : b == shardHigh ? shard >> 8
                                             : b);
        }
        table.insert(table.end(), {0, 0, coin & 0xFF, coin >> 8, 255});
        const Address at = raw.put(table);
        raw.pointHeader(0, at);

        auto world = harness::play(raw.file(), "save\ny\n");
        EXPECT_EQ(after(world.output, loading + welcome + room), c.listed + "?save to tape??\nBYE\n");
        ASSERT_EQ(world.files.count("GSAVE"), 1U);
        const std::string saved = world.files.at("GSAVE");
        ASSERT_EQ(saved.size(), 4U * c.savedObjects + 26);
        EXPECT_EQ(saved.substr(0, 4 * c.savedObjects), raw.file().substr(at - imageStart, 4 * c.savedObjects));
        EXPECT_EQ(saved.substr(4 * c.savedObjects, 5), std::string("\0\0\0\1\0", 5));  // location, score, 1 turn
    }
}

// ---- Lists and tables without their end markers --------------------------------

// An action list of SAY_OK codes up to the end of the file's range has no
// 255: it reads on into the start-up snapshot at 0x5CE0, whose first byte
// (object 0 lies at location 0) is STOP.
TEST(NoEndMarker, AnActionListReadsOnIntoTheStartUpSnapshot) {
    Game game = gameWithWords();
    game.statuses = {{anyWord, anyWord, {FLAG_CLEAR, 30}, {}}, {anyWord, anyWord, {}, {END_TURN}}};
    RawImage raw(game);
    const Address list = 0x5CD4;
    raw.cursor = list;
    raw.put({SET_FLAG, 30, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13});  // ten SAY_OK up to 0x5CDF
    raw.image.setWord(static_cast<Address>(raw.image.layout.statusTable + 4), list);
    std::string okTimesTen;
    for (int k = 0; k < 10; ++k) okTimesTen += "O.K.\n";
    const auto world = harness::play(raw.file(), "");
    EXPECT_EQ(world.output, opening + okTimesTen + "?\nBYE\n");
}

// A response table whose entries (verb 1, noun 1) run up to the end of the
// file's range matches nothing and ends where the start-up snapshot gives two
// zero bytes: the command gets the reply for no match.
TEST(NoEndMarker, AResponseTableEndsAtTheFirstZeroEntryAboveTheFile) {
    RawImage raw(gameWithWords());
    const Address table = 0x5CE0 - 6 * 100;
    raw.cursor = table;
    raw.put(std::vector<int>(600, 1));
    raw.pointHeader(3, table);
    const auto world = harness::play(raw.file(), "look\n");
    EXPECT_EQ(world.output, opening + "?You can't \n?\nBYE\n");
    EXPECT_EQ(world.errors, "");
}

// ---- Tables and lists outside the image ------------------------------------------

TEST(OutsideTheImage, RuleTablesAndListsThereReadAsZeros) {
    struct Case {
        const char* what;
        int slot;              // header slot moved, or -1
        bool responseActions;  // the response entry's action list moved instead
        bool exits;            // location 0's exits moved instead
        std::string typed;
        std::string output;
        std::string errors;
    };
    const Case cases[] = {
        // Two zero bytes end the status table at once. No entry has passed,
        // so each end of the table (every second state) writes the reply for
        // verb 0, and the stuck-play rule ends the game after 10,000,000 states.
        {"status table at 0xFFF0", 4, false, false, "look\n",
         opening + "(5000000 times) You can't go in that direction\nERROR\n", stuckError},
        {"response table at 0xFFF0", 3, false, false, "look\n", opening + "?You can't \n?\nBYE\n", ""},
        // Code 0, STOP, ends the list and the scan: no reply, the next prompt.
        {"an action list at 0xFFF0", -1, true, false, "look\n", opening + "??\nBYE\n", ""},
        // The first pair reads word 0, destination 0: "n" leads back here.
        {"exits at 0xFFF0", -1, false, true, "n\n", opening + "?\n" + room + "You can see a test box\n?\nBYE\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game = gameWithWords();
        game.responses = {{look, anyWord, {}, {MESSAGE, 5}}};
        RawImage raw(game);
        if (c.slot >= 0) raw.pointHeader(c.slot, 0xFFF0);
        if (c.responseActions) raw.image.setWord(static_cast<Address>(raw.image.layout.responseTable + 4), 0xFFF0);
        if (c.exits) raw.image.setWord(static_cast<Address>(raw.image.layout.locationTable + 2), 0xFFF0);
        const auto world = harness::play(raw.file(), c.typed);
        EXPECT_EQ(runsOfLines(world.output), c.output);
        EXPECT_EQ(world.errors, c.errors);
    }
}

// ---- NOUN_OBJECT with a noun below 128 -------------------------------------------

// X is the noun XOR 128, so a word below 128 names "object" 128 and up; X
// keeps that value as points or as a flag number.
TEST(NounObject, ANounBelow128GivesXOf128AndUp) {
    struct Case {
        const char* typed;
        std::vector<int> actions;
        std::string seen;
        int score;
        int flagNumber;  // changed to 200, or -1
    };
    const Case cases[] = {
        {"act n\n", {NOUN_OBJECT, GAIN}, "\nYou've just gained 128 points!\n", 128, -1},
        {"act look\n", {NOUN_OBJECT, GAIN}, "\nYou've just gained 138 points!\n", 138, -1},
        {"act last\n", {NOUN_OBJECT, LOSE}, "\nYou've just lost 255 points!\n", -255, -1},
        {"act look\n", {NOUN_OBJECT, LET_FLAG, 200}, "", 0, 138},
        {"act last\n", {NOUN_OBJECT, LET_FLAG, 200}, "", 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Game game = gameWithWords();
        game.responses = {{act, anyWord, {}, c.actions}};
        const auto world = harness::play(game, c.typed);
        EXPECT_EQ(world.output, opening + "?" + c.seen + "?\nBYE\n");
        EXPECT_EQ(interpreter::score, c.score);
        if (c.flagNumber >= 0) {
            EXPECT_EQ(flag(c.flagNumber), 200);
        }
        EXPECT_EQ(objectLocation(0), 0);  // the box stays where it was
    }
}

}  // namespace
