// The command parser: the first word and the whole rest of the line become
// `verb` and `noun` through the vocabulary, matched exactly as typed.
#include <gtest/gtest.h>

#include <string>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "input/input.h"

namespace {

using namespace std::string_literals;

class Parser : public ::testing::Test {
protected:
    void load(const builder::Game& game) {
        image = builder::build(game);
        ASSERT_TRUE(harness::load(world, image.file()));
    }

    // A vocabulary with synonyms, a two-word text, a repeated text and words
    // of the longest length a text record holds.
    static builder::Game game() {
        builder::Game g = harness::smallGame();
        g.words = {
            {10, "look"},  {20, "take"},        {20, "get"},
            {130, "lamp"}, {131, "brass lamp"}, {132, "box"},
            {133, "box"},  {3, "north"},        {40, std::string(255, 'w')},
            {41, "a_b"},   {42, "tab\there"},
        };
        return g;
    }

    void SetUp() override { load(game()); }

    builder::Image image;
    console::InMemory world;
};

struct ParseCase {
    std::string line;
    int verb;
    int noun;
};

TEST_F(Parser, FirstWordIsTheVerbAndTheWholeRestTheNoun) {
    const ParseCase cases[] = {
        {"look", 10, -1},
        {"take lamp", 20, 130},
        {"get lamp", 20, 130},         // synonyms carry one word number
        {"take the lamp", 20, -1},     // 'the lamp' is looked up as one word
        {"take brass lamp", 20, 131},  // the whole rest is the noun
        {"take  lamp", 20, -1},        // ' lamp'
        {"take lamp ", 20, -1},        // 'lamp '
        {"look ", 10, -1},             // empty rest
        {" look", -1, -1},             // empty first word
        {"LOOK", -1, -1},
        {"Look", -1, -1},
        {"lo", -1, -1},
        {"looks", -1, -1},
        {"xyzzy lamp", -1, -1},  // an unknown verb leaves the noun unread
        {"take xyzzy", 20, -1},
        {"lamp take", 130, 20},  // the order alone decides the roles
        {"north", 3, -1},
        {"take box", 20, 132},  // the first entry of a repeated text counts
        {"", -1, -1},
        {"   ", -1, -1},
        {"take\tlamp", -1, -1},  // only a space separates words
        {"tab\there lamp", 42, 130},
        {"a_b a_b", 41, 41},
        {"look\r", -1, -1},
        {"take lamp\r", 20, -1},
        {std::string(255, 'w'), 40, -1},
        {std::string(256, 'w'), -1, -1},  // longer than any text record
        {std::string(254, 'w'), -1, -1},
        {"take " + std::string(255, 'w'), 20, 40},
    };
    for (const auto& c : cases) {
        const input::WordPair words = input::parseCommand(c.line);
        EXPECT_EQ(words.verb, c.verb) << "line '" << c.line << "'";
        EXPECT_EQ(words.noun, c.noun) << "line '" << c.line << "'";
    }
}

TEST_F(Parser, AnEmptyTextInTheVocabularyMatchesAnEmptyFirstWord) {
    builder::Game g = game();
    g.words.push_back({7, ""});
    load(g);
    EXPECT_EQ(input::parseCommand(" look").verb, 7);
    EXPECT_EQ(input::parseCommand(" look").noun, 10);
    EXPECT_EQ(input::parseCommand("take ").verb, 20);
    EXPECT_EQ(input::parseCommand("take ").noun, -1) << "an empty rest is not looked up";
}

TEST_F(Parser, TheSearchStopsAtTheEndMarker) {
    // Entry 0 is always compared, even when entry 1 already ends the table.
    builder::Game g = game();
    g.words = {{9, "only"}};
    load(g);
    EXPECT_EQ(input::lookupWord("only"), 9);
    EXPECT_EQ(input::lookupWord("look"), std::nullopt);

    // A 255 in place of entry 3's word number ends the table there: the
    // entries after it are not searched, those before still are.
    load(game());
    EXPECT_EQ(input::lookupWord("brass lamp"), 131);
    database::poke(database::vocabulary + 3 * 3, 255);
    EXPECT_EQ(input::lookupWord("take"), 20);
    EXPECT_EQ(input::lookupWord("get"), 20);
    EXPECT_EQ(input::lookupWord("lamp"), std::nullopt);
    EXPECT_EQ(input::lookupWord("brass lamp"), std::nullopt);
    EXPECT_EQ(input::parseCommand("take lamp").verb, 20);
    EXPECT_EQ(input::parseCommand("take lamp").noun, -1);
}

TEST_F(Parser, AVocabularyRunningOffTheImageEndsThere) {
    // A vocabulary near the top of the image with no end marker: entries at
    // 0x5DF8, 0x5DFB and 0x5DFE are searched; the next lies outside the image
    // and ends the search instead of wrapping round into the image.
    const auto zap = static_cast<database::Address>(0x5000);
    database::poke(zap, 'z');
    database::poke(zap + 1, 'a');
    database::poke(zap + 2, 'p');
    database::poke(zap + 3, database::textEnd);
    database::vocabulary = 0x5DF8;
    database::poke(0x5DF8, 42);
    database::poke(0x5DF9, zap & 0xFF);
    database::poke(0x5DFA, zap >> 8);
    EXPECT_EQ(input::lookupWord("zap"), 42);
    EXPECT_EQ(input::lookupWord("look"), std::nullopt);
    EXPECT_EQ(input::parseCommand("zap zap").verb, 42);
    EXPECT_EQ(input::parseCommand("zap zap").noun, 42);
}

TEST(ParserInPlay, ARecognisedCommandReachesTheRules) {
    // "take lamp" runs the response for verb 20 and noun 130; "get lamp" is the
    // same command; "take box" matches no entry.
    builder::Game game = harness::smallGame();
    game.words = {{20, "take"}, {20, "get"}, {130, "lamp"}, {131, "box"}};
    game.responses = {{20, 130, {}, {database::MESSAGE, 7}}};
    const auto world = harness::play(game, "take lamp\nget lamp\ntake box\n");
    EXPECT_EQ(world.output, harness::smallOpening +
                                "?message 7\n"
                                "?message 7\n"
                                "?You can't \n"
                                "?\nBYE\n");
}

}  // namespace
