// The image builder: where it places things, and what it refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "builder/builder.h"
#include "harness.h"
#include "savegame/savegame.h"

namespace {

using namespace builder;

// The quick-save snapshot's bytes for a game of n objects.
bool inQuickSaveArea(Address a, std::size_t objects) {
    return a >= savegame::tapeBufferAddress && a < savegame::tapeBufferAddress + 4 * objects + 26;
}

TEST(Builder, HeaderPointsAtEveryTable) {
    const Image image = build(harness::smallGame());
    const Layout& l = image.layout;
    const Address tables[] = {l.objectTable, l.locationTable, l.flags, l.responseTable,
                              l.statusTable, l.vocabulary, l.messageTable};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(image.bytes[4 * k] + 256 * image.bytes[4 * k + 1], tables[k]) << "slot " << k;
    }
    EXPECT_EQ(image.bytes.size(), database::databaseFileSize);
}

// A text that ends exactly where the quick-save area begins: the next one must
// go past the area, not into it.
TEST(Builder, NothingIsPlacedInTheQuickSaveArea) {
    Game game = harness::smallGame();
    while (build(game).layout.end < savegame::tapeBufferAddress - 300) {
        game.messages.push_back(std::string(200, 'f') + std::to_string(game.messages.size()));
    }
    // Two more messages lengthen the message table by four bytes.
    const int free = savegame::tapeBufferAddress - (build(game).layout.end + 4);
    game.messages.push_back(std::string(static_cast<std::size_t>(free - 1), 'g'));
    game.messages.push_back("after the gap");
    const Image image = build(game);

    auto messageText = [&image](std::size_t n) {
        return static_cast<Address>(image.bytes[image.layout.messageTable + 2 * n - database::imageStart] +
                                    256 * image.bytes[image.layout.messageTable + 2 * n + 1 - database::imageStart]);
    };
    const std::size_t gap = game.messages.size() - 2;
    EXPECT_EQ(messageText(gap) + free, savegame::tapeBufferAddress);
    EXPECT_FALSE(inQuickSaveArea(messageText(gap + 1), game.objects.size()));
    EXPECT_GT(messageText(gap + 1), savegame::tapeBufferAddress);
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

}  // namespace
