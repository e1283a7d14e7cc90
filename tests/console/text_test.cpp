// Text records in the image and their printing: fetchText, printPieces with
// the "_" line rule, and the message, location and object printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"

namespace {

using namespace std::string_literals;
using database::Address;

// A database loaded into the image without playing, with the console bound to
// an in-memory world whose output the tests read.
class Texts : public ::testing::Test {
protected:
    void load(const builder::Game& game) {
        image = builder::build(game);
        ASSERT_TRUE(harness::load(world, image.file()));
    }
    void SetUp() override { load(harness::smallGame()); }

    // Raw record bytes at an address of the image that the small game leaves free.
    static void pokeBytes(Address at, const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            database::poke(at + long(i), static_cast<unsigned char>(bytes[i]));
    }

    builder::Image image;
    console::InMemory world;
};

constexpr Address freeSpace = 0x4000;

TEST_F(Texts, FetchTextReadsUpToTheCarriageReturnAndAtMost255Bytes) {
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "abc\r", "abc"},
        {"empty", "\r", ""},
        {"line feed is a character", "a\nb\r", "a\nb"},
        {"zero byte is a character", "a\0b\rc"s, "a\0b"s},
        {"underscore kept", "a_b_\r", "a_b_"},
        {"high bytes", "\x80\xff\r", "\x80\xff"},
        {"300 bytes before the CR", std::string(300, 'k') + "\r", std::string(255, 'k')},
        {"CR as the 256th byte", std::string(255, 'm') + "\r", std::string(255, 'm')},
        {"255 bytes, no CR, then more", std::string(255, 'n') + "XYZ", std::string(255, 'n')},
        {"254 bytes then CR", std::string(254, 'p') + "\r", std::string(254, 'p')},
    };
    for (const auto& c : cases) {
        pokeBytes(freeSpace, c.bytes);
        EXPECT_EQ(console::fetchText(freeSpace), c.text) << c.what;
        pokeBytes(freeSpace, std::string(c.bytes.size(), '\0'));
    }
}

TEST_F(Texts, FetchTextOutsideTheImageReadsZeros) {
    // A record running off the top of the image goes on as zero bytes.
    pokeBytes(0x5DFC, "abc");
    EXPECT_EQ(console::fetchText(0x5DFC), "abc" + std::string(252, '\0'));
    // A record wholly outside, below the image or near the top of the address
    // space (where positions wrap to 0x0000), is 255 zero bytes.
    for (const Address a : {Address{0x0000}, Address{0x2800}, Address{0x5DFF}, Address{0xFFFE}}) {
        EXPECT_EQ(console::fetchText(a), std::string(255, '\0')) << std::hex << a;
    }
    // Below the image the record runs on into it.
    pokeBytes(0x2A00, std::string(1, char(database::textEnd)));
    EXPECT_EQ(console::fetchText(0x29FE), std::string(2, '\0'));
}

struct PiecesCase {
    std::string text;
    std::string shown;
};

TEST_F(Texts, PrintPiecesEndsALineAtEachUnderscore) {
    const PiecesCase cases[] = {
        {"You see nothing special._", "You see nothing special.\n"},
        {"abc_def_", "abc\ndef\n"},
        {"abc__", "abc\n\n"},
        {"a__b_", "a\n\nb\n"},
        {"abc_d", "abc\nd\n"},
        {"abc_def", "abc\ndef\n"},
        {"_", "\n"},
        {"__", "\n\n"},
        {"", "\n"},
        {"abc", "abc\n"},
        {"_abc", "\nabc\n"},
        {"a_b_c", "a\nb\nc\n"},
        // A zero byte only cuts what its own line shows; the breaks stay.
        {"ab\0c_de"s, "ab\nde\n"},
        {"a_\0b_c"s, "a\n\nc\n"},
        {"a\0_b"s, "a\nb\n"},
    };
    for (const auto& c : cases) {
        world.output.clear();
        console::printPieces(c.text);
        EXPECT_EQ(world.output, c.shown) << "text '" << c.text << "'";
    }
}

TEST_F(Texts, DescribeLocationPrefixesYouAre) {
    const PiecesCase cases[] = {
        {"in a cave._", "You are in a cave.\n"},  {"", "You are \n"},
        {"_in a cave_", "You are \nin a cave\n"}, {"in a hall_It echoes.", "You are in a hall\nIt echoes.\n"},
        {"by a lake", "You are by a lake\n"},
    };
    builder::Game game = harness::smallGame();
    game.locations.clear();
    for (const auto& c : cases) game.locations.push_back({c.text, {}});
    load(game);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        world.output.clear();
        console::describeLocation(int(n));
        EXPECT_EQ(world.output, cases[n].shown) << "location " << n;
    }
}

TEST_F(Texts, PrintObjectDescriptionIsOneLineUnderscoresAndAll) {
    const PiecesCase cases[] = {
        {"a brass lamp_", "a brass lamp_\n"},
        {"a_b_c", "a_b_c\n"},
        {"", "\n"},
        {"a lamp\0 and more"s, "a lamp\n"},
    };
    builder::Game game = harness::smallGame();
    game.objects.clear();
    for (const auto& c : cases) game.objects.push_back({0, 0, c.text});
    load(game);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        world.output.clear();
        console::printObjectDescription(database::objectDescriptionField(long(n)));
        EXPECT_EQ(world.output, cases[n].shown) << "object " << n;
    }
}

TEST_F(Texts, PrintMessageFollowsTheMessageTable) {
    builder::Game game = harness::smallGame();
    game.messages = {"zero_", "one_two", "", "__", "last."};
    load(game);
    const std::string shown[] = {"zero\n", "one\ntwo\n", "\n", "\n\n", "last.\n"};
    for (int n = 0; n < 5; ++n) {
        world.output.clear();
        console::printMessage(n);
        EXPECT_EQ(world.output, shown[n]) << "message " << n;
    }
}

}  // namespace
