// Each construct of the language: the numbers and bytes it compiles to, and
// how the compiled game plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "database/database.h"
#include "harness.h"

namespace {

using builder::Game;

// Compiles a snippet followed by fixture::base and hands back the game the compiler built, so that
// tests can compare its tables number by number. The diagnostics must be empty, so a mere warning
// fails the test as well. After a failed compile an empty Game comes back and the test goes on,
// which is why sizes are asserted before tables are indexed in several tests.
Game gameOf(const std::string& snippet) {
    const fixture::Result r = fixture::compile(snippet);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a Game cannot do.
    EXPECT_TRUE(r.compiled) << r.diagnostics;
    EXPECT_EQ(r.diagnostics, "");
    return r.compiled ? r.compiled->game : Game{};
}

TEST(Constructs, NumbersFollowDeclarationOrderAndPins) {
    // Pinned numbers are kept free first, then the unpinned names take the lowest free ones in
    // source order. The note is declared after the cloak but gets 1, because the cloak is pinned
    // to 2.
    const Game g = gameOf(
        "location hall \"in a hall._\"\n"
        "location vault @3 \"in a vault._\"\n"
        "object coin \"a coin\" at vault\n"
        "object cloak @2 \"a cloak\" worn\n"
        "object note \"a note\" carried\n"
        "flag rope\n"
        "flag bell @12 = 7\n"
        "flag tide = 3\n"
        "flag capacity = 4\n"
        "attribute lit\n"
        "attribute wearable @3\n"
        "attribute heavy\n"
        "message hint \"Try harder.\"\n"
        "message @40 \"Forty.\"\n");
    // Locations: hall 0, a gap at 1 and 2, vault 3, base_room 1.
    ASSERT_EQ(g.locations.size(), 4u);
    EXPECT_EQ(g.locations[0].description, "in a hall._");
    EXPECT_EQ(g.locations[1].description, "in a room._");
    EXPECT_EQ(g.locations[2].description, "");
    // A number that nothing declares still has its place in the table, as a location without text
    // or exits, so that an index always equals a number.
    EXPECT_TRUE(g.locations[2].exits.empty());
    // Objects: coin 0, note 1, cloak 2, base_thing 3.
    ASSERT_EQ(g.objects.size(), 4u);
    EXPECT_EQ(g.objects[0].location, 3);
    EXPECT_EQ(g.objects[1].location, database::CARRIED);
    EXPECT_EQ(g.objects[2].location, database::WORN);
    EXPECT_EQ(g.objects[3].location, database::NOWHERE);
    // Flags: rope 2, bell 12, tide 5; capacity is 20.
    EXPECT_EQ(g.flags[12], 7);
    // The first two unpinned flags get 2 and 5: flags 0 and 1 are passed over, and so are 3 and 4,
    // the two countdowns. The capacity is 20 by its name alone, without a pin.
    EXPECT_EQ(g.flags[5], 3);
    EXPECT_EQ(g.flags[20], 4);
    EXPECT_EQ(g.flags[2], 0);
    // Flag 1 counts the note, the one object that starts carried, unless given.
    EXPECT_EQ(g.flags[1], 1);
    EXPECT_EQ(gameOf("object note \"a note\" carried\nflag carried = 0\n").flags[1], 0);
    // Messages: hint 4, the gap up to 40 empty.
    ASSERT_EQ(g.messages.size(), 41u);
    // Numbers 0 to 3 belong to the darkness messages of the base, so 4 is the first one free. The
    // highest pin, 40, sets the table's size at 41.
    EXPECT_EQ(g.messages[4], "Try harder.");
    EXPECT_EQ(g.messages[5], "");
    EXPECT_EQ(g.messages[40], "Forty.");
    EXPECT_EQ(g.messages[14], "hello");
    EXPECT_EQ(g.messages[22], "eh?");
}

TEST(Constructs, AttributesAndMasks) {
    const Game g = gameOf(
        "attribute lit\n"
        "attribute wearable @3\n"
        "attribute heavy\n"
        "object cloak \"a cloak\"\n"
        "  attributes wearable | heavy | 0x40\n"
        "on base_word\n"
        "  if attr_any cloak lit | 0x80\n"
        "  attr_and cloak heavy\n");
    // An attribute's number is its bit: lit is bit 0 (1), heavy the next free bit 1 (2) and
    // wearable, pinned to 3, is 8. The cloak's byte is 8 + 2 + 64 = 74.
    EXPECT_EQ(g.objects[0].attributes, 8 | 2 | 0x40);
    EXPECT_EQ(g.responses[0].conditions, (std::vector<int>{database::ATTR_ANY, 0, 0x81}));
    EXPECT_EQ(g.responses[0].actions, (std::vector<int>{database::ATTR_AND, 0, 2}));
}

TEST(Constructs, WordsDirectionsNounsAndTheVocabularyOrder) {
    const Game g = gameOf(
        "direction north \"N\" \"NORTH\"\n"
        "word take \"TAKE\" \"GET\"\n"
        "object lamp \"a lamp\"\n"
        "  noun \"LAMP\"\n"
        "  noun \"LANTERN\"\n"
        "direction up \"U\"\n"
        "word xyzzy @200 \"XYZZY\"\n"
        "word take \"PICK\"\n"
        "word empty\n"
        "on take lamp\n"
        "  stop\n"
        "on empty\n"
        "  stop\n");
    // Directions count from 0, words from 9, and an object's nouns share the word 128 plus the
    // object's number. Entries keep source order and are not sorted by number: "PICK" adds to word
    // 9 but stands after word 200. The word without texts takes number 10 and leaves no entry, so
    // base_word is 11.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "N"},         {0, "NORTH"}, {9, "TAKE"},    {9, "GET"},  {128, "LAMP"},
        {128, "LANTERN"}, {1, "U"},     {200, "XYZZY"}, {9, "PICK"}, {11, "BASE"},
    };
    ASSERT_EQ(g.words.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g.words[i].number, expected[i].first) << i;
        EXPECT_EQ(g.words[i].text, expected[i].second) << i;
    }
    EXPECT_EQ(g.responses[0].verb, 9);
    EXPECT_EQ(g.responses[0].noun, 128);
    EXPECT_EQ(g.responses[1].verb, 10);  // a word without texts still has its number
    EXPECT_EQ(g.responses[1].noun, builder::anyWord);
}

