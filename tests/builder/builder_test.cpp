// The image builder: where it places things, and what it refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "builder/builder.h"
#include "harness.h"
#include "savegame/savegame.h"

namespace {

using namespace builder;
using namespace database;

// The quick-save snapshot's bytes for a game of n objects.
bool inQuickSaveArea(Address a, std::size_t objects) {
    return a >= database::tapeBufferAddress && a < database::tapeBufferAddress + 4 * objects + 26;
}

TEST(Builder, HeaderPointsAtEveryTable) {
    const Image image = build(harness::smallGame());
    const Layout& l = image.layout;
    const Address tables[] = {l.objectTable, l.locationTable, l.flags,       l.responseTable,
                              l.statusTable, l.vocabulary,    l.messageTable};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(image.bytes[4 * k] + 256 * image.bytes[4 * k + 1], tables[k]) << "slot " << k;
    }
    EXPECT_EQ(image.bytes.size(), database::databaseFileSize);
}

// A text that ends exactly where the quick-save area begins: the next one must
// go past the area, not into it.
TEST(Builder, NothingIsPlacedInTheQuickSaveArea) {
    Game game = harness::smallGame();
    while (build(game).layout.end < database::tapeBufferAddress - 300) {
        game.messages.push_back(std::string(200, 'f') + std::to_string(game.messages.size()));
    }
    // Two more messages lengthen the message table by four bytes.
    const int free = database::tapeBufferAddress - (build(game).layout.end + 4);
    game.messages.push_back(std::string(static_cast<std::size_t>(free - 1), 'g'));
    game.messages.push_back("after the gap");
    const Image image = build(game);

    auto messageText = [&image](std::size_t n) {
        return static_cast<Address>(image.bytes[image.layout.messageTable + 2 * n - database::imageStart] +
                                    256 * image.bytes[image.layout.messageTable + 2 * n + 1 - database::imageStart]);
    };
    const std::size_t gap = game.messages.size() - 2;
    EXPECT_EQ(messageText(gap) + free, database::tapeBufferAddress);
    EXPECT_FALSE(inQuickSaveArea(messageText(gap + 1), game.objects.size()));
    EXPECT_GT(messageText(gap + 1), database::tapeBufferAddress);
}

// A text too long for the room left before the quick-save area goes after it;
// a later text short enough takes that room.
TEST(Builder, TheRoomBeforeTheQuickSaveAreaIsFilledLater) {
    Game game = harness::smallGame();
    while (build(game).layout.end < database::tapeBufferAddress - 300) {
        game.messages.push_back(std::string(200, 'f') + std::to_string(game.messages.size()));
    }
    const int free = database::tapeBufferAddress - (build(game).layout.end + 6);
    game.messages.push_back(std::string(static_cast<std::size_t>(free + 10), 'g'));
    game.messages.push_back("short");
    game.messages.push_back(std::string(static_cast<std::size_t>(free), 'h'));
    const Image image = build(game);
    auto messageText = [&image](std::size_t n) {
        const std::size_t at = image.layout.messageTable + 2 * n - database::imageStart;
        return static_cast<Address>(image.bytes[at] + 256 * image.bytes[at + 1]);
    };
    const std::size_t longer = game.messages.size() - 3;
    EXPECT_GT(messageText(longer), database::tapeBufferAddress);
    EXPECT_LT(messageText(longer + 1), database::tapeBufferAddress);
    EXPECT_GT(messageText(longer + 2), database::tapeBufferAddress);
    EXPECT_EQ(harness::play(game, "").errors, "");
}

TEST(Builder, ObjectDescriptionPointersHoldNoByte255) {
    Game game = harness::smallGame();
    game.objects.clear();
    for (int n = 0; n < 65; ++n) game.objects.push_back({0, 0, std::string(1 + n % 7, 'x') + std::to_string(n)});
    // Shared texts too: a message placed at a 0xFF address must not be reused.
    for (int n = 0; n < 300; ++n) game.messages.push_back(std::string(n % 5, 'm') + std::to_string(n % 65));
    const Image image = build(game);
    for (std::size_t n = 0; n < game.objects.size(); ++n) {
        const Address entry = static_cast<Address>(image.layout.objectTable + 4 * n);
        EXPECT_NE(image.bytes[entry + 2 - database::imageStart], 255) << "object " << n;
    }
}

