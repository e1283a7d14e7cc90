// The memory image, the loader of "glo1", the header, the table accessors, and
// the rule for addresses: 16-bit, reads outside the image give 0, writes there
// do nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"

namespace {

using database::Address;
using database::peek;

const std::string& startLine = harness::loadingLine;
// Both messages spell the file name in capitals, though the name looked up is "glo1", so the
// spelling here says nothing about which key a test must put in world.files.
const std::string openError = "error: unable to open input file: GLO1 !\n";
const std::string sizeError = "The file GLO1 is the wrong size!\n";

// Builds afresh at each call, so a test may cut, extend or overwrite its copy without touching
// another test's bytes.
std::string smallFile() { return builder::build(harness::smallGame()).file(); }

// ---- Loading --------------------------------------------------------------

TEST(Loader, OnlyA13056ByteFileIsLoaded) {
    // The wrong sizes are cut from or added to a file that does load, so in the cases one byte off
    // 13,056 the length is the one thing that can cause the refusal.
    const std::string good = smallFile();
    ASSERT_EQ(good.size(), 13056u);
    const struct {
        const char* what;
        // An absent file and an empty one are different cases: nullopt leaves the name out of
        // world.files and expects the open error, while an empty string is stored and expects the
        // size error.
        std::optional<std::string> file;  // nothing: no "glo1" at all
        std::string errors;
    } cases[] = {
        {"missing", std::nullopt, openError},
        {"empty", std::string(), sizeError},
        {"one byte", std::string(1, '\0'), sizeError},
        {"13,055 bytes", good.substr(0, 13055), sizeError},
        {"13,057 bytes", good + std::string(1, '\0'), sizeError},
        {"twice the size", good + good, sizeError},
    };
    for (const auto& c : cases) {
        console::InMemory world;
        if (c.file) world.files["glo1"] = *c.file;
        // A line is waiting to be read, so output equal to the loading line alone shows that a
        // failed load ends the run before any prompt or reply. The run returns normally:
        // processEnded stays false.
        world.input = "look\n";
        harness::play(world);
        EXPECT_EQ(world.output, startLine) << c.what;
        EXPECT_EQ(world.errors, c.errors) << c.what;
        EXPECT_FALSE(world.processEnded) << c.what;
    }
    // The counterpart to the failures: the same bytes at the right length play, and empty input
    // ends the game at the first prompt with BYE.
    const auto played = harness::play(good, "");
    EXPECT_EQ(played.errors, "");
    EXPECT_EQ(played.output, harness::smallOpening + "?\nBYE\n");
}

TEST(Loader, TheFileNameIsLowerCase) {
    console::InMemory world;
    world.files["GLO1"] = smallFile();
    world.files["Glo1"] = smallFile();
    harness::play(world);
    EXPECT_EQ(world.output, startLine);
    EXPECT_EQ(world.errors, openError);
}

TEST(Loader, FillsTheFileRangeAndZeroesTheRest) {
    std::string file = smallFile();
    // File offset 0x2000 is address 0x4A00. Filling from there to the end shows that bytes outside
    // the tables are copied as they stand too.
    for (std::size_t i = 0x2000; i < file.size(); ++i) file[i] = char(0xA5);  // junk in free space
    console::InMemory world;
    world.files["glo1"] = file;
    console::bindInMemory(world);
    // The image is global and outlives a test. With 0x77 everywhere beforehand, the zeros found
    // past the file's range must have been written by the load and can't be left from a fresh
    // start.
    database::memoryImage.fill(0x77);  // whatever an earlier run left
    ASSERT_TRUE(harness::loadBoundDatabase());
    EXPECT_EQ(world.output, "");
    EXPECT_EQ(world.errors, "");
    for (std::size_t i = 0; i < file.size(); ++i) {
        ASSERT_EQ(database::memoryImage[i], static_cast<unsigned char>(file[i])) << "file offset " << i;
    }
    // The file's 0x3300 bytes fill 0x2A00 to 0x5CFF. The 255 bytes from 0x5D00 to 0x5DFE, the last
    // address of the image, have no file bytes and must be cleared.
    for (long a = 0x5D00; a <= 0x5DFE; ++a) ASSERT_EQ(peek(a), 0) << std::hex << a;
}

TEST(Loader, TellsAMissingFileFromOneOfTheWrongSize) {
    EXPECT_EQ(database::loadDatabase(std::nullopt), database::LoadResult::CANNOT_OPEN);
    for (const std::size_t size : {std::size_t{0}, std::size_t{13055}, std::size_t{13057}}) {
        // Three values tell three outcomes apart at the first image byte: 0x77 would mean it was
        // left alone, 0x11 that the refused file was copied, and the expected 0 that the image is
        // cleared even when the load fails.
        database::memoryImage.fill(0x77);
        EXPECT_EQ(database::loadDatabase(std::string(size, '\x11')), database::LoadResult::WRONG_SIZE) << size;
        EXPECT_EQ(database::peek(database::imageStart), 0) << "nothing is copied from a file of the wrong size";
    }
}

TEST(Loader, AnyContentOfTheRightSizeLoadsAndPlaysTheSame) {
    // Junk in the bytes the database leaves unused changes nothing in play.
    const builder::Game game = harness::smallGame();
    std::string junk = builder::build(game).file();
    // The layout holds addresses while the file is indexed from 0, so imageStart is taken off both
    // bounds of the junk loop.
    const auto end = builder::build(game).layout.end - database::imageStart;
    // Since 7 is odd, i * 7 + 3 cut to 8 bits goes through 256 different values before repeating,
    // so the junk is not one value that might happen to be harmless.
    for (std::size_t i = end; i < 0x58E0 - database::imageStart; ++i) junk[i] = char(i * 7 + 3);
    const std::string input = "look\nbox\nxyzzy\n";
    EXPECT_EQ(harness::play(junk, input).output, harness::play(game, input).output);
}

// ---- The header -----------------------------------------------------------

// A game that reaches every table: an object listed, a location with an exit,
// flags tested, both rule tables, the vocabulary and messages.
builder::Game everyTableGame() {
    builder::Game game = harness::smallGame();
    game.objects.push_back({1, 0, "a red key"});
    // Exits are pairs of word number and destination: word 1, "north", leads to location 1, and
    // word 2, "south", leads back from there to location 0.
    game.locations[0].exits = {{1, 1}};
    game.locations.push_back({"in a side room._Dust lies thick.", {{2, 0}}});
    game.words = {{1, "north"}, {2, "south"}, {10, "look"}, {130, "box"}};
    game.flags[30] = 1;
    // Message 7 needs the response table, the flags and the messages all found: "look" matches
    // word 10, and the condition passes because flag 30 starts as 1. Message 8 does the same for
    // the status table once the player is at location 1.
    game.responses = {{10, builder::anyWord, {database::FLAG_SET, 30}, {database::MESSAGE, 7}}};
    game.statuses = {{builder::anyWord, builder::anyWord, {database::AT, 1}, {database::MESSAGE, 8}},
                     {builder::anyWord, builder::anyWord, {}, {database::END_TURN}}};
    return game;
}

TEST(Header, SevenSlotsOfWhichOnlyTheFirstTwoBytesCount) {
    const builder::Image image = builder::build(everyTableGame());
    console::InMemory world;
    world.files["glo1"] = image.file();
    console::bindInMemory(world);
    ASSERT_TRUE(harness::loadBoundDatabase());
    // Loading only fills the image. The table addresses compared below are set by readHeader,
    // which therefore has to come after the load.
    database::readHeader();
    EXPECT_EQ(database::objectTable, image.layout.objectTable);
    EXPECT_EQ(database::locationTable, image.layout.locationTable);
    EXPECT_EQ(database::flags, image.layout.flags);
    EXPECT_EQ(database::responseTable, image.layout.responseTable);
    EXPECT_EQ(database::statusTable, image.layout.statusTable);
    EXPECT_EQ(database::vocabulary, image.layout.vocabulary);
    EXPECT_EQ(database::messageTable, image.layout.messageTable);

    const std::string input = "look\nnorth\nlook\nbox\nsouth\nxyzzy\n";
    const std::string plain = harness::play(image.file(), input).output;
    // Slot k starts at 0x2A00 + 4 * k and its spare bytes are at +2 and +3, so slot 6 has them at
    // 0x2A1A and 0x2A1B. Adding k makes the last byte differ between slots; 0xFF + 6 wraps to
    // 0x05.
    for (const int fill : {0x00, 0xFF, 0x2A, 0x5D}) {
        builder::Image changed = image;
        for (int k = 0; k < 7; ++k) {
            changed.at(static_cast<Address>(0x2A00 + 4 * k + 2)) = static_cast<std::uint8_t>(fill);
            changed.at(static_cast<Address>(0x2A00 + 4 * k + 3)) = static_cast<std::uint8_t>(fill + k);
        }
        EXPECT_EQ(harness::play(changed.file(), input).output, plain) << "fill " << fill;
    }
    // Equal transcripts would prove little if the plain run never used the tables. These lines
    // show that it did: message 7 from a response, message 8 from a status rule, and the side room
    // with its key reached through an exit.
    EXPECT_NE(plain.find("message 7\n"), std::string::npos);
    EXPECT_NE(plain.find("message 8\n"), std::string::npos);
    EXPECT_NE(plain.find("Dust lies thick.\nYou can see a red key\n"), std::string::npos);
}

// ---- peek, peekWord and poke ---------------------------------------------

class Image : public ::testing::Test {
protected:
    // Tests in this group write into the global image, even over the header, so each starts from a
    // new load and table addresses read again.
    void SetUp() override {
        world.files["glo1"] = smallFile();
        console::bindInMemory(world);
        ASSERT_TRUE(harness::loadBoundDatabase());
        database::readHeader();
    }
    console::InMemory world;
};

// The first five rows lie wholly inside the image: 0x34 then 0x12 reads as 0x1234. At the edges
// the missing half depends on the side: at 0x5DFE the high byte is lost, giving 0x00AB, and at
// 0x29FF the low byte, giving 0xCD00.
TEST_F(Image, PeekWordIsLowByteFirst) {
    const struct {
        long at;
        int low, high;
        Address word;
    } cases[] = {
        {0x4000, 0x00, 0x2A, 0x2A00}, {0x4002, 0x34, 0x12, 0x1234}, {0x4004, 0xFF, 0xFF, 0xFFFF},
        {0x4006, 0x80, 0x00, 0x0080}, {0x2A00, 0x01, 0x5D, 0x5D01},
    };
    for (const auto& c : cases) {
        database::poke(c.at, c.low);
        database::poke(c.at + 1, c.high);
        EXPECT_EQ(database::peekWord(c.at), c.word) << std::hex << c.at;
    }
    // Half in the image: the missing byte reads as 0.
    database::poke(0x5DFE, 0xAB);
    EXPECT_EQ(database::peekWord(0x5DFE), 0x00AB);
    database::poke(0x2A00, 0xCD);
    EXPECT_EQ(database::peekWord(0x29FF), 0xCD00);
    // 0xFFFF and the address after it, 0x0000, both lie outside.
    EXPECT_EQ(database::peekWord(0xFFFF), 0);
}

TEST_F(Image, ReadsOutsideTheImageGiveZero) {
    // Different marks on the first and last image bytes show which end a wrapped address lands on.
    // Addresses are passed as long, so 0x15DFE and negative values reach peek whole and are cut to
    // 16 bits there.
    database::poke(0x2A00, 0x11);
    database::poke(0x5DFE, 0x22);
    const struct {
        long at;
        int byte;
    } cases[] = {
        {0x2A00, 0x11},  {0x5DFE, 0x22},           {0x29FF, 0},  {0x5DFF, 0}, {0x0000, 0}, {0xFFFF, 0}, {0x8000, 0},
        {-1, 0},         {0x12A00, 0x11},  // wraps to 0x2A00
        {0x15DFE, 0x22}, {0x2A00 - 0x10000, 0x11}, {0x15DFF, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(peek(c.at), c.byte) << std::hex << c.at;
}

TEST_F(Image, WritesOutsideTheImageDoNothing) {
    // Reading 0 back from an outside address doesn't show that the write went nowhere, since it
    // could have landed at some other place in the image. Comparing with a full copy rules that
    // out.
    const database::MemoryImage before = database::memoryImage;
    for (const long a : {0x0000L, 0x29FFL, 0x5DFFL, 0x8000L, 0xFFFFL, -1L, 0x10000L, 0x15DFFL}) {
        database::poke(a, 0x5A);
        EXPECT_EQ(peek(a), 0) << std::hex << a;
    }
    EXPECT_TRUE(database::memoryImage == before);

    // Inside, after 16-bit wrapping; only the low 8 bits of the value are kept.
    database::poke(0x12A05, 0x1C3);
    EXPECT_EQ(peek(0x2A05), 0xC3);
    database::poke(0x5DFE, -1);
    EXPECT_EQ(peek(0x5DFE), 0xFF);
}

// ---- Table accessors -------------------------------------------------------

TEST(Accessors, FindEveryTableEntryByNumber) {
    builder::Game game = harness::smallGame();
    // Attribute 0x81 has its top bit set and must come back as 129, not as a negative number;
    // locations 252 and 254 test the same for the location byte.
    game.objects = {{0, 0x81, "a cup"}, {252, 0x00, "a coin"}, {254, 0x7E, "a ghost"}};
    game.locations = {{"here.", {{1, 1}, {2, 1}}}, {"there.", {}}};
    // Multiplying by the odd number 3 gives 256 different values modulo 256, so reading the wrong
    // flag can't pass unnoticed. Flag 100, for example, holds 301 & 0xFF, which is 45.
    for (int n = 0; n < 256; ++n) game.flags[n] = static_cast<std::uint8_t>(n * 3 + 1);
    game.responses = {{0, 7, {}, {}}, {5, 0, {}, {}}};
    const builder::Image image = builder::build(game);
    console::InMemory world;
    world.files["glo1"] = image.file();
    console::bindInMemory(world);
    ASSERT_TRUE(harness::loadBoundDatabase());
    database::readHeader();

    EXPECT_EQ(database::objectCount(), 3);
    const int where[] = {0, 252, 254};
    const int attributes[] = {0x81, 0x00, 0x7E};
    const char* texts[] = {"a cup", "a coin", "a ghost"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(database::objectEntry(n), image.layout.objectTable + 4 * n);
        EXPECT_EQ(database::objectLocation(n), where[n]);
        EXPECT_EQ(database::objectAttributes(n), attributes[n]);
        // objectDescriptionField gives the address of the pointer inside the entry, not of the
        // text, so it takes a peekWord to reach the record.
        EXPECT_EQ(console::fetchText(database::peekWord(database::objectDescriptionField(n))), texts[n]);
    }
    // The entry after the last object begins with the end marker in its location byte, which is
    // what stops objectCount at 3.
    EXPECT_EQ(database::objectLocation(3), database::endMarker);
    database::setObjectLocation(1, 5);
    // Object 1 starts 4 bytes into the table, with its location at +0 and attributes at +1. Of
    // 0x342 the low 8 bits are stored, so the byte at table + 5 is 0x42.
    database::setObjectAttributes(1, 0x300 | 0x42);
    EXPECT_EQ(peek(image.layout.objectTable + 4), 5);
    EXPECT_EQ(peek(image.layout.objectTable + 5), 0x42);

    EXPECT_EQ(console::fetchText(database::locationDescription(0)), "here.");
    EXPECT_EQ(console::fetchText(database::locationDescription(1)), "there.");
    const Address exits = database::locationConnections(0);
    EXPECT_EQ(peek(exits), 1);
    EXPECT_EQ(peek(exits + 1), 1);
    EXPECT_EQ(peek(exits + 2), 2);
    // Two exits of two bytes each put the end marker at +4. Location 1 has no exits, so its list
    // is the marker alone.
    EXPECT_EQ(peek(exits + 4), database::endMarker);
    EXPECT_EQ(peek(database::locationConnections(1)), database::endMarker);

    for (int n = 0; n < 256; ++n) ASSERT_EQ(database::flag(n), (n * 3 + 1) & 0xFF) << "flag " << n;
    database::setFlag(200, 0x1FF);
    EXPECT_EQ(peek(image.layout.flags + 200), 0xFF);

    for (int n = 0; n < 30; ++n) {
        EXPECT_EQ(console::fetchText(database::messagePointer(n)), "message " + std::to_string(n));
    }

    // Only both bytes 0 end a rule table: verb 0 with noun 7 and verb 5 with
    // noun 0 are ordinary entries.
    EXPECT_FALSE(database::isTableEnd(image.layout.responseTable));
    // Rule entries are 6 bytes long, so the second starts at +6 and the end of a two-entry table
    // is at +12.
    EXPECT_FALSE(database::isTableEnd(image.layout.responseTable + 6));
    EXPECT_TRUE(database::isTableEnd(image.layout.responseTable + 12));
}

TEST(Accessors, ObjectsOfSixtyFiveAreCountedAndTheWalkStopsAtTheImageEnd) {
    builder::Game game = harness::smallGame();
    game.objects.assign(65, {254, 0, "a bead"});
    console::InMemory world;
    world.files["glo1"] = builder::build(game).file();
    console::bindInMemory(world);
    ASSERT_TRUE(harness::loadBoundDatabase());
    database::readHeader();
    EXPECT_EQ(database::objectCount(), 65);

    // A table near the top of the image with no end marker: entries at 0x5DF0,
    // F4, F8 and FC lie inside, the next one outside ends the count.
    database::objectTable = 0x5DF0;
    EXPECT_EQ(database::objectCount(), 4);
    // Entry 0 always counts, whatever follows it.
    database::objectTable = 0x5DFC;
    EXPECT_EQ(database::objectCount(), 1);
}

// ---- Tables outside the image in play --------------------------------------

const std::string welcome = startLine + "WELCOME TO GLOAMDEEP\n\n";

// The file's bytes below the start-up snapshot must be as loaded after a run
// that writes only outside the image.
void expectDatabaseUnchanged(const std::string& file) {
    // Covers 0x32E0 bytes, leaving out the last 32 of the file, which a run overwrites. It looks
    // at the global image, so it has to be called before anything else is loaded or played.
    for (std::size_t i = 0; i < 0x5CE0 - 0x2A00; ++i) {
        ASSERT_EQ(database::memoryImage[i], static_cast<unsigned char>(file[i])) << "file offset " << i;
    }
}

TEST(OutsideTheImage, AMessageTableAt0xFFFEGivesEmptyMessages) {
    builder::Image image = builder::build(harness::smallGame());
    // The message table is the seventh header slot, at offset 24. A pointer read from out there is
    // 0, and the record at 0x0000 is all zero bytes, which print as an empty line: "message 14"
    // vanishes but its line break stays.
    image.setWord(0x2A00 + 24, 0xFFFE);
    const auto world = harness::play(image.file(), "");
    EXPECT_EQ(world.output, welcome + "\n\nYou are in a test room.\nYou can see a test box\n?\nBYE\n");
}

TEST(OutsideTheImage, ALocationTableAt0xFFFEGivesAnEmptyDescription) {
    builder::Image image = builder::build(harness::smallGame());
    // Slot 1, at offset 4, holds the location table. The description pointer reads as 0, leaving
    // just the "You are " prefix, while the box is still listed because the object table is
    // untouched.
    image.setWord(0x2A00 + 4, 0xFFFE);
    const auto world = harness::play(image.file(), "");
    EXPECT_EQ(world.output, welcome + "message 14\n\nYou are \nYou can see a test box\n?\nBYE\n");
}

TEST(OutsideTheImage, AnObjectTableAt0xFFFEIsOneEmptyObjectAtLocation0) {
    // Object 0 reads as location 0 with a null description; object 1 lies
    // outside too and ends the walk.
    builder::Image image = builder::build(harness::smallGame());
    // Location 0 is also where the player starts, so the empty object counts as being here and is
    // listed, with nothing after "You can see ".
    image.setWord(0x2A00 + 0, 0xFFFE);
    const auto world = harness::play(image.file(), "");
    EXPECT_EQ(world.output, welcome + "message 14\n\nYou are in a test room.\nYou can see \n?\nBYE\n");
}

TEST(OutsideTheImage, FlagsAt0xFFFEReadZeroAndTakeNoWrites) {
    using namespace builder;
    using namespace database;
    Game game = harness::smallGame();
    // The first rule tries to change three flags and the next three test whether it worked. With
    // no write kept, flag 5 is not set and flag 1 is not 1, so messages 5 and 7 stay out, while
    // flag 200 is still clear and message 6 appears.
    game.statuses = {
        {anyWord, anyWord, {}, {database::SET_FLAG, 5, database::LET_FLAG, 200, 9, database::INC_FLAG, 1}},
        {anyWord, anyWord, {FLAG_SET, 5}, {database::MESSAGE, 5}},
        {anyWord, anyWord, {FLAG_CLEAR, 200}, {database::MESSAGE, 6}},
        {anyWord, anyWord, {FLAG_EQ, 1, 1}, {database::MESSAGE, 7}},
        {anyWord, anyWord, {}, {database::END_TURN}},
    };
    builder::Image image = builder::build(game);
    // Flag numbers wrap with the address: flag 1 is at 0xFFFF, flag 5 at 0x0003 and flag 200 at
    // 0x00C6, none of them in the image.
    image.setWord(0x2A00 + 8, 0xFFFE);
    const auto world = harness::play(image.file(), "");
    EXPECT_EQ(world.output, welcome +
                                "message 14\n\nYou are in a test room.\nYou can see a test box\n"
                                "message 6\n?\nBYE\n");
    expectDatabaseUnchanged(image.file());
}

TEST(OutsideTheImage, ObjectOperandsRunningPastTheImageReadZeroAndTakeNoWrites) {
    // The object table sits at 0x5CD8, so object 200 would be at 0x5FF8,
    // outside: it reads as an object at location 0 and no write reaches it.
    using namespace builder;
    using namespace database;
    Game game = harness::smallGame();
    // Object 200 reads as being at location 0 with attributes 0: it is present (message 5), not
    // held (no message 6) and has no attribute bits (message 7). ATTR_OR then tries to set all its
    // bits, and message 9 shows that they are still clear.
    game.statuses = {
        {anyWord, anyWord, {PRESENT, 200}, {database::MESSAGE, 5}},
        {anyWord, anyWord, {HELD, 200}, {database::MESSAGE, 6}},
        {anyWord, anyWord, {ATTR_NONE, 200, 0xFF}, {database::MESSAGE, 7}},
        {anyWord,
         anyWord,
         {},
         {database::ATTR_OR, 200, 0xFF, database::PLACE, 200, database::SWAP, 199, database::MESSAGE, 8}},
        {anyWord, anyWord, {ATTR_NONE, 200, 0xFF}, {database::MESSAGE, 9}},
        {anyWord, anyWord, {}, {database::END_TURN}},
    };
    builder::Image image = builder::build(game);
    const Address table = 0x5CD8;
    // Object 0's four bytes are moved along with its description pointer, so the opening still
    // lists the box. With the marker the new table takes 0x5CD8 to 0x5CDC, ending just below the
    // start-up snapshot at 0x5CE0.
    for (int i = 0; i < 4; ++i) image.at(static_cast<Address>(table + i)) = image.at(image.layout.objectTable + i);
    image.at(table + 4) = database::endMarker;
    image.setWord(0x2A00 + 0, table);
    const auto world = harness::play(image.file(), "");
    EXPECT_EQ(world.output, welcome +
                                "message 14\n\nYou are in a test room.\nYou can see a test box\n"
                                "message 5\nmessage 7\nmessage 8\nmessage 9\n?\nBYE\n");
    expectDatabaseUnchanged(image.file());
}

TEST(OutsideTheImage, AConditionListWrapsPast0xFFFFIntoTheImage) {
    // A condition list at 0xFFFE reads as code 0 ("at location 0", passing)
    // again and again through the zero addresses, wraps to 0x0000 and reaches
    // the header at 0x2A00, whose first byte is taken as a condition code.
    using namespace builder;
    using namespace database;
    Game game = harness::smallGame();
    builder::Image image = builder::build(game);
    // The header's first byte is the low byte of the object table's address, so it depends on how
    // the small game is laid out. The checks stop the test with a clear failure if a change to
    // that game turns the byte into one of the excluded codes.
    const int headerByte = image.at(0x2A00);
    ASSERT_GT(headerByte, 14) << "the fixture needs a code with no state";
    ASSERT_NE(headerByte, 80);
    ASSERT_NE(headerByte, 81);
    ASSERT_NE(headerByte, 255);
    // The condition pointer is the word at +2 of a rule entry, after verb and noun. Each zero
    // condition takes two bytes, code and operand, so the walk from 0xFFFE stays on even addresses
    // and meets 0x2A00 as a code, not an operand, after 5,377 passing conditions.
    image.setWord(image.layout.statusTable + 2, 0xFFFE);
    const auto world = harness::play(image.file(), "");
    EXPECT_EQ(world.output, welcome +
                                "message 14\n\nYou are in a test room.\nYou can see a test box\n"
                                "cantfindline\nERROR\n");
    // Unlike a refused load, which returns with processEnded false, an unknown condition code ends
    // the process in the middle of the turn, so no further prompt or BYE follows.
    EXPECT_TRUE(world.processEnded);
}

}  // namespace