TEST(Constructs, TextsJoinAndEscape) {
    const Game g = gameOf(
        "message a \"one \" \"two\"\n"
        "  \" three\"\n"
        "message b \"q\\\"\\\\\\x00\\xFFz\"\n"
        "on base_word\n"
        "  message \"inline \"\n"
        "    \"continued\"\n"
        "  message \"on one \" \"line\"\n");
    EXPECT_EQ(g.messages[4], "one two three");
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // q, quote, backslash, 0, 0xFF and z make 6.
    EXPECT_EQ(g.messages[5], std::string("q\"\\\0\xFFz", 6));
    EXPECT_EQ(g.messages[6], "inline continued");
    EXPECT_EQ(g.messages[7], "on one line");
}

// What editors leave in a file (a byte order mark, CRLF line ends, tabs) and
// keywords in any case change nothing; a word named like a keyword still
// makes an exit.
TEST(Constructs, EditorBytesCaseAndKeywordNamedWords) {
    // The byte order mark is a literal of its own: joined to the next one, the escape \xBF would
    // take in the "d" of "direction" as another hexadecimal digit.
    const Game g = gameOf(
        "\xEF\xBB\xBF"
        "direction on \"ON\"\r\n"
        "LOCATION ledge \"on a ledge._\"\r\n"
        "\ton\t->\tledge\r\n"
        "  image -> ledge # a word named 'image'\r\n"
        "Word image \"IMAGE\"\r\n"
        "EVERY Turn ON on\r\n"
        "  IF At ledge\r\n"
        "  End_Turn\r\n");
    ASSERT_FALSE(g.locations.empty());
    EXPECT_EQ(g.locations[0].description, "on a ledge._");
    ASSERT_EQ(g.locations[0].exits.size(), 2u);
    EXPECT_EQ(g.locations[0].exits[0].word, 0);
    EXPECT_EQ(g.locations[0].exits[1].word, 9);
    ASSERT_EQ(g.statuses.size(), 1u);
    // In "ON on" the first is the keyword and the second the direction, word 0.
    EXPECT_EQ(g.statuses[0].verb, 0);
    EXPECT_EQ(g.statuses[0].noun, builder::anyWord);
    EXPECT_EQ(g.statuses[0].conditions, (std::vector<int>{database::AT, 0}));
    EXPECT_EQ(g.words[0].text, "ON");
}