TEST(Builder, RefusesGamesItCannotLayOut) {
    Game many = harness::smallGame();
    many.objects.assign(66, {0, 0, "a pebble"});
    EXPECT_THROW(build(many), std::length_error);

    Game huge = harness::smallGame();
    for (int n = 0; n < 60; ++n) huge.messages.push_back(std::string(250, 'a') + std::to_string(n));
    EXPECT_THROW(build(huge), std::length_error);

    Game empty = harness::smallGame();
    empty.words.clear();
    EXPECT_THROW(build(empty), std::invalid_argument);
}

TEST(Builder, AcceptsSixtyFiveObjects) {
    Game game = harness::smallGame();
    game.objects.assign(65, {0, 3, "a pebble"});
    game.flags[20] = 9;
    EXPECT_NO_THROW(build(game));
}

// Rules with the same condition or action bytes, and locations with the same
// exits, point at one list; different bytes get their own.
TEST(Builder, IdenticalListsAreSharedByTheirBytes) {
    Game game = harness::smallGame();
    game.responses = {{10, anyWord, {CHANCE, 5}, {database::SAY_OK}},
                      {anyWord, 130, {CHANCE, 5}, {database::SAY_OK}},
                      {anyWord, 10, {CHANCE, 6}, {database::SAY_OK, database::SAY_OK}}};
    game.locations = {{"a", {{1, 1}}}, {"b", {{1, 1}}}, {"c", {}}};
    const Image image = build(game);
    auto word = [&image](Address a) {
        return image.bytes[a - database::imageStart] + 256 * image.bytes[a + 1 - database::imageStart];
    };
    const Address rules = image.layout.responseTable;
    EXPECT_EQ(word(rules + 2), word(rules + 8));
    EXPECT_EQ(word(rules + 4), word(rules + 10));
    EXPECT_NE(word(rules + 2), word(rules + 14));
    EXPECT_NE(word(rules + 4), word(rules + 16));
    const Address places = image.layout.locationTable;
    EXPECT_EQ(word(places + 2), word(places + 6));
    EXPECT_NE(word(places + 2), word(places + 10));
    EXPECT_EQ(harness::play(game, "look\n").errors, "");
}

// The budget counts every byte placed; a game one byte too large is over by
// one, and one byte smaller fills the image exactly.
TEST(Builder, TheBudgetCountsTheWholeNeed) {
    Game game = harness::smallGame();
    for (int n = 0; n < 57; ++n) game.messages.push_back(std::string(200, 'a') + std::to_string(n));
    const Image image = build(game);
    ASSERT_GT(image.layout.end, database::tapeBufferAddress);
    const std::size_t free = image.budget.free;
    EXPECT_EQ(free, std::size_t(0x5CE0 - image.layout.end));
    std::size_t counted = 0;
    for (const Area& a : image.budget.areas) counted += a.bytes;
    EXPECT_EQ(counted + free, database::databaseFileSize);

    // The last text placed grows into the free bytes.
    Game full = game;
    full.messages.back() += std::string(free, 'z');
    EXPECT_EQ(build(full).budget.free, 0u);
    Game over = game;
    over.messages.back() += std::string(free + 1, 'z');
    try {
        build(over);
        ADD_FAILURE() << "a game one byte too large was built";
    } catch (const DoesNotFit& e) {
        EXPECT_EQ(e.budget.over, 1u);
        EXPECT_EQ(std::string(e.what()).rfind("the game does not fit in the database image: it needs 1 bytes more "
                                              "than the 13,056 hold; the largest parts are texts (",
                                              0),
                  0u)
            << e.what();
    }
}

TEST(Builder, TheBudgetMapListsEveryArea) {
    const std::string map = describe(build(harness::smallGame()).budget);
    for (const char* row :
         {"header              2A00  2A1B      28    0.2%\n", "object table        2A1C  2A20       5",
          "quick-save area     58E0  58FD      30    0.2%  (kept free for play)\n",
          "start-up snapshot   5CE0  5CFF      32    0.2%  (kept free for play)\n", "objects: 1 of 65\n"}) {
        EXPECT_NE(map.find(row), std::string::npos) << row << "\n" << map;
    }
}

}  // namespace
