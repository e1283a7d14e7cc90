// Where the compiled game lands in the image: the snapshot areas stay free,
// objects hold no byte 255, identical lists are shared, the same source gives
// the same bytes, and a game too large says by how much.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"
#include "database/database.h"
#include "harness.h"
#include "notation/notation.h"
#include "savegame/savegame.h"

namespace {

// A game of many objects and long messages that runs past the quick-save
// area; `messages` long texts of 200 bytes each.
std::string bigGame(int objects, int messages) {
    std::string s;
    for (int n = 0; n < objects; ++n)
        s += "object o" + std::to_string(n) + " \"" + std::string(1 + n % 7, 'x') + "\"\n";
    for (int n = 0; n < messages; ++n) {
        s += "message m" + std::to_string(n) + " \"" + std::string(200, 'a' + n % 26) + std::to_string(n) + "\"\n";
    }
    s += "on base_word\n  if chance 50\n  message m0\n  stop\nevery turn\n  end_turn\n";
    return s;
}

TEST(Layout, SnapshotAreasStayFreeAndObjectsHoldNo255) {
    const int objects = 64;  // and the base's: 65
    const fixture::Result r = fixture::compile(bigGame(objects, 57));
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const builder::Image& image = r.compiled->image;
    ASSERT_GT(image.layout.end, database::tapeBufferAddress);  // the texts really run past the area
    const std::size_t quick = database::tapeBufferAddress - database::imageStart;
    for (std::size_t i = quick; i < quick + 4 * 65 + 26; ++i) EXPECT_EQ(image.bytes[i], 0) << std::hex << i;
    for (std::size_t i = database::databaseFileSize - 32; i < database::databaseFileSize; ++i) {
        EXPECT_EQ(image.bytes[i], 0) << i;
    }
    for (std::size_t i = 0; i < 4 * 65; ++i) {
        EXPECT_NE(image.bytes[i + image.layout.objectTable - database::imageStart], 255) << "object byte " << i;
    }
    EXPECT_EQ(harness::play(image.file(), "BASE\n").errors, "");
}

TEST(Layout, TheSameSourceGivesTheSameBytes) {
    const std::string source = bigGame(20, 30);
    const fixture::Result a = fixture::compile(source);
    const fixture::Result b = fixture::compile(source);
    ASSERT_TRUE(a.compiled && b.compiled);
    EXPECT_EQ(a.compiled->image.bytes, b.compiled->image.bytes);
}

TEST(Layout, IdenticalListsAreStoredOnce) {
    const fixture::Result r = fixture::compile(
        "location a \"a\"\n  1 -> b\nlocation b \"b\"\n  1 -> b\n"
        "on base_word\n  if chance 5\n  say_ok\n  stop\n"
        "on * base_word\n  if chance 5\n  say_ok\n  stop\n");
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const builder::Image& image = r.compiled->image;
    auto word = [&image](database::Address a) {
        return image.bytes[a - database::imageStart] + 256 * image.bytes[a + 1 - database::imageStart];
    };
    const database::Address rules = image.layout.responseTable;
    EXPECT_EQ(word(rules + 2), word(rules + 6 + 2));
    EXPECT_EQ(word(rules + 4), word(rules + 6 + 4));
    const database::Address places = image.layout.locationTable;
    EXPECT_EQ(word(places + 2), word(places + 4 + 2));
}

TEST(Layout, AGameTooLargeSaysByHowMuch) {
    const fixture::Result fits = fixture::compile(bigGame(10, 40));
    ASSERT_TRUE(fits.compiled) << fits.diagnostics;
    const std::size_t free = fits.compiled->image.budget.free;
    // Each message more costs 2 bytes of table and its text record (202 or 203 bytes).
    const fixture::Result over = fixture::compile(bigGame(10, 40 + static_cast<int>(free / 200) + 5));
    EXPECT_FALSE(over.compiled);
    EXPECT_NE(over.diagnostics.find("game.gloam:1:1: error: the game does not fit in the database image: it needs "),
              std::string::npos)
        << over.diagnostics;
    EXPECT_NE(over.diagnostics.find("the largest parts are texts ("), std::string::npos) << over.diagnostics;

    // The budget of the whole need comes back too, and says the same number.
    diagnostics::Report report;
    builder::Budget unfitted;
    EXPECT_FALSE(language::compile("game.gloam", bigGame(10, 40 + static_cast<int>(free / 200) + 5) + fixture::base,
                                   report, &unfitted));
    ASSERT_GT(unfitted.over, 0u);
    EXPECT_NE(over.diagnostics.find("it needs " + notation::grouped(unfitted.over) + " bytes more"), std::string::npos)
        << over.diagnostics;
}

TEST(Layout, ARawImageIsTakenAsItStands) {
    std::string source = "image  # a whole database\n";
    for (std::size_t a = 0; a < database::databaseFileSize; a += 16) {
        char line[16];
        std::snprintf(line, sizeof line, "  %04zX:", database::imageStart + a);
        source += line;
        for (int k = 0; k < 16; ++k) ((source += ' ') += "0123456789ABCDEF"[(a + k) % 16]) += '7';
        source += "\n";
    }
    const fixture::Result r = fixture::compile(source, false);
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    ASSERT_EQ(r.compiled->image.bytes.size(), database::databaseFileSize);
    EXPECT_EQ(r.compiled->image.bytes[0], 0x07);
    EXPECT_EQ(r.compiled->image.bytes[0x31], 0x17);
    // Its budget is the whole image as written, not an empty game's.
    const builder::Budget& budget = r.compiled->image.budget;
    ASSERT_EQ(budget.areas.size(), 1u);
    EXPECT_EQ(budget.areas[0].bytes, database::databaseFileSize);
    EXPECT_EQ(budget.free, 0u);
    EXPECT_EQ(budget.objects, 0u);  // its object table pointer (0x1707) is outside the image
}

}  // namespace