TEST(Constructs, InlineMessagesShareTheirNumbers) {
    const Game g = gameOf(
        "on base_word\n"
        "  message \"Same.\"\n"
        "  message \"Other.\"\n"
        "  message \"Same.\"\n"
        "  message \"Named.\"\n"
        "message named \"Named.\"\n");
    // named is declared first in the numbering pass of declarations: 4, then
    // the inline texts in source order.
    const std::vector<int> actions = g.responses[0].actions;
    // Each message action is two entries, its code and the message number, so the numbers stand at
    // the odd indexes 1, 3, 5 and 7.
    ASSERT_EQ(actions.size(), 8u);
    EXPECT_EQ(actions[1], actions[5]);
    EXPECT_NE(actions[1], actions[3]);
    EXPECT_EQ(g.messages[static_cast<std::size_t>(actions[7])], "Named.");
    EXPECT_EQ(g.messages[static_cast<std::size_t>(actions[1])], "Same.");
    EXPECT_EQ(g.messages[static_cast<std::size_t>(actions[3])], "Other.");
}

TEST(Constructs, EveryOperandShapeBecomesItsBytes) {
    const Game g = gameOf(
        "attribute lit\n"
        "flag door\n"
        "object lamp \"a lamp\"\n"
        "  noun \"LAMP\"\n"
        "on base_word lamp\n"
        "  if at base_room\n"
        "  if flag_eq door 3\n"
        "  if noun_is attr_none lit\n"
        "  if noun_is held\n"
        "  if noun_is 6 9\n"
        "  if fail\n"
        "  if pass 7\n"
        "  if present 200\n"
        "  if raw 77 1\n"
        "  noun_object let_flag 4\n"
        "  noun_object say_ok\n"
        "  let_flag door 250\n"
        "  gain 0x1F\n"
        "  raw 90 0\n"
        "  skip\n"
        "every turn on * base_word\n"
        "  end_turn\n"
        "every turn\n"
        "  end_turn\n");
    ASSERT_EQ(g.responses.size(), 1u);
    EXPECT_EQ(g.responses[0].verb, 9);
    EXPECT_EQ(g.responses[0].noun, 128);
    // Each condition is its code followed by its operands. "flag_eq door 3" gives 6, 2, 3. After
    // noun_is (11) comes the inner code without its object, which the noun supplies: "held" is
    // just 11, 8. The inner code may be a plain number, as in "noun_is 6 9". An optional operand
    // left out becomes 0, so "fail" gives 80, 0.
    EXPECT_EQ(g.responses[0].conditions,
              (std::vector<int>{0, 0, 6, 2, 3, 11, 10, 1, 11, 8, 11, 6, 9, 80, 0, 81, 7, 1, 200, 77, 1}));
    // noun_object (23) drops the inner action's first operand in the same way: "let_flag 4" gives
    // 23, 15, 4, against 15, 2, 250 for the full form. "raw 90 0" and "skip" end up as the same
    // two bytes.
    EXPECT_EQ(g.responses[0].actions, (std::vector<int>{23, 15, 4, 23, 13, 15, 2, 250, 20, 31, 90, 0, 90, 0}));
    ASSERT_EQ(g.statuses.size(), 2u);
    EXPECT_EQ(g.statuses[0].verb, builder::anyWord);
    EXPECT_EQ(g.statuses[0].noun, 9);
    EXPECT_EQ(g.statuses[1].verb, builder::anyWord);
    EXPECT_EQ(g.statuses[1].noun, builder::anyWord);
}

