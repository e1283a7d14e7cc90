// The save file GSAVE, played in-process with files held in memory: its exact
// bytes, the two dialogues, restoring within a run and across runs, files that
// are missing, short or long, and a save that cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

using namespace database;
using namespace std::string_literals;
using builder::anyWord;

enum Words { prep = 20, wait = 21, save = 22, load = 23, mess = 24, odd = 25, spoil = 26 };

constexpr int objects = 3;
constexpr std::size_t fileSize = 4 * objects + 26;

// A lamp in the hall, a coat in location 1, a rope out of play; fourteen
// locations, so that every location the rules set has an entry.
//   prep:  location 5 and 300 points;
//   odd:   attribute bytes 10, 13 and 26, flags holding 10, 13 and 26, the rope
//          in location 10, the player in location 13, 26 points;
//   mess:  the lamp out of play, flag 7 = 1, flag 30 = 7, location 2, 40 points lost;
//   spoil: the coat's attribute byte becomes 255;
//   save, load: the quick save, and the quick load with a report and inventory.
builder::Game saveGame() {
    builder::Game game;
    game.objects = {{0, 0, "a lamp"}, {1, 0, "a coat"}, {NOWHERE, 0, "a rope"}};
    game.locations = {{"in a hall.", {}}};
    for (int n = 1; n < 14; ++n) game.locations.push_back({"in place " + std::to_string(n) + ".", {}});
    game.words = {{prep, "prep"}, {wait, "wait"}, {save, "save"},  {load, "load"},
                  {mess, "mess"}, {odd, "odd"},   {spoil, "spoil"}};
    for (int n = 0; n < 30; ++n) game.messages.push_back("message " + std::to_string(n));
    game.responses = {
        {prep, anyWord, {}, {SET_LOCATION, 5, GAIN, 150, GAIN, 150}},
        {wait, anyWord, {}, {}},
        {save, anyWord, {}, {QUICK_SAVE, END_TURN}},
        {load, anyWord, {}, {QUICK_LOAD, SHOW_SCORE, INVENTORY}},
        {mess, anyWord, {}, {TO_NOWHERE, 0, LET_FLAG, 7, 1, LET_FLAG, 30, 7, SET_LOCATION, 2, LOSE, 40}},
        {odd, anyWord, {}, {ATTR_OR, 0,  10,           ATTR_OR, 1,    13,       ATTR_OR, 2,  26,           LET_FLAG,
                            5,       10, LET_FLAG,     13,      13,   LET_FLAG, 20,      26, SET_LOCATION, 10,
                            PLACE,   2,  SET_LOCATION, 13,      GAIN, 26}},
        {spoil, anyWord, {}, {ATTR_OR, 1, 255}},
    };
    game.statuses = {{anyWord, anyWord, {}, {END_TURN}}};
    return game;
}

// The two bytes of object k's description pointer, as the builder placed them.
std::string pointerOf(const builder::Image& image, int k) {
    return image.file().substr(image.layout.objectTable - imageStart + 4 * k + 2, 2);
}

// A save file: per object its location and attribute byte and its pointer, then
// location, score and turns low byte first, then flags 0 to 20.
std::string saveFile(const builder::Image& image, const std::vector<std::pair<int, int>>& objectBytes, int location,
                     int score, int turns, const std::vector<std::pair<int, int>>& flagValues) {
    std::string file;
    for (int k = 0; k < objects; ++k) {
        file.push_back(static_cast<char>(objectBytes.at(k).first));
        file.push_back(static_cast<char>(objectBytes.at(k).second));
        file += pointerOf(image, k);
    }
    for (int value : {location, score % 256, score / 256, turns % 256, turns / 256}) {
        file.push_back(static_cast<char>(value));
    }
    std::string flags(database::savedFlags, '\0');
    for (const auto& [n, value] : flagValues) flags.at(n) = static_cast<char>(value);
    return file + flags;
}

console::InMemory worldWith(const builder::Image& image, const std::string& input) {
    console::InMemory world;
    world.files["glo1"] = image.file();
    world.input = input;
    return world;
}

