// The frame of every turn: the welcome, the description of the location and
// its objects, darkness and the two countdowns, reading commands (empty lines,
// the end of input), unknown words and movement along the exits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "harness_sources.h"

namespace {

using namespace builder;
using namespace database;

// Binding a reference reads nothing from harness::loadingLine, so the order in which statics are
// initialized does not matter; the text is read when a test runs. The first test spells the line
// out literally, so a change to it cannot slip through on both sides of a comparison.
const std::string& loading = harness::loadingLine;
// Ends with message 14 of smallGame() and its newline. The blank line before a location's
// description is not included, so expected strings add it. A game must keep "message 14" as its
// opening text to use this; threeRooms() declares it so.
const std::string welcome = "WELCOME TO GLOAMDEEP\n\nmessage 14\n";

// The messages of smallGame() ("message N") with room for numbers up to 59.
std::vector<std::string> numberedMessages() {
    std::vector<std::string> messages;
    for (int n = 0; n < 60; ++n) messages.push_back("message " + std::to_string(n));
    return messages;
}

// ---- The opening ------------------------------------------------------------

TEST(Opening, WelcomeThenLocationAndOnlyTheObjectsLyingThere) {
    Game game = harness::smallGame();
    // An underscore in a message or a location's description is printed as a line break. In an
    // object's description it is printed as it stands, which "a map_" below checks.
    game.messages[14] = "Find the way out._Mind the stairs.";
    game.locations = {{"in a long hall._Dust lies thick.", {}}, {"outside.", {}}};
    // Play starts at location 0, so the lantern, the rope and the map are listed. The other four
    // entries are carried, worn, nowhere and at location 1. "You can see " is printed once, before
    // the first object found.
    game.objects = {
        {0, 0, "a lantern"},     {CARRIED, 0, "a coin"}, {0, 0, "a coil of rope"}, {WORN, 0, "a cloak"},
        {NOWHERE, 0, "a ghost"}, {1, 0, "a key"},        {0, 0, "a map_"},
    };
    EXPECT_EQ(harness::play(game, "").output,
              "PLEASE WAIT FOR THE SECOND PART TO LOAD\n"
              "WELCOME TO GLOAMDEEP\n"
              "\n"
              "Find the way out.\n"
              "Mind the stairs.\n"
              "\n"
              "You are in a long hall.\n"
              "Dust lies thick.\n"
              "You can see a lantern\n"
              "a coil of rope\n"
              "a map_\n"
              "?\n"
              "BYE\n");
}

TEST(Opening, ListingWalksTheWholeObjectTable) {
    struct Case {
        const char* name;
        std::vector<Object> objects;
        const char* listing;
    };
    // The ends of the table are what a wrong loop bound would miss. In the third row the heading
    // has to wait for the last entry; with nothing found it is left out and the prompt follows the
    // description at once.
    const Case cases[] = {
        {"nothing at the location", {{1, 0, "a key"}, {CARRIED, 0, "a coin"}, {NOWHERE, 0, "a ghost"}}, ""},
        {"only the first entry", {{0, 0, "a key"}, {1, 0, "a coin"}}, "You can see a key\n"},
        {"only the last entry", {{WORN, 0, "a hat"}, {1, 0, "a coin"}, {0, 0, "a stone"}}, "You can see a stone\n"},
        {"first and last entries",
         {{0, 0, "a key"}, {1, 0, "a coin"}, {0, 0, "a stone"}},
         "You can see a key\na stone\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = harness::smallGame();
        game.locations = {{"in a test room.", {}}, {"outside.", {}}};
        game.objects = c.objects;
        EXPECT_EQ(harness::play(game, "").output,
                  loading + welcome + "\nYou are in a test room.\n" + c.listing + "?\nBYE\n");
    }
}

TEST(Opening, ListingStopsAtTheImagesEndWithoutAnEndMarker) {
    // An object table laid over the image's last bytes (zero at start: every
    // entry lies at location 0): entries 0x5DF4, 0x5DF8 and 0x5DFC have their
    // location byte in the image, the next does not and ends the table. Their
    // description pointers are 0, outside the image: each prints an empty text.
    std::string file = build(harness::smallGame()).file();
    // The file's first two bytes hold the object table's address, low byte first: 0xF4 then 0x5D
    // gives 0x5DF4. Entries are four bytes apart, so three of them start before 0x5E00: one prints
    // "You can see " with an empty text, the other two an empty line each.
    file[0] = static_cast<char>(0xF4);
    file[1] = static_cast<char>(0x5D);
    EXPECT_EQ(harness::play(file, "").output,
              loading + welcome + "\nYou are in a test room.\nYou can see \n\n\n?\nBYE\n");
}

// ---- The end of input and empty lines ---------------------------------------

TEST(EndOfInput, EndsTheGameAtThePrompt) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> arguments;
        std::string afterOpening;
    };
    const Case cases[] = {
        {"no input at all", "", {}, "?\nBYE\n"},
        {"no input, with the trace", "", {"trace"}, "[1610]\n[1700]\n[1900]\n[3070]\n[1350]\n?\n[32767]\nBYE\n"},
        {"a last line without its newline is still played", "look", {}, "?message 5\n?\nBYE\n"},
        {"empty lines, then the end", "\n\n", {}, "???\nBYE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = harness::smallGame();
        game.responses = {{10, anyWord, {}, {MESSAGE, 5}}};
        const auto world = harness::play(game, c.input, c.arguments);
        EXPECT_EQ(world.output,
                  loading + welcome + "\nYou are in a test room.\nYou can see a test box\n" + c.afterOpening);
        EXPECT_FALSE(world.processEnded);  // the normal end, not the error state
        EXPECT_EQ(world.errors, "");
    }
}

TEST(ReadingCommands, EmptyLinesRepromptWithoutCostingATurn) {
    struct Case {
        const char* name;
        std::string input;
        std::string afterOpening;
    };
    const Case cases[] = {
        {"empty lines before two commands", "\n\n\nlook\n\nscore\n",
         "????message 5\n??Your score is 0 out of 250\nYou have taken 2 turns\n\n?\nBYE\n"},
        // A line of blanks is a command: its first word is not in the vocabulary.
        {"a line of blanks is a turn", "   \nscore\n",
         "?message 21\n?Your score is 0 out of 250\nYou have taken 2 turns\n\n?\nBYE\n"},
        {"an unknown word costs a turn like any other command", "xyzzy\nlook\nscore\n",
         "?message 21\n?message 5\n?Your score is 0 out of 250\nYou have taken 3 turns\n\n?\nBYE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = harness::smallGame();
        game.words.push_back({11, "score"});
        game.responses = {{10, anyWord, {}, {MESSAGE, 5}}, {11, anyWord, {}, {SHOW_SCORE}}};
        // Fixes the draw of rnd(3) at 1, so that unknown words get message 21 in each run; a draw
        // of 3 would give message 22.
        EXPECT_EQ(harness::play(game, c.input, {}, harness::clockFor(3, 1)).output,
                  loading + welcome + "\nYou are in a test room.\nYou can see a test box\n" + c.afterOpening);
    }
}

// ---- Unknown first words ----------------------------------------------------

// Message 21 comes two times in three, 22 the third; either way the status
// table is scanned again at once: no response entry runs and the location is
// not described again.
TEST(UnknownWord, GetsMessage21Or22AndSkipsTheResponseTable) {
    struct Case {
        const char* input;
        int rnd3;
        const char* reply;
    };
    // A known noun after an unknown first word changes nothing. "LOOK" is unknown because the
    // vocabulary holds "look" and the comparison minds the case of letters.
    const Case cases[] = {
        {"xyzzy\n", 1, "message 21\n"}, {"xyzzy\n", 2, "message 21\n"},
        {"xyzzy\n", 3, "message 22\n"}, {"xyzzy box\n", 3, "message 22\n"},
        {"LOOK\n", 1, "message 21\n"},  {"box\n", 2, "the catch-all entry\n"},  // a known word stands as a verb
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " with rnd(3) = " + std::to_string(c.rnd3));
        Game game = harness::smallGame();
        game.messages[21] = "message 21";
        game.messages[5] = "the catch-all entry";
        // Matches whatever is typed, so a scan of the response table after an unknown word would
        // show this text in the output. The "box" row proves that the entry does run for a known
        // word.
        game.responses = {{anyWord, anyWord, {}, {MESSAGE, 5}}};
        EXPECT_EQ(harness::play(game, c.input, {}, harness::clockFor(3, c.rnd3)).output,
                  loading + welcome + "\nYou are in a test room.\nYou can see a test box\n?" + c.reply + "?\nBYE\n");
    }
}

// ---- Darkness ---------------------------------------------------------------

TEST(Darkness, Flag0WithoutFlag8HidesTheLocationAndSpeaksAtEveryTurnEnd) {
    // In the dark, message 0 is followed by the message whose number rnd(3) gives: 1 here, 3 in
    // dark3. Message 2 gets a text of its own below though no row expects it, so a wrong pick
    // would show.
    const std::string dark1 = "It is too dark to see.\nYou hear a drip.\n";
    const std::string dark3 = "It is too dark to see.\nA cold draught blows.\n";
    const std::string lit = "\nYou are in a test room.\nYou can see a test box\n";
    struct Case {
        const char* name;
        int flag0, flag8, rnd3;
        std::string afterWelcome;
    };
    // The flags are tested for zero or not zero, hence values such as 7, 200 and 255. A lit
    // location is described once, at the opening, while the dark text comes again after "look"
    // because it belongs to the end of a turn.
    const Case cases[] = {
        {"neither flag", 0, 0, 1, lit + "?message 5\n?\nBYE\n"},
        {"flag 0 set", 1, 0, 1, "\n" + dark1 + "?message 5\n" + dark1 + "?\nBYE\n"},
        {"flag 0 at 255, third dark message", 255, 0, 3, "\n" + dark3 + "?message 5\n" + dark3 + "?\nBYE\n"},
        {"flag 0 with light", 1, 1, 1, lit + "?message 5\n?\nBYE\n"},
        {"strong light", 7, 200, 3, lit + "?message 5\n?\nBYE\n"},
        {"light alone", 0, 9, 1, lit + "?message 5\n?\nBYE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = harness::smallGame();
        game.messages[0] = "It is too dark to see.";
        game.messages[1] = "You hear a drip.";
        game.messages[2] = "Something scuttles past.";
        game.messages[3] = "A cold draught blows.";
        game.flags[0] = static_cast<std::uint8_t>(c.flag0);
        game.flags[8] = static_cast<std::uint8_t>(c.flag8);
        game.responses = {{10, anyWord, {}, {MESSAGE, 5}}};
        EXPECT_EQ(harness::play(game, "look\n", {}, harness::clockFor(3, c.rnd3)).output,
                  loading + welcome + c.afterWelcome);
    }
}

// Flag 3 counts down before every command, flag 4 only before commands given
// in the dark; neither goes below 0. The status table reports both.
TEST(Darkness, CountdownsOfFlags3And4) {
    struct Case {
        const char* name;
        int flag0, flag8;
        std::string afterWelcome;
    };
    const std::string dark = "message 0\nmessage 2\n";
    // The status table is scanned before each prompt, so the reports show the flags after each
    // countdown. Flag 3 starts at 2 and reads 2, 1, 0, 0; the third command is there to check that
    // it stops at 0. In the dark the reports come before the darkness text, which closes the turn.
    const Case cases[] = {
        {"lit", 0, 0,
         "\nYou are in a test room.\nYou can see a test box\n"
         "three at 2\nfour at 2\n?three at 1\nfour at 2\n?three at 0\nfour at 2\n?three at 0\nfour at 2\n?\nBYE\n"},
        {"dark", 1, 0,
         "\nthree at 2\nfour at 2\n" + dark + "?three at 1\nfour at 1\n" + dark + "?three at 0\nfour at 0\n" + dark +
             "?three at 0\nfour at 0\n" + dark + "?\nBYE\n"},
        {"dark but lit by flag 8", 1, 1,
         "\nYou are in a test room.\nYou can see a test box\n"
         "three at 2\nfour at 2\n?three at 1\nfour at 2\n?three at 0\nfour at 2\n?three at 0\nfour at 2\n?\nBYE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = harness::smallGame();
        game.messages = numberedMessages();
        game.statuses.clear();
        // One entry for each flag and each value from 0 to 2. A flag outside that range, such as
        // 255 after a wrap below 0, would print nothing and fail the comparison. Entries run in
        // table order, so the lower value is reported first; flag 4 is never below flag 3 here,
        // which keeps "three" ahead of "four".
        for (int v = 0; v <= 2; ++v) {
            game.messages[40 + v] = "three at " + std::to_string(v);
            game.messages[50 + v] = "four at " + std::to_string(v);
            game.statuses.push_back({anyWord, anyWord, {FLAG_EQ, 3, v}, {MESSAGE, 40 + v}});
            game.statuses.push_back({anyWord, anyWord, {FLAG_EQ, 4, v}, {MESSAGE, 50 + v}});
        }
        // Has no conditions, so it must come last: reports placed after it would not be reached.
        game.statuses.push_back({anyWord, anyWord, {}, {END_TURN}});
        game.responses = {{10, anyWord, {}, {}}};
        game.flags[0] = static_cast<std::uint8_t>(c.flag0);
        game.flags[8] = static_cast<std::uint8_t>(c.flag8);
        game.flags[3] = 2;
        game.flags[4] = 2;
        EXPECT_EQ(harness::play(game, "look\nlook\nlook\n", {}, harness::clockFor(3, 2)).output,
                  loading + welcome + c.afterWelcome);
    }
}

// ---- Movement ---------------------------------------------------------------

// A hall with two pairs for "north" and a third for "south", a cellar without
// exits and an attic whose second pair leads back.
std::string threeRooms() {
    // The "on north" rule is reached only where no exit for north matches, which here means in the
    // cellar. "south" and "look" have no rule, so in the cellar they bring out the interpreter's
    // own refusals.
    return harness::compile(R"(
direction north @1 "north"
direction south @2 "south"
word look @10 "look"

message in_the_dark "message 0"
message dark_1 "message 1"
message dark_2 "message 2"
message dark_3 "message 3"
message bump @5 "You bump into the wall."
message opening "message 14"
message unknown_1 "message 21"
message unknown_2 "message 22"

location hall "in a hall."
  north -> cellar
  north -> attic
  south -> attic
location cellar "in a cellar."
location attic "in an attic."
  north -> cellar
  south -> hall

object key "a rusty key" at cellar
  noun "key"

on north
  message bump
every turn
  end_turn
)");
}

TEST(Movement, FollowsTheFirstPairForTheVerb) {
    const std::string cellar = "\nYou are in a cellar.\nYou can see a rusty key\n";
    const std::string attic = "\nYou are in an attic.\n";
    const std::string hall = "\nYou are in a hall.\n";
    struct Case {
        const char* name;
        const char* input;
        std::string afterOpening;
    };
    // The scan stops at the first matching pair, so north from the hall leads to the cellar and
    // never to the attic. In the cellar "south" gets the refusal for a direction, and "look", word
    // 10, the short one that ends in a blank.
    const Case cases[] = {
        {"the earlier of two pairs for one word", "north\n", cellar + "?\nBYE\n"},
        {"the noun plays no part", "north key\n", cellar + "?\nBYE\n"},
        {"an unknown noun plays no part either", "north xyzzy\n", cellar + "?\nBYE\n"},
        {"a pair after two others", "south\n", attic + "?\nBYE\n"},
        {"there and back by a second pair", "south\nsouth\n", attic + "?" + hall + "?\nBYE\n"},
        // In the cellar every command falls through to the response table.
        {"a location without exits", "north\nnorth\nsouth\nlook\n",
         cellar + "?You bump into the wall.\n?You can't go in that direction\n?You can't \n?\nBYE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(harness::play(threeRooms(), c.input).output, loading + welcome + hall + "?" + c.afterOpening);
    }
}

// 1450 runs on into 1510 for the first pair, so [1510] is written only for the
// pairs after it; 1600 runs on into 1610.
TEST(Movement, TraceNamesOnlyTheLaterPairs) {
    struct Case {
        const char* name;
        const char* input;
        std::string afterOpening;
    };
    // The trace of a turn's end, prompt included. It is the same after the opening, a move and a
    // refusal. No newline follows "?", so the next trace number stands on the prompt's own line.
    const std::string turnEnd = "[1610]\n[1700]\n[1900]\n[3070]\n[1350]\n?";
    // "south" is the hall's third pair, so [1510] appears twice, for pairs two and three, before
    // the move writes [1100]. The cellar has no pairs, so no [1510] is written there.
    const Case cases[] = {
        {"first pair", "north\n", "[1100]\n\nYou are in a cellar.\nYou can see a rusty key\n" + turnEnd},
        {"third pair", "south\n", "[1510]\n[1510]\n[1100]\n\nYou are in an attic.\n" + turnEnd},
        {"no pair in the cellar", "north\nsouth\n",
         "[1100]\n\nYou are in a cellar.\nYou can see a rusty key\n" + turnEnd +
             "[1600]\n[1700]\n[1610]\nYou can't go in that direction\n[1300]\n" + turnEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(harness::play(threeRooms(), c.input, {"trace"}).output,
                  loading + welcome + "\nYou are in a hall.\n" + turnEnd + c.afterOpening + "\n[32767]\nBYE\n");
    }
}

}  // namespace