TEST(Constructs, SymbolsNameEveryPartWithItsLine) {
    const fixture::Result r = fixture::compile(
        "flag door\n"
        "on base_word\n"
        "  message \"Hello there.\"\n"
        "every turn\n"
        "  end_turn\n");
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const builder::Symbols& s = r.compiled->symbols;
    EXPECT_EQ(s.flags.at(2).name, "door");
    EXPECT_EQ(s.flags.at(2).where.line, 1);
    EXPECT_EQ(s.flags.at(20).name, "capacity");
    EXPECT_EQ(s.locations.at(0).name, "base_room");
    EXPECT_EQ(s.locations.at(0).where.line, 6);
    EXPECT_EQ(s.objects.at(0).name, "base_thing");
    EXPECT_EQ(s.words.at(9).name, "base_word");
    // An inline message has no name of its own and gets one from its number.
    EXPECT_EQ(s.messages.at(4).name, "message_4");
    EXPECT_EQ(s.messages.at(4).where.line, 3);
    EXPECT_EQ(s.messages.at(14).name, "opening");
    ASSERT_EQ(s.responses.size(), 1u);
    EXPECT_EQ(s.responses[0].name, "on base_word *");
    EXPECT_EQ(s.responses[0].where.line, 2);
    ASSERT_EQ(s.statuses.size(), 1u);
    EXPECT_EQ(s.statuses[0].name, "every turn");
    EXPECT_EQ(s.statuses[0].where.line, 4);
}

// A small game compiled and played: exits, nouns, conditions on flags and
// objects, inline messages, the status table and the interpreter's messages.
TEST(Constructs, ACompiledGamePlays) {
    diagnostics::Report report;
    const auto compiled = language::compile("play.gloam", R"(
direction north "N"
direction south "S"
word take "TAKE"
word ring "RING"
word quit "QUIT"
flag rung
flag capacity = 4
message in_the_dark "It is dark."
message dark_1 "d1"
message dark_2 "d2"
message dark_3 "d3"
message opening "Hello._"
message unknown_1 "What?"
message unknown_2 "Eh?"
location yard "in a yard._"
  north -> hall
location hall "in a hall._"
  south -> yard
object bell "a bell" at hall
  noun "BELL"
on take bell
  if present bell
  get bell
  stop
on ring bell
  if held bell
  message "Dong!"
  set_flag rung
  stop
on ring
  message "You have nothing to ring."
  stop
on quit
  end_game
every turn
  if flag_set rung
  if at yard
  message "The yard echoes."
  clear_flag rung
every turn
  end_turn
)",
                                            report);
    ASSERT_TRUE(compiled) << report.render();
    // The first RING has no noun and falls to the general rule. N, TAKE BELL and S fetch the bell
    // from the hall, and RING BELL in the yard then sets the flag that the status table tests at
    // the end of the same turn.
    const auto world = harness::play(compiled->image.file(), "RING\nN\nTAKE BELL\nS\nRING BELL\nFOO\nQUIT\n");
    EXPECT_EQ(world.errors, "");
    EXPECT_NE(world.output.find("Hello.\n"), std::string::npos) << world.output;
    EXPECT_NE(world.output.find("You have nothing to ring."), std::string::npos) << world.output;
    EXPECT_NE(world.output.find("You are in a hall.\nYou can see a bell"), std::string::npos) << world.output;
    EXPECT_NE(world.output.find("Dong!\nThe yard echoes."), std::string::npos) << world.output;
    EXPECT_NE(world.output.find("What?"), std::string::npos) << world.output;
}

}  // namespace