// The object table as play left it, all four bytes of every object.
std::string objectTableAfterPlay() {
    std::string bytes;
    for (int i = 0; i < 4 * objects; ++i) bytes.push_back(static_cast<char>(peek(objectTable + i)));
    return bytes;
}

std::string objectTableAsBuilt(const builder::Image& image) {
    return image.file().substr(image.layout.objectTable - imageStart, 4 * objects);
}

std::string flagsAfterPlay() {
    std::string bytes;
    for (int j = 0; j < database::savedFlags; ++j) bytes.push_back(static_cast<char>(flag(j)));
    return bytes;
}

// ---- The file's bytes ---------------------------------------------------------------

// Three objects, location 5, score 300, 7 turns and flags 0 to 20 all 0.
TEST(SaveFile, ThreeObjectsMakeThirtyEightBytes) {
    const builder::Image image = builder::build(saveGame());
    const auto world = harness::play(image.file(), "prep\nwait\nwait\nwait\nwait\nwait\nsave\ny\n");
    ASSERT_EQ(world.files.count("GSAVE"), 1U);
    const std::string expected = "\x00\x00"s + pointerOf(image, 0) + "\x01\x00"s + pointerOf(image, 1) + "\xFE\x00"s +
                                 pointerOf(image, 2) + "\x05\x2C\x01\x07\x00"s + std::string(21, '\0');
    ASSERT_EQ(expected.size(), 38U);
    EXPECT_EQ(world.files.at("GSAVE"), expected);
    EXPECT_NE(world.output.find("save to tape??\nBYE\n"), std::string::npos) << world.output;
}

