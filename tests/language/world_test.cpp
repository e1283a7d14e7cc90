// The forms that describe the world compile to the same bytes as the plain
// entries an author would write for them by hand; their mistakes are told
// at the line that makes them.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"

namespace {

// One row of the table below: two whole sources that must compile to identical bytes. Because
// bytes are compared, the hand version has to agree in the order of its rules too, not only in
// what a player would see, so a change to how a form is lowered needs the same change here.
struct Lowered {
    const char* name;
    // In a block of cases, the conditions before the first 'when' are repeated in front of each
    // case's own, and each case becomes an 'on' rule of its own. So 'on open lamp' with two 'when'
    // and an 'otherwise' gives three rules, each starting with 'if present lamp'. A 'stop' is
    // added so that a later case is not run as well, except where the list ends in 'describe' or
    // 'die'.
    std::string form;  // the source with the form
    // An exit with a condition becomes a rule that tests the place, then the condition, and moves
    // the player. Its refusal is a second rule that tests the place alone, so it has to come after
    // the first or it would refuse even with the gate open. An exit without 'else', such as north,
    // gets no second rule: when its condition fails, the scan goes on to the rules after it.
    std::string hand;  // the same game written without it
};

// A game on the library: the place, the lamp and the words the cases use.
const std::string head =
    "use standard\n"
    "flag gate_open\n"
    "word open \"open\"\n"
    "word heather \"heather\"\n"
    "location yard \"in a yard.\"\n"
    "  north -> yard\n";
// Kept apart from head so that a case can write a yard of its own and still use these. The hall's
// exit names yard, so a source that takes them must declare that place.
const std::string things =
    "location hall \"in a hall.\"\n"
    "  west -> yard\n"
    "object lamp \"a lamp\" at yard\n"
    "  noun \"lamp\"\n";

// A door's exits come in pairs: one rule moves the player while the door is opened, the next says
// door_shut. Its command rules follow the game's own, so the author's unlock rule, which does not
// stop, runs on into the door's replies. Of these the not_here rule is first, to catch a door at
// neither end before a command changes it, and door_only is last, since '*' would take the verbs
// from the rules above. Closing clears opened with attr_and 0xFE, which keeps the other seven
// bits; unlocking clears locked with 0xFD.
const Lowered lowered[] = {
    {"a block's cases in order, each ending the scan, the last 'otherwise'",
     head + things +
         "on open lamp\n  if present lamp\n  when flag_set gate_open\n    message \"Open already.\"\n"
         "  when held lamp\n    if flag_clear gate_open\n    set_flag gate_open\n    gain 5\n"
         "  otherwise\n    message \"Hold it first.\"\n",
     head + things +
         "on open lamp\n  if present lamp\n  if flag_set gate_open\n  message \"Open already.\"\n  stop\n"
         "on open lamp\n  if present lamp\n  if held lamp\n  if flag_clear gate_open\n  set_flag gate_open\n"
         "  gain 5\n  stop\n"
         "on open lamp\n  if present lamp\n  message \"Hold it first.\"\n  stop\n"},
    {"a case that ends its list itself gets no stop",
     head + things + "on open\n  when at hall\n    describe\n  when at yard\n    die\n",
     head + things + "on open\n  if at hall\n  describe\non open\n  if at yard\n  die\n"},
    // Without the library the examine rules follow the author's own; with
    // it they come just before its examine part (see the library's tests).
    {"an object's description answers examine while it is here",
     "word examine \"x\"\nobject lamp \"a lamp\"\n  noun \"lamp\"\n  description \"A brass lamp,\"\n"
     "    \" well used.\"\non base_word\n  stop\n" +
         fixture::base,
     "word examine \"x\"\nobject lamp \"a lamp\"\n  noun \"lamp\"\non base_word\n  stop\n" + fixture::base +
         "on examine lamp\n  if present lamp\n  message \"A brass lamp, well used.\"\n  stop\n"},
    {"a place's scenery, by its word",
     "word examine \"x\"\nword heather \"heather\"\nlocation yard \"in a yard.\"\n"
     "  description heather \"Wet heather.\"\n" +
         fixture::base,
     "word examine \"x\"\nword heather \"heather\"\nlocation yard \"in a yard.\"\n" + fixture::base +
         "on examine heather\n  if at yard\n  message \"Wet heather.\"\n  stop\n"},
    {"an exit with a condition and a refusal, tried before the game's rules",
     "use standard\nflag gate_open\nlocation yard \"in a yard.\"\n"
     "  east -> hall if gate_open else \"The gate is shut.\"\n"
     "  north -> hall if not gate_open\n"
     "  south -> hall if held lamp else refused\n" +
         things + "message refused \"No.\"\non wait\n  stop\n",
     "use standard\nflag gate_open\nlocation yard \"in a yard.\"\n" + things +
         "message refused \"No.\"\n"
         "on east\n  if at yard\n  if flag_set gate_open\n  set_location hall\n  describe\n"
         "on east\n  if at yard\n  message \"The gate is shut.\"\n  stop\n"
         "on north\n  if at yard\n  if flag_clear gate_open\n  set_location hall\n  describe\n"
         "on south\n  if at yard\n  if held lamp\n  set_location hall\n  describe\n"
         "on south\n  if at yard\n  message refused\n  stop\n"
         "on wait\n  stop\n"},
    {"a locked door with its key: exits first, its commands after the game's rules",
     "use standard\nlocation garden \"in a garden.\"\nlocation stair \"on a stair.\"\n"
     "object key \"a key\" at garden\n  noun \"key\"\n"
     "door green_door \"a green door\" locked with key\n  noun \"door\"\n  description \"Green.\"\n"
     "  from garden east -> stair\n  from stair west -> garden\n"
     "on unlock green_door\n  if flag_clear tried\n  set_flag tried\nflag tried\n",
     "use standard\nlocation garden \"in a garden.\"\nlocation stair \"on a stair.\"\n"
     "object key \"a key\" at garden\n  noun \"key\"\n"
     "object green_door \"a green door\" nowhere\n  noun \"door\"\n  attributes locked\n"
     "on east\n  if at garden\n  if attr_any green_door opened\n  set_location stair\n  describe\n"
     "on east\n  if at garden\n  message door_shut\n  stop\n"
     "on west\n  if at stair\n  if attr_any green_door opened\n  set_location garden\n  describe\n"
     "on west\n  if at stair\n  message door_shut\n  stop\n"
     "on unlock green_door\n  if flag_clear tried\n  set_flag tried\nflag tried\n"
     "word open \"open\"\nword close \"close\" \"shut\"\nword unlock \"unlock\"\nword lock \"lock\"\n"
     "on * green_door\n  if not_at garden\n  if not_at stair\n  message not_here\n  stop\n"
     "on open green_door\n  if attr_any green_door opened\n  message door_is_open\n  stop\n"
     "on open green_door\n  if attr_any green_door locked\n  message door_locked\n  stop\n"
     "on open green_door\n  attr_or green_door opened\n  message door_opens\n  stop\n"
     "on close green_door\n  if attr_none green_door opened\n  message door_is_shut\n  stop\n"
     "on close green_door\n  attr_and green_door 0xFE\n  message door_closes\n  stop\n"
     "on unlock green_door\n  if attr_none green_door locked\n  message door_not_locked\n  stop\n"
     "on unlock green_door\n  if not_carried key\n  message door_no_key\n  stop\n"
     "on unlock green_door\n  attr_and green_door 0xFD\n  message door_unlocks\n  stop\n"
     "on lock green_door\n  if attr_any green_door locked\n  message door_is_locked\n  stop\n"
     "on lock green_door\n  if attr_any green_door opened\n  message door_open_first\n  stop\n"
     "on lock green_door\n  if not_carried key\n  message door_no_key\n  stop\n"
     "on lock green_door\n  attr_or green_door locked\n  message door_locks\n  stop\n"
     "on examine green_door\n  message \"Green.\"\n  stop\n"
     "on * green_door\n  message door_only\n  stop\n"},
    {"a door without a key into a dark place: its exits keep flag dark too",
     "use standard\nlocation hall \"in a hall.\"\nlocation cave \"in a cave.\"\n  dark\n"
     "door hatch \"a hatch\" open\n  noun \"hatch\"\n  from hall down -> cave\n  from cave up -> hall\n"
     "object stone \"a stone\" at hall\n  noun \"stone\"\n",
     "use standard\nlocation hall \"in a hall.\"\nlocation cave \"in a cave.\"\n"
     "object hatch \"a hatch\" nowhere\n  noun \"hatch\"\n  attributes opened\n"
     "object stone \"a stone\" at hall\n  noun \"stone\"\n"
     "on down\n  if at hall\n  if attr_any hatch opened\n  set_flag dark\n  set_location cave\n  describe\n"
     "on down\n  if at hall\n  message door_shut\n  stop\n"
     "on up\n  if at cave\n  if attr_any hatch opened\n  clear_flag dark\n  set_location hall\n  describe\n"
     "on up\n  if at cave\n  message door_shut\n  stop\n"
     "word open \"open\"\nword close \"close\" \"shut\"\nword unlock \"unlock\"\nword lock \"lock\"\n"
     "on * hatch\n  if not_at hall\n  if not_at cave\n  message not_here\n  stop\n"
     "on open hatch\n  if attr_any hatch opened\n  message door_is_open\n  stop\n"
     "on open hatch\n  if attr_any hatch locked\n  message door_locked\n  stop\n"
     "on open hatch\n  attr_or hatch opened\n  message door_opens\n  stop\n"
     "on close hatch\n  if attr_none hatch opened\n  message door_is_shut\n  stop\n"
     "on close hatch\n  attr_and hatch 0xFE\n  message door_closes\n  stop\n"
     "on * hatch\n  message door_only\n  stop\n"},
    {"dark places: the exits between dark and lit, a rule's moves, the start in the dark",
     "use standard\nlocation pit \"in a pit.\"\n  dark\n  up -> hall\n  down -> well\n"
     "location well \"in a well.\"\n  dark\n  up -> pit\n"
     "location hall \"in a hall.\"\n  down -> pit\n  east -> well if pass\n"
     "object rope \"a rope\" at hall\n  noun \"rope\"\nword jump \"jump\"\n"
     "on jump\n  set_location hall\n  describe\non wait\n  when at hall\n    set_location pit\n",
     "use standard\nlocation pit \"in a pit.\"\n  down -> well\n"
     "location well \"in a well.\"\n  up -> pit\n"
     "location hall \"in a hall.\"\n"
     "object rope \"a rope\" at hall\n  noun \"rope\"\nword jump \"jump\"\n"
     "on up\n  if at pit\n  clear_flag dark\n  set_location hall\n  describe\n"
     "on down\n  if at hall\n  set_flag dark\n  set_location pit\n  describe\n"
     "on east\n  if at hall\n  if pass\n  set_flag dark\n  set_location well\n  describe\n"
     "on jump\n  clear_flag dark\n  set_location hall\n  describe\n"
     "on wait\n  if at hall\n  set_flag dark\n  set_location pit\n  stop\n"
     "flag dark = 255\n"},
    {"a light source: the flag kept at the head of the status table, and set at once when lit",
     "use standard\nattribute lit\nflag burning\nlocation hall \"in a hall.\"\n"
     "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n  light when lit\n"
     "object torch \"a torch\" at hall\n  noun \"torch\"\n  light when burning\n"
     "on wait\n  attr_or lamp lit\n  set_flag burning\n  describe\n"
     "every turn\n  if chance 5\n  message \"Drip.\"\n",
     "use standard\nattribute lit\nflag burning\nlocation hall \"in a hall.\"\n"
     "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n"
     "object torch \"a torch\" at hall\n  noun \"torch\"\n"
     "on wait\n  attr_or lamp lit\n  set_flag light\n  set_flag burning\n  set_flag light\n  describe\n"
     "every turn\n  clear_flag light\n"
     "every turn\n  if held lamp\n  if attr_any lamp lit\n  set_flag light\n"
     "every turn\n  if held torch\n  if flag_set burning\n  set_flag light\n"
     "every turn\n  if chance 5\n  message \"Drip.\"\n"},
};

// The dark rows depend on order inside a rule: the flag changes before 'set_location' and
// 'describe', so the place is described with the new value. An exit between two dark places, such
// as pit down to well, stays a plain exit, and a start in the dark becomes 'flag dark = 255'. For
// light sources the status table begins by clearing flag light, then one rule for each source sets
// it again; a clearing placed after them would wipe out what they set.
TEST(World, FormsCompileToTheEntriesWrittenByHand) {
    for (const Lowered& l : lowered) {
        // The rows that need the base game already append it, and the others are complete on the
        // library, so false is passed to leave the source as it is.
        const fixture::Result form = fixture::compile(l.form, false);
        const fixture::Result hand = fixture::compile(l.hand, false);
        // Asserted, not expected: the comparison below dereferences both games. The row's name and
        // the report tell which source was refused.
        ASSERT_TRUE(form.compiled) << l.name << "\n" << form.diagnostics;
        ASSERT_TRUE(hand.compiled) << l.name << "\n" << hand.diagnostics;
        // The form must compile without even a warning. This also covers what the lowering
        // generates, since a complaint about a generated rule would reach an author who did not
        // write it.
        EXPECT_EQ(form.diagnostics, "") << l.name;
        // The comparison is made inside EXPECT_TRUE, so a failure prints the row's name and not
        // two whole images.
        EXPECT_TRUE(form.compiled->image.bytes == hand.compiled->image.bytes) << l.name;
    }
}

// A mistake in a form has to be told in terms of the form, at the author's own line, and not in
// terms of the rules it is lowered to.
TEST(World, MistakesInTheFormsAreToldAtTheirLine) {
    struct Case {
        // The case stands at the head of the source, so its lines count from 1 whatever the length
        // of the base game.
        std::string source;  // before the fixture's base game
        // The first line of the report, whole: place, severity and text. A changed wording has to
        // be changed here as well.
        std::string expected;
    };
    // Lines and columns count from 1. Something missing is placed just past the last character: '
    // when' fills columns 3 to 6, so the condition it lacks is told at 2:7. Something wrong is
    // placed at its own first character: in 'base_word -> hall if gate "No."' the text starts in
    // column 29. The late 'if pass' is told at 4:8, on the condition and not on the 'if' in column
    // 5.
    const Case cases[] = {
        {"on base_word\n  message \"x\"\n  when pass\n    stop\n",
         "game.gloam:3:3: error: only conditions shared by every case come before the first 'when', found 'when'"},
        {"on base_word\n  otherwise\n    stop\n  when pass\n",
         "game.gloam:4:3: error: 'otherwise' is the last case: no case follows it, found 'when'"},
        {"every turn\n  when pass\n    stop\n",
         "game.gloam:2:3: error: a block of cases belongs to an 'on' rule, not to 'every turn', found 'when'"},
        {"on base_word\n  when\n", "game.gloam:2:7: error: expected a condition after 'when'"},
        {"on base_word\n  when pass\n    stop\n    if pass\n",
         "game.gloam:4:8: error: conditions come before actions: this 'if' follows an action"},
        {"location hall \"in a hall.\"\n  base_word -> hall if\n",
         "game.gloam:2:23: error: expected a condition or a flag's name after 'if'"},
        {"location hall \"in a hall.\"\n  base_word -> hall if gate \"No.\"\n",
         "game.gloam:2:29: error: expected 'else' and the refusal, or the end of the line, found a text"},
        {"location hall \"in a hall.\"\n  base_word -> hall if gone else \"No.\"\n",
         "game.gloam:2:24: error: unknown flag 'gone'"},
        {"location hall \"in a hall.\"\n  base_word -> hall if pass else *\n",
         "game.gloam:2:34: error: expected the refusal after 'else': a text or a message's name, found '*'"},
        {"door gate \"a gate\"\n  from base_room base_word -> base_room\n",
         "game.gloam:1:1: error: a door needs the standard library's part 'doors' (its replies and the attributes "
         "'opened' and 'locked'): take the library with 'use standard'"},
        {"door gate \"a gate\" locked\n", "game.gloam:1:26: error: expected 'with' and the key of the locked door"},
        {"use standard\ndoor gate \"a gate\"\n",
         "game.gloam:2:6: error: door 'gate' needs a noun line for the "
         "player to name it: noun \"door\""},
        {"use standard\ndoor gate \"a gate\"\n  noun \"gate\"\n  from base_room -> base_room\n",
         "game.gloam:4:18: error: expected a word name, a number or '*', found '->'"},
        {"object lamp \"a lamp\"\n  light when lit\n",
         "game.gloam:2:14: error: unknown attribute or flag 'lit': a light source gives light while it is set"},
        {"object lamp \"a lamp\"\n  light lit\n",
         "game.gloam:2:9: error: expected 'when' and the attribute or flag that makes it give light, found 'lit'"},
        {"location cave \"in a cave.\"\n  dark now\n",
         "game.gloam:2:8: error: expected the end of the line after 'dark', found 'now'"},
        {"object stone \"a stone\"\n  description\n",
         "game.gloam:2:14: error: expected the description's text in double quotes"},
        {"location hall \"in a hall.\"\n  description \"Big.\"\n",
         "game.gloam:2:15: error: expected the word of the scenery (a word's name) after 'description', found a "
         "text"},
    };
    for (const Case& c : cases) {
        // Compiled with the fixture's default, which adds the base game: names such as base_word
        // and base_room come from there.
        const fixture::Result r = fixture::compile(c.source);
        EXPECT_FALSE(r.compiled) << c.source;
        // Only the first line is compared, so errors that follow from the first mistake do not
        // matter here. What is tested is that the mistake itself is reported ahead of them.
        EXPECT_EQ(r.diagnostics.substr(0, r.diagnostics.find('\n')), c.expected) << c.source;
    }
}

}  // namespace