// Bytes 10, 13 and 26 (line feed, carriage return, end-of-file mark elsewhere)
// are written as they are and come back unchanged in a later run.
TEST(SaveFile, LineEndAndEndOfFileBytesSurviveARoundTripAcrossRuns) {
    const builder::Image image = builder::build(saveGame());
    auto first = worldWith(image, "odd\nsave\ny\n");
    harness::play(first);
    const std::string expected =
        saveFile(image, {{0, 10}, {1, 13}, {10, 26}}, 13, 26, 2, {{5, 10}, {13, 13}, {20, 26}});
    ASSERT_EQ(first.files.count("GSAVE"), 1U);
    EXPECT_EQ(first.files.at("GSAVE"), expected);

    auto second = worldWith(image, "load\ny\n");
    second.files = first.files;
    harness::play(second);
    EXPECT_NE(second.output.find("restore from tape?Your score is 26 out of 250\nYou have taken 2 turns\n\n"
                                 "You have \nnothing at all\n?\nBYE\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(objectTableAfterPlay(), expected.substr(0, 4 * objects));
    EXPECT_EQ(interpreter::location, 13);
    EXPECT_EQ(flagsAfterPlay(), expected.substr(4 * objects + 5));
}

// ---- Within one run -------------------------------------------------------------------

// Saved to the file after "prep"; then a later quick save (not to the file)
// and more changes; the restore from the file puts back exactly the state of
// the file's save, over what the quick load took from the newer snapshot.
// Flags from 21 up are not in the file and keep their later values.
TEST(SaveFile, SaveThenRestoreLeavesTheStateAsItWasAtTheSave) {
    const builder::Image image = builder::build(saveGame());
    harness::play(image.file(), "prep\n");
    const std::string objectsAtTheSave = objectTableAfterPlay();
    const std::string flagsAtTheSave = flagsAfterPlay();
    const int locationAtTheSave = interpreter::location;

    const auto world = harness::play(image.file(), "prep\nsave\ny\nmess\nsave\nn\nodd\nload\ny\n");
    EXPECT_NE(world.output.find("restore from tape?Your score is 300 out of 250\nYou have taken 2 turns\n\n"
                                "You have \nnothing at all\n?\nBYE\n"),
              std::string::npos)
        << world.output;
    EXPECT_EQ(objectTableAfterPlay(), objectsAtTheSave);
    EXPECT_EQ(objectTableAfterPlay(), objectTableAsBuilt(image));
    EXPECT_EQ(flagsAfterPlay(), flagsAtTheSave);
    EXPECT_EQ(interpreter::location, locationAtTheSave);
    EXPECT_EQ(interpreter::score, 300);
    EXPECT_EQ(interpreter::turns, 2 + 1);  // the end of input is met in a new turn
    EXPECT_EQ(flag(30), 7);
}

// Only "Y" and "y" (up to a zero byte) write the file; a save replaces an
// earlier file whole, and any other answer leaves it as it was.
TEST(SaveFile, OnlyAYesWritesTheFile) {
    struct Case {
        std::string typed;
        bool writes;
    };
    const Case cases[] = {{"Y\n", true},   {"y\n", true}, {"y\0zz\n"s, true}, {"yes\n", false}, {"Y \n", false},
                          {" y\n", false}, {"\n", false}, {"n\n", false},     {"", false}};
    const builder::Image image = builder::build(saveGame());
    const std::string earlier(100, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto world = worldWith(image, "prep\nsave\n" + c.typed);
        world.files["GSAVE"] = earlier;
        harness::play(world);
        if (c.writes) {
            EXPECT_EQ(world.files.at("GSAVE"), saveFile(image, {{0, 0}, {1, 0}, {NOWHERE, 0}}, 5, 300, 2, {}));
        } else {
            EXPECT_EQ(world.files.at("GSAVE"), earlier);
        }
        EXPECT_EQ(world.output.find("Cannot"), std::string::npos);
    }
}

// ---- Restoring files of every kind ----------------------------------------------------

// The quick save is taken at the start, then the game is messed up and
// loaded with the file present in various shapes. What the snapshot holds
// and what the file holds show in the report and the inventory.
TEST(RestoreFile, TakesWholeFilesOnlyAndKeepsTheQuickLoadOtherwise) {
    const builder::Image image = builder::build(saveGame());
    const std::string good =
        saveFile(image, {{WORN, 0x11}, {CARRIED, 0x22}, {4, 0x33}}, 3, 513, 258, {{1, 1}, {7, 77}, {20, 9}});
    const std::string fromSnapshot =
        "Your score is 0 out of 250\nYou have taken 1 turns\n\nYou have \nnothing at all\n";
    const std::string fromFile =
        "Your score is 513 out of 250\nYou have taken 258 turns\n\n"
        "You have \na lamp\n -which you are wearing\na coat\n";
    struct Case {
        const char* what;
        bool present;
        std::string file;
        std::string typed;
        std::string seen;  // after the restore question
        bool restored;
    };
    const Case cases[] = {
        {"no file", false, "", "y", "\nFile not found!\n\n" + fromSnapshot, false},
        {"an empty file", true, "", "y", "The file GSAVE is too short!\n" + fromSnapshot, false},
        {"one byte short", true, good.substr(0, fileSize - 1), "y", "The file GSAVE is too short!\n" + fromSnapshot,
         false},
        {"the objects only", true, good.substr(0, 4 * objects), "Y", "The file GSAVE is too short!\n" + fromSnapshot,
         false},
        {"the whole file", true, good, "y", fromFile, true},
        {"extra bytes after the file", true, good + "\xFF\x00 and more"s, "y", fromFile, true},
        {"the answer Y", true, good, "Y", fromFile, true},
        {"the answer yes", true, good, "yes", fromSnapshot, false},
        {"the answer y with a blank", true, good, "y ", fromSnapshot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = worldWith(image, "save\nn\nmess\nload\n" + c.typed + "\n");
        if (c.present) world.files["GSAVE"] = c.file;
        harness::play(world);
        const std::string question = "restore from tape?";
        const auto at = world.output.find(question);
        ASSERT_NE(at, std::string::npos) << world.output;
        EXPECT_EQ(world.output.substr(at + question.size()), c.seen + "?\nBYE\n");
        EXPECT_EQ(interpreter::location, c.restored ? 3 : 0);
        EXPECT_EQ(objectTableAfterPlay(), c.restored ? good.substr(0, 4 * objects) : objectTableAsBuilt(image));
        EXPECT_EQ(flagsAfterPlay(), c.restored ? good.substr(4 * objects + 5) : std::string(21, '\0'));
        EXPECT_EQ(flag(30), 7);
        // Restoring never writes the file.
        if (c.present) {
            EXPECT_EQ(world.files.at("GSAVE"), c.file);
        } else {
            EXPECT_EQ(world.files.count("GSAVE"), 0U);
        }
    }
}

// The file holds the description pointers too, and the restore writes them
// back: a file that gives the lamp the rope's text lists the lamp as a rope.
TEST(RestoreFile, WritesTheDescriptionPointersBack) {
    const builder::Image image = builder::build(saveGame());
    std::string file = saveFile(image, {{WORN, 0}, {1, 0}, {NOWHERE, 0}}, 0, 0, 1, {});
    file.replace(2, 2, pointerOf(image, 2));
    auto world = worldWith(image, "load\ny\n");
    world.files["GSAVE"] = file;
    harness::play(world);
    EXPECT_NE(world.output.find("restore from tape?Your score is 0 out of 250\nYou have taken 1 turns\n\n"
                                "You have \na rope\n -which you are wearing\n?\nBYE\n"),
              std::string::npos)
        << world.output;
    EXPECT_EQ(objectTableAfterPlay(), file.substr(0, 4 * objects));
}

// ---- An attribute byte of 255 ----------------------------------------------------------

// Made 255 before the save: the file still holds all four bytes of every
// object, and a later run restores them and everything after them.
TEST(SaveFile, AttributeOf255IsSavedWithItsObject) {
    const builder::Image image = builder::build(saveGame());
    auto first = worldWith(image, "spoil\nprep\nsave\ny\n");
    harness::play(first);
    const std::string expected = saveFile(image, {{0, 0}, {1, 255}, {NOWHERE, 0}}, 5, 300, 3, {});
    ASSERT_EQ(first.files.count("GSAVE"), 1U);
    EXPECT_EQ(first.files.at("GSAVE"), expected);

    auto second = worldWith(image, "load\ny\n");
    second.files = first.files;
    harness::play(second);
    EXPECT_NE(second.output.find("restore from tape?Your score is 300 out of 250\nYou have taken 3 turns\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(objectTableAfterPlay(), expected.substr(0, 4 * objects));
    EXPECT_EQ(interpreter::location, 5);
}

// Made 255 after the save to the file and kept by a later quick save (not to
// the file), so the quick load puts 255 back before the file is read: the
// restore still reads four bytes per object and the byte comes back whole.
TEST(SaveFile, AttributeOf255AtTheRestoreIsOverwrittenWhole) {
    const builder::Image image = builder::build(saveGame());
    const auto world = harness::play(image.file(), "prep\nsave\ny\nspoil\nsave\nn\nload\ny\n");
    EXPECT_NE(world.output.find("restore from tape?Your score is 300 out of 250\nYou have taken 2 turns\n"),
              std::string::npos)
        << world.output;
    EXPECT_EQ(objectTableAfterPlay(), objectTableAsBuilt(image));
    EXPECT_EQ(interpreter::location, 5);
    EXPECT_EQ(flagsAfterPlay(), std::string(21, '\0'));
}

// ---- A save that cannot be written --------------------------------------------------------

// The save fails as on a full disk: the line is printed, the earlier file stays
// as it was, and the quick-save snapshot has still been taken.
TEST(SaveFile, FailedSaveKeepsTheEarlierFile) {
    const builder::Image image = builder::build(saveGame());
    const std::string earlier = saveFile(image, {{WORN, 1}, {CARRIED, 2}, {3, 3}}, 4, 5, 6, {{7, 8}});
    auto world = worldWith(image, "prep\nsave\ny\nmess\nload\nn\n");
    world.files["GSAVE"] = earlier;
    world.failingWrites = {"GSAVE"};
    harness::play(world);
    EXPECT_NE(world.output.find("save to tape?Cannot create file for saving!\n?"), std::string::npos) << world.output;
    EXPECT_NE(world.output.find("restore from tape?Your score is 300 out of 250\nYou have taken 2 turns\n"),
              std::string::npos)
        << world.output;
    EXPECT_EQ(world.files.at("GSAVE"), earlier);
    EXPECT_EQ(world.files.size(), 2U);  // glo1 and GSAVE, nothing beside them
}

}  // namespace
