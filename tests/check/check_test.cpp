// The checker's play analysis: each problem it finds on small games, and the
// sound game it leaves alone.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "check/check.h"
#include "fixture.h"

namespace {

using namespace fixture;

// The warnings of a game as "[id] message", in the order found.
std::vector<std::string> warningsOf(const Game& game, const Symbols& symbols) {
    // A fresh report for each call, so findings of one game never mix with those of another.
    diagnostics::Report report;
    check::playProblems(game, symbols, report);
    std::vector<std::string> out;
    for (const diagnostics::Diagnostic& d : report.items()) {
        // Play analysis may only warn. The check is non-fatal, so a finding of another severity
        // fails the test but still goes into the returned list, where the caller's comparison
        // shows its text.
        EXPECT_EQ(d.severity, diagnostics::Severity::WARNING);
        out.push_back("[" + d.id + "] " + d.message);
    }
    return out;
}

// Builds the symbols from the game as it stands at the call, after a case has changed it. That is
// how parts added by a case get names such as 'place_2' in the expected texts.
std::vector<std::string> warningsOf(const Game& game) { return warningsOf(game, symbolsFor(game)); }

// The baseline for the tests that start from this game: since it yields no warning of its own, a
// case can list its complete expected output and put every entry down to its own change. A fixture
// edit that adds a warning here would also upset those cases.
TEST(Check, TheSoundGameHasNoWarnings) { EXPECT_EQ(warningsOf(soundGame()), std::vector<std::string>{}); }

// One row of a table test: a single alteration of the sound game and everything the checker must
// then say about it.
struct Case {
    const char* name;
    // Edits the game in place. The edit has to leave the rest sound, for instance by giving an
    // added word a use, or side warnings join the one under test.
    std::function<void(Game&)> change;
    // The whole list in the order found, not a subset; an empty list means the change must go
    // unnoticed.
    std::vector<std::string> expected;
};

// Runs each row on its own newly made sound game, so rows are independent and can be reordered. A
// mismatch is reported under the row's name and does not stop the rows after it.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Game game = soundGame();
        c.change(game);
        EXPECT_EQ(warningsOf(game), c.expected) << c.name;
    }
}

TEST(Check, Places) {
    runCases({
        {"a place nothing leads to",
         [](Game& g) {
             // The sound game has places 0 and 1, so the added one gets number 2. It has no exits
             // and none lead to it.
             g.locations.push_back({"in a vault._", {}});
         },
         {"[unreachable-location] location 2 'place_2' cannot be reached: no exit or set_location leads there "
          "from location 0"}},
        {"a filler place between pinned numbers is no problem",
         [](Game& g) {
             // Differs from the row above only in its empty description, which is what marks a
             // number as filler and keeps the unreachable warning away.
             g.locations.push_back({"", {}});
         },
         {}},
        {"set_location from a reached place reaches",
         [](Game& g) {
             g.locations.push_back({"in a vault._", {}});
             // The rule needs the player at place 1, which can be reached from 0, so its target 2
             // counts as reached too.
             addResponse(g, {13, 128, {AT, 1}, {SET_LOCATION, 2, DESCRIBE}});
         },
         {}},
        {"set_location from an unreached place does not",
         [](Game& g) {
             g.locations.push_back({"in a vault._", {}});
             // Places 2 and 3 lead only to each other: the crypt's exit goes to 2, and the rule
             // that goes to 3 needs the player at 2. Following links without starting from place 0
             // would wrongly accept both.
             g.locations.push_back({"in a crypt._", {{1, 2}}});
             addResponse(g, {13, 128, {AT, 2}, {SET_LOCATION, 3, DESCRIBE}});
         },
         {"[unreachable-location] location 2 'place_2' cannot be reached: no exit or set_location leads there "
          "from location 0",
          "[unreachable-location] location 3 'place_3' cannot be reached: no exit or set_location leads there "
          "from location 0"}},
        {"noun_object set_location reaches the places the nouns name",
         [](Game& g) {
             g.locations.push_back({"in a vault._", {}});
             // Noun 130 stands for number 130 - 128 = 2, the vault. The rule has no fixed target,
             // so the checker has to go through the vocabulary's nouns to find where it can lead.
             g.words.push_back({130, "VAULT"});
             addResponse(g, {13, anyWord, {}, {NOUN_OBJECT, SET_LOCATION, DESCRIBE}});
         },
         {}},
        {"exits that lead nowhere, are never taken, or use no word",
         [](Game& g) {
             // Three separate faults on one place: word 0 leads to a missing place 7, word 1
             // already has an exit here, and word 5 is not in the vocabulary. Each gets its own
             // warning, in the order the exits were added.
             g.locations[1].exits.push_back({0, 7});
             g.locations[1].exits.push_back({1, 1});
             g.locations[1].exits.push_back({5, 0});
         },
         {"[missing-location] location 1 'stair': the exit by word 'north' leads to location 7, which has no "
          "entry",
          "[shadowed-exit] location 1 'stair': a second exit by word 'south' is never taken: the first one "
          "always wins",
          "[unknown-word] location 1 'stair': the exit by word 5 is never taken: no word of the vocabulary has "
          "that number"}},
        {"set_location to a place without an entry",
         [](Game& g) {
             // addResponse puts the rule in front of the closing rule for any command, so the
             // first one added is number 4, as the expected text says.
             addResponse(g, {13, 128, {}, {SET_LOCATION, 9, DESCRIBE}});
         },
         {"[missing-location] response 4 'response_4': set_location 9 moves the player to a location that has "
          "no entry"}},
    });
}

TEST(Check, MessagesObjectsAndWords) {
    runCases({
        {"a message nothing prints",
         [](Game& g) { g.messages[5] = "Nobody reads this."; },
         {"[unused-message] message 5 'message_5' is never used"}},
        {"noun_object message prints the messages the nouns name: word 133 gives message 5",
         [](Game& g) {
             g.messages[5] = "Read by noun.";
             g.words.push_back({133, "SCROLL"});
             addResponse(g, {13, anyWord, {}, {NOUN_OBJECT, ActionCode::MESSAGE, STOP}});
         },
         {}},
        {"with noun_is, only the nouns from 128 reach noun_object: word 5 would give message 133",
         [](Game& g) {
             // Without the restriction, noun 5 would give 5 - 128 = -123, which wraps in a byte to
             // 133. The table is grown to 134 entries so that message 133 exists; the empty ones
             // in between draw no warning.
             g.messages.resize(134, "");
             g.messages[133] = "Read by noun.";
             g.words.push_back({5, "UP"});
             // Gives word 5 a use, which keeps an unused-word warning out of the list. The exit
             // leads back to its own place, so the map's reach is unchanged.
             g.locations[0].exits.push_back({5, 0});
             // noun_is present can pass only for nouns from 128 up, so noun 5 never gets as far as
             // the message action and message 133 stays unused.
             addResponse(g, {13, anyWord, {NOUN_IS, PRESENT}, {NOUN_OBJECT, ActionCode::MESSAGE, STOP}});
         },
         {"[unused-message] message 133 'message_133' is never used"}},
        {"a message number without an entry, and the interpreter's own missing",
         [](Game& g) {
             // Leaves messages 0 to 21, so number 22 is the first one gone. No rule has to name it
             // for the warning, because the interpreter prints it by itself.
             g.messages.resize(22);
             g.statuses[0].actions = {ActionCode::MESSAGE, 40, SET_FLAG, 9};
             g.messages[4] = "";
         },
         {"[missing-message] message 22, which the interpreter prints for a command whose first word it does "
          "not know, has no entry",
          "[missing-message] status 0 'status_0': message 40 has no entry"}},
        {"an object no rule names and no noun reads",
         [](Game& g) {
             g.objects.push_back({0, 0, "a pebble"});
         },
         {"[unused-object] object 1 'thing_1' is never used: no rule names it or reads its noun"}},
        {"an object whose noun a rule header names",
         [](Game& g) {
             g.objects.push_back({0, 0, "a pebble"});
             g.words.push_back({129, "PEBBLE"});
             // The rule never names object 1 as an operand; its header noun 129 does so, as 129 -
             // 128 = 1. The header also counts as a use of the word.
             addResponse(g, {13, 129, {}, {ActionCode::MESSAGE, 4, STOP}});
         },
         {}},
        {"an object's noun with no rule using nouns or naming it",
         [](Game& g) {
             g.objects.push_back({0, 0, "a pebble"});
             // Having a word is not enough to make object 1 used: with no rule reading the noun,
             // both the object and its word are reported.
             g.words.push_back({129, "PEBBLE"});
         },
         {"[unused-object] object 1 'thing_1' is never used: no rule names it or reads its noun",
          "[unused-word] word 129 'word_129' is never used: no rule or exit names it"}},
        {"noun_is makes every object noun used",
         [](Game& g) {
             g.objects.push_back({0, 0, "a pebble"});
             g.words.push_back({129, "PEBBLE"});
             // A rule for any noun that reads the noun as an object can be meant for whichever
             // noun is typed, so object 1 and word 129 both count as used without being named.
             addResponse(g, {13, anyWord, {NOUN_IS, PRESENT}, {ActionCode::MESSAGE, 4, STOP}});
         },
         {}},
        {"objects beyond the table",
         [](Game& g) {
             // swap takes one operand and exchanges that object with the next number. Object 0
             // exists but 0 + 1 = 1 does not, so the warning is about the partner and not the
             // operand.
             addResponse(g, {13, 128, {PRESENT, 9}, {SWAP, 0, STOP}});
         },
         {"[missing-object] response 4 'response_4': condition present 9 names an object that has no entry",
          "[missing-object] response 4 'response_4': swap 0 exchanges it with object 1, which has no entry"}},
        {"a word nothing uses, and a header word the vocabulary lacks",
         [](Game& g) {
             g.words.push_back({14, "XYZZY"});
             // Word 40 is missing from the vocabulary, so no typed command can match this header.
             // Word 14 is the opposite case: it is in the vocabulary but nothing refers to it.
             addResponse(g, {40, anyWord, {}, {ActionCode::MESSAGE, 4}});
         },
         {"[unknown-word] response 4 'response_4' never matches: no word of the vocabulary has the number 40",
          "[unused-word] word 14 'word_14' is never used: no rule or exit names it"}},
    });
}

TEST(Check, RulesThatNeverFire) {
    // The tail shared by the rows where response 0 shadows a later one. Those rows insert at the
    // front, which moves the sound game's response 0 to number 1, or to 2 when a second entry is
    // inserted as well.
    const std::string shadow =
        " can never fire: response 0 'response_0' before it matches the same commands, "
        "passes whenever it would, and always ends the scan";
    runCases({
        {"an earlier entry for any noun without conditions",
         [](Game& g) {
             // Covers verb 10 with every noun, has no condition and ends in stop, so the original
             // rule for 10 and 128 is never reached. Rules for other verbs are untouched and must
             // not be reported.
             g.responses.insert(g.responses.begin(), {10, anyWord, {}, {ActionCode::MESSAGE, 4, STOP}});
         },
         {"[shadowed-rule] response 1 'response_1'" + shadow}},
        {"an earlier entry whose conditions are a part of the later one's",
         [](Game& g) {
             g.responses.insert(g.responses.begin(), {10, 128, {}, {ActionCode::MESSAGE, 4, DESCRIBE}});
             g.responses[0].conditions = {PRESENT, 0};
             // Reads as flag_eq 9 7 followed by present 0, since flag_eq takes two operands.
             // Whenever both hold, the earlier rule's present 0 holds too, so the earlier one has
             // already taken the command.
             g.responses[1].conditions = {FLAG_EQ, 9, 7, PRESENT, 0};
         },
         {"[shadowed-rule] response 1 'response_1'" + shadow}},
        {"at one place implies not_at another; flag_eq 9 0 implies flag_clear 9",
         [](Game& g) {
             // Implication goes beyond equal conditions: being at 1 means not being at 0, and a
             // flag equal to 0 is clear. end_turn counts as ending the scan just as stop and
             // describe do.
             g.responses.insert(g.responses.begin(), {10, 128, {NOT_AT, 0, FLAG_CLEAR, 9}, {END_TURN}});
             g.responses[1].conditions = {FLAG_EQ, 9, 0, AT, 1};
         },
         {"[shadowed-rule] response 1 'response_1'" + shadow}},
        {"an earlier entry with a condition the later lacks",
         [](Game& g) {
             // When flag 9 is clear the earlier rule fails and the scan goes on to the later one,
             // so there is nothing to report.
             g.responses.insert(g.responses.begin(), {10, 128, {FLAG_SET, 9}, {STOP}});
         },
         {}},
        {"an earlier entry that does not always end the scan",
         [](Game& g) {
             // Matches and always passes, but with no stop the scan carries on after the message
             // and the later rule still runs.
             g.responses.insert(g.responses.begin(), {10, 128, {}, {ActionCode::MESSAGE, 4}});
         },
         {}},
        {"an earlier entry for fewer commands",
         [](Game& g) {
             // Takes any verb with noun 128. Both original rules for that noun, now numbers 1 and
             // 2, are shadowed, and each gets its own warning.
             g.responses.insert(g.responses.begin(), {anyWord, 128, {}, {STOP}});
         },
         {"[shadowed-rule] response 1 'response_1'" + shadow, "[shadowed-rule] response 2 'response_2'" + shadow}},
        {"a chance in the earlier entry is drawn anew",
         [](Game& g) {
             // Equal chance conditions do not imply each other. The first draw can fail and the
             // second pass, so the later rule fires some of the time.
             g.responses.insert(g.responses.begin(), {10, 128, {CHANCE, 50}, {STOP}});
             g.responses[1].conditions = {CHANCE, 50};
         },
         {}},
        {"a chance above 100 always passes",
         [](Game& g) {
             // Neither chance 101 nor pass 0 can fail, so this list must be treated like an empty
             // one.
             g.responses.insert(g.responses.begin(), {10, 128, {CHANCE, 101, PASS, 0}, {STOP}});
         },
         {"[shadowed-rule] response 1 'response_1'" + shadow}},
        {"an entry between them changes what the earlier one tests",
         [](Game& g) {
             g.responses.insert(g.responses.begin(), {10, 128, {HELD, 0}, {STOP}});
             // When held 0 fails at response 0, this entry runs and does not end the scan. Its get
             // can make the object held, so the same test may pass at response 2.
             g.responses.insert(g.responses.begin() + 1, {10, anyWord, {}, {GET, 0}});
             g.responses[2].conditions = {HELD, 0};
         },
         {}},
        {"an entry between them that always ends the scan changes nothing for the later one",
         [](Game& g) {
             g.responses.insert(g.responses.begin(), {10, 128, {HELD, 0}, {STOP}});
             // If this entry runs, the scan ends here and never gets to response 2; if it does not
             // run, nothing has changed since response 0 was tested. The flag_set 9 condition
             // stops it from shadowing response 2 by itself.
             g.responses.insert(g.responses.begin() + 1, {10, anyWord, {FLAG_SET, 9}, {GET, 0, STOP}});
             g.responses[2].conditions = {HELD, 0};
         },
         {"[shadowed-rule] response 2 'response_2'" + shadow}},
        {"an entry between them for other words is never run on the way to the later one",
         [](Game& g) {
             g.responses.insert(g.responses.begin(), {10, 128, {HELD, 0}, {STOP}});
             // A command that matches response 2 has verb 10, so this entry for verb 11 is skipped
             // and its get cannot affect the held test.
             g.responses.insert(g.responses.begin() + 1, {11, anyWord, {}, {GET, 0}});
             g.responses[2].conditions = {HELD, 0};
         },
         {"[shadowed-rule] response 2 'response_2'" + shadow}},
        {"status entries after one that always ends the turn",
         [](Game& g) {
             // The status table follows the same shadowing rule as the responses. Status 1 takes
             // any words without a condition and ends the turn, so an entry added after it is
             // dead.
             g.statuses.push_back({13, anyWord, {}, {ActionCode::MESSAGE, 4}});
         },
         {"[shadowed-rule] status 2 'status_2' can never fire: status 1 'status_1' before it matches the same "
          "commands, passes whenever it would, and always ends the scan"}},
    });
}

// Which entries between two can change what the earlier one tests depends on
// the later one's words: an entry between is run on the way to it only when
// each of its words is the later one's or any word, or the later one's is any.
TEST(Check, RulesThatNeverFireByTheirWords) {
    const std::string shadow =
        "[shadowed-rule] response 6 'response_6' can never fire: response 4 'response_4' before it matches the "
        "same commands, passes whenever it would, and always ends the scan";
    // Responses 4 (earlier), 5 (between) and 6 (later), before the one for
    // any command.
    const auto three = [](int verb, int noun, int betweenVerb, int betweenNoun) {
        // Captures by value: the returned change is called after this call has ended, when its
        // parameters no longer exist.
        return [=](Game& g) {
            // The earlier and the later rule have the same words and the same held 0 test, so the
            // result depends only on whether the get 0 between them can run for a command that
            // reaches the later one.
            addResponse(g, {verb, noun, {HELD, 0}, {STOP}});
            addResponse(g, {betweenVerb, betweenNoun, {}, {GET, 0}});
            addResponse(g, {verb, noun, {HELD, 0}, {ActionCode::MESSAGE, 4, STOP}});
        };
    };
    runCases({
        {"any verb: another verb with the same noun runs between", three(anyWord, 128, 13, 128), {}},
        {"any verb: another noun never runs between", three(anyWord, 128, 13, 12), {shadow}},
        {"any noun: the same verb with a noun runs between", three(13, anyWord, 13, 128), {}},
        {"any noun: another verb never runs between", three(13, anyWord, 11, 128), {shadow}},
        {"both words: an entry for any verb and the same noun runs between", three(13, 128, anyWord, 128), {}},
        {"both words: an entry for the same verb and any noun runs between", three(13, 128, 13, anyWord), {}},
        {"both words: another noun never runs between", three(13, 128, anyWord, 12), {shadow}},
    });
}

// The status table starts over until some entry ends the turn, and no command is read before that.
// These rows cover what counts as a sure end: an unconditional entry, or several whose conditions
// leave no state out.
TEST(Check, TheStatusTableMustEndTheTurn) {
    runCases({
        {"no entry ends the turn",
         [](Game& g) { g.statuses.pop_back(); },
         {"[turn-never-ends] no entry of the status table is sure to end the turn (one for any words, with no "
          "condition that can fail, whose actions always reach end_turn): whenever no other entry ends it, the "
          "table starts over and play hangs"}},
        {"only under a condition",
         [](Game& g) {
             // With flag 9 clear, the only entry that ends the turn is skipped, so the end is no
             // longer sure.
             g.statuses[1].conditions = {FLAG_SET, 9};
         },
         {"[turn-never-ends] no entry of the status table is sure to end the turn (one for any words, with no "
          "condition that can fail, whose actions always reach end_turn): whenever no other entry ends it, the "
          "table starts over and play hangs"}},
        {"an empty table",
         [](Game& g) {
             g.statuses.clear();
             // With the status entries gone, this rule both tests and sets flag 9, which keeps the
             // flag warnings out of the expected list.
             addResponse(g, {13, 128, {AT, 1, FLAG_CLEAR, 9}, {SET_FLAG, 9, STOP}});
         },
         {"[turn-never-ends] the status table is empty: nothing ends the turn, so no command is read and play "
          "hangs"}},
        {"an entry for every pass that stops first",
         [](Game& g) {
             // Goes in ahead of the entry that ends the turn, which becomes status 2. pass 0
             // cannot fail and stop restarts the table, so status 2 is both shadowed and, as the
             // table's only sure end, out of reach.
             g.statuses.insert(g.statuses.begin() + 1, {anyWord, anyWord, {PASS, 0}, {STOP}});
         },
         {"[shadowed-rule] status 2 'status_2' can never fire: status 1 'status_1' before it matches the same "
          "commands, passes whenever it would, and always ends the scan",
          "[turn-never-ends] status 1 'status_1' runs on every pass of the status table before any entry is "
          "sure to end the turn, and it always ends the scan with stop, which starts the table over without "
          "reading a command: play hangs"}},
        {"a get that can refuse before the end of the turn",
         [](Game& g) {
             // A refused get abandons the rest of the list, so the end_turn after it is not
             // certain to run even though the entry itself has no condition.
             g.statuses[1].actions = {GET, 0, END_TURN};
         },
         {"[turn-never-ends] status 1 'status_1' runs on every pass of the status table before any entry is "
          "sure to end the turn, and its get can refuse, which starts the table over without reading a command: "
          "play hangs while it refuses"}},
        {"say_ok reads no operand, so the end of the turn follows it",
         [](Game& g) {
             // If say_ok were read as taking an operand, end_turn would be swallowed as that
             // operand and the entry would seem never to end the turn.
             g.statuses[1].actions = {SAY_OK, END_TURN};
         },
         {}},
        {"noun_object say_ok runs twice and reads no operand either",
         [](Game& g) {
             g.statuses[1].actions = {NOUN_OBJECT, SAY_OK, END_TURN};
         },
         {}},
        {"two entries whose one conditions cover every state between them",
         [](Game& g) {
             // Neither entry is sure by itself, but the player is either at 1 or not, so one of
             // the two ends the turn on each pass.
             g.statuses[1] = {anyWord, anyWord, {AT, 1}, {END_TURN}};
             g.statuses.push_back({anyWord, anyWord, {ActionCode::MESSAGE, 4}, {}});  // runs, changes nothing
             g.statuses.push_back({anyWord, anyWord, {NOT_AT, 1}, {END_TURN}});
         },
         {}},
        {"held and not_carried cover every place of an object",
         [](Game& g) {
             // not_carried 0 has to pass in every state where held 0 fails; only then does the
             // pair leave no gap. The say_ok in the second entry must not hide the end_turn after
             // it.
             g.statuses[1] = {anyWord, anyWord, {HELD, 0}, {END_TURN}};
             g.statuses.push_back({anyWord, anyWord, {NOT_CARRIED, 0}, {SAY_OK, END_TURN}});
         },
         {}},
        {"a flag changed between two covering entries leaves a gap",
         [](Game& g) {
             g.statuses[1] = {anyWord, anyWord, {FLAG_SET, 9}, {END_TURN}};
             // With flag 9 at 0, the first entry fails, this one makes the flag 255, and the last
             // then fails as well. Each condition was tested against a different value, so the two
             // no longer cover every state.
             g.statuses.push_back({anyWord, anyWord, {}, {SET_FLAG, 9}});
             g.statuses.push_back({anyWord, anyWord, {FLAG_CLEAR, 9}, {END_TURN}});
         },
         {"[turn-never-ends] no entry of the status table is sure to end the turn (one for any words, with no "
          "condition that can fail, whose actions always reach end_turn): whenever no other entry ends it, the "
          "table starts over and play hangs"}},
        {"an operand that looks like end_turn is not one",
         [](Game& g) {
             // The value of end_turn is 7, so this list is set_flag 7 and nothing else. Action
             // lists have to be walked operand by operand; looking for the byte would find an end
             // that is not there. Reading it properly also brings up flag 7 as set but never
             // tested.
             g.statuses[1].actions = {SET_FLAG, END_TURN};
         },
         {"[turn-never-ends] no entry of the status table is sure to end the turn (one for any words, with no "
          "condition that can fail, whose actions always reach end_turn): whenever no other entry ends it, the "
          "table starts over and play hangs",
          "[flag-never-tested] flag 7 is set but never tested"}},
    });
}

// The texts the interpreter prints in every game: the bare "You can't " and
// the score report's "out of 250".
TEST(Check, WhatEveryGameShares) {
    // The one text expected wherever the closing rule for any command is gone, can fail, or is
    // narrowed to one verb.
    const std::string bare =
        "[no-default-reply] no rule answers every command: one that no exit or rule takes gets the interpreter's "
        "bare \"You can't \" (\"You can't go in that direction\" for a direction); end the rules with one for any "
        "words, such as 'on *' with 'message \"You cannot do that.\"' and 'stop'";
    // Builds the expected warning for a total other than 250. For 100 it says "150 short of the
    // 250", for 300 "50 over the 250".
    const auto score = [](int total) {
        const std::string off =
            total < 250 ? std::to_string(250 - total) + " short of" : std::to_string(total - 250) + " over";
        return "[score-total] the gain actions give " + std::to_string(total) + " points in all, " + off +
               " the 250 of the interpreter's score report, which always says \"out of 250\": make them add up to "
               "250 (each gain is noted below with the total so far), or report the score with a message of the "
               "game's own instead of show_score";
    };
    runCases({
        {"no entry for any command", [](Game& g) { g.responses.pop_back(); }, {bare}},
        {"one for any command that can fail",
         [](Game& g) {
             // With flag 9 clear this rule is skipped, so some commands still go without an
             // answer.
             g.responses.back().conditions = {FLAG_SET, 9};
         },
         {bare}},
        {"one for any noun of one verb only", [](Game& g) { g.responses.back().verb = 13; }, {bare}},
        {"one whose conditions always pass",
         [](Game& g) {
             g.responses.back().conditions = {CHANCE, 101, PASS, 0};
         },
         {}},
        {"one that goes on with the scan still answers",
         [](Game& g) {
             // Only printing something matters here; a rule without stop has already answered by
             // the time the scan moves on.
             g.responses.back().actions = {ActionCode::MESSAGE, 4};
         },
         {}},
        {"an answer in the status table does not count",
         [](Game& g) {
             g.responses.pop_back();
             // Goes to the front so the entry that ends the turn stays in the table; the missing
             // reply is then the only finding.
             g.statuses.insert(g.statuses.begin(), {anyWord, anyWord, {FLAG_SET, 9}, {ActionCode::MESSAGE, 4}});
         },
         {bare}},
        {"points that add up to 100, shown by show_score",
         [](Game& g) {
             // The total is summed over all rules: 60 here and 40 in the next make 100. The two
             // rules answer the same words and both stop, so they need different places or the
             // first would shadow the second.
             addResponse(g, {13, 128, {AT, 0}, {GAIN, 60, STOP}});
             addResponse(g, {13, 128, {AT, 1}, {GAIN, 40, SHOW_SCORE, STOP}});
         },
         {score(100)}},
        {"points over 250, shown at a death",
         [](Game& g) {
             // Both gains of one list count, 200 + 100 = 300. There is no show_score here: die is
             // enough for the score report to be seen.
             addResponse(g, {13, 128, {}, {GAIN, 200, GAIN, 100, DIE}});
         },
         {score(300)}},
        {"points that add up to 250",
         [](Game& g) {
             addResponse(g, {13, 128, {AT, 0}, {GAIN, 200, STOP}});
             addResponse(g, {13, 128, {AT, 1}, {GAIN, 50, SHOW_SCORE, STOP}});
         },
         {}},
        {"points nothing reports",
         [](Game& g) {
             // Ten points fall short of 250, but without show_score or die the report never
             // appears, so its fixed "out of 250" misleads nobody.
             addResponse(g, {13, 128, {}, {GAIN, 10, STOP}});
         },
         {}},
        {"a score report with no points to gain",
         [](Game& g) {
             // A total of zero is left alone instead of being reported as 250 short.
             addResponse(g, {13, 128, {}, {SHOW_SCORE, STOP}});
         },
         {}},
    });
}

TEST(Check, Flags) {
    runCases({
        {"set but never tested; tested but never set; a start value nothing tests",
         [](Game& g) {
             // Three flags, each half used: 12 has only a start value, 10 is only written
             // (inc_flag counts as setting it), and 11 is only tested. The warnings come in the
             // order of the flag numbers.
             g.flags[12] = 3;
             g.statuses[0].actions.insert(g.statuses[0].actions.end(), {INC_FLAG, 10});
             addResponse(g, {13, 128, {FLAG_SET, 11}, {ActionCode::MESSAGE, 4}});
         },
         {"[flag-never-tested] flag 10 is set but never tested",
          "[flag-never-set] flag 11 is tested but never set: it is always 0",
          "[flag-never-tested] flag 12 starts at 3 but never tested"}},
        {"noun_is flag_set may test the flags the nouns name",
         [](Game& g) {
             // Noun 138 stands for flag 138 - 128 = 10, which status 0 sets. The rule names no
             // flag, yet through this noun it can test flag 10, so the flag must not be reported
             // as never tested.
             g.words.push_back({138, "BELL"});
             g.statuses[0].actions.insert(g.statuses[0].actions.end(), {SET_FLAG, 10});
             addResponse(g, {13, anyWord, {NOUN_IS, FLAG_SET}, {ActionCode::MESSAGE, 4}});
         },
         {}},
        {"flags from 21 up",
         [](Game& g) {
             g.flags[40] = 9;  // nothing names it: it may be other data beyond the saved flags
             // Flag 30 is both set and tested, so the single remaining complaint is that it lies
             // above 20, the last flag saved.
             g.statuses[0].actions.insert(g.statuses[0].actions.end(), {SET_FLAG, 30});
             addResponse(g, {13, 128, {FLAG_SET, 30}, {ActionCode::MESSAGE, 4}});
         },
         {"[flag-not-saved] flag 30 is not kept by a saved game or a restart, which hold only flags 0 to 20"}},
    });
}

TEST(Check, TheInterpretersOwnFlags) {
    runCases({
        {"writing the count of objects carried",
         [](Game& g) {
             // drop lowers the count itself, so the dec_flag after it would count the same object
             // twice. The drop alone draws no warning.
             g.responses[1].actions = {DROP, 0, DEC_FLAG, 1, STOP};
         },
         {"[carried-flag-written] response 1 'response_1': dec_flag writes flag 1 'carried', the count of "
          "objects carried that get, drop, wear, remove and destroy keep: a direct write puts it out of step "
          "with the objects"}},
        {"set_flag on the countdowns and the capacity",
         [](Game& g) { g.statuses[0].actions = {ActionCode::MESSAGE, 4, SET_FLAG, 9, SET_FLAG, 3, SET_FLAG, 20}; },
         {"[count-flag-set] status 0 'status_0': set_flag makes flag 3 255, but it is a countdown lowered by "
          "one each turn, not a yes or no: use let_flag with the number of turns",
          "[count-flag-set] status 0 'status_0': set_flag makes flag 20 'capacity' 255, but it is the number of "
          "objects the player can carry, not a yes or no: use let_flag with a count"}},
        {"no capacity",
         [](Game& g) { g.flags[20] = 0; },
         {"[capacity-zero] flag 20 'capacity' starts at 0 and no rule changes it: the player can carry nothing, "
          "so every get is refused"}},
        {"the capacity cleared",
         [](Game& g) {
             // Appended to the existing actions so that what status 0 already does, and the flags
             // and messages it uses, stays as it was.
             g.statuses[0].actions.insert(g.statuses[0].actions.end(), {CLEAR_FLAG, 20});
         },
         {"[capacity-zero] status 0 'status_0': clear_flag makes flag 20 'capacity' 0: with nothing carried "
          "the hands count as full, so every get is refused"}},
        {"the count of objects carried out of step from the start",
         [](Game& g) { g.objects[0].location = database::CARRIED; },
         {"[carried-flag-start] flag 1 'carried' starts at 0, but 1 object starts carried: the count of "
          "objects carried is out of step from the start (give it the start value 1)"}},
        {"the count right from the start",
         [](Game& g) {
             g.objects[0].location = database::CARRIED;
             // One object starts carried and the count starts at 1, so the two agree. The row
             // above leaves the count at 0 and is reported.
             g.flags[1] = 1;
         },
         {}},
    });
}

// Each warning is placed at its part's declaration, or at the rule that uses
// a number without one.
TEST(Check, WarningsArePlacedAtTheirPart) {
    Game game = soundGame();
    game.messages[5] = "Nobody reads this.";
    addResponse(game, {13, 128, {}, {SET_LOCATION, 9, DESCRIBE}});
    // Taken after both changes, so responses[4] is the rule just added and message 5 has an entry
    // to look up.
    const Symbols symbols = symbolsFor(game);
    diagnostics::Report report;
    check::playProblems(game, symbols, report);
    // Fatal on a wrong count, because the lines below index the items directly.
    ASSERT_EQ(report.items().size(), 2u);
    // The missing place 9 has no declaration to point at, so the warning goes to the rule that
    // names it. The unused message does have one and is placed there.
    EXPECT_EQ(report.items()[0].where.line, symbols.responses[4].where.line);
    EXPECT_EQ(report.items()[1].where.line, symbols.messages.at(5).where.line);
    // Pins the full printed form too: file, line, column 1, severity, text, then the id in
    // brackets, one finding to a line.
    EXPECT_EQ(report.render(),
              "game.gloam:" + std::to_string(symbols.responses[4].where.line) +
                  ":1: warning: response 4 'response_4': set_location 9 moves the player to a location that has "
                  "no entry [missing-location]\n"
                  "game.gloam:" +
                  std::to_string(symbols.messages.at(5).where.line) +
                  ":1: warning: message 5 'message_5' is never used [unused-message]\n");
}

// A database of garbage bytes reads as hundreds of places with long exit lists:
// a word repeated among the exits is one warning, and past a hundred the
// rest are counted.
TEST(Check, AFloodOfWarningsIsCut) {
    Game game = soundGame();
    // Forty repeats of word 0 in one place must give one shadowed-exit warning, not forty.
    for (int k = 0; k < 40; ++k) game.locations[0].exits.push_back({0, 1});
    // Adds places 2 to 255, 254 in all, with nothing leading to them. With the exit warning that
    // makes 255 findings.
    for (int n = 2; n < 256; ++n) game.locations.push_back({"a place", {}});
    const std::vector<std::string> warnings = warningsOf(game);
    // The first 100 findings and one closing line with the count of the rest. Fatal, since fixed
    // positions are read below.
    ASSERT_EQ(warnings.size(), 101u);
    EXPECT_EQ(warnings[0],
              "[shadowed-exit] location 0 'cellar': a second exit by word 'north' is never taken: the "
              "first one always wins");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text and leaves out the reason that follows.
    EXPECT_EQ(warnings[1].rfind("[unreachable-location] location 2 'place_2'", 0), 0u) << warnings[1];
    // 255 findings less the 100 listed leaves 155.
    EXPECT_EQ(warnings[100], "[more-warnings] 155 more play warnings are not listed (the first 100 are)");
}

// A decoded database may name nothing: the messages still say which part.
TEST(Check, WithoutSymbolsPartsGoByNumber) {
    Game game = soundGame();
    game.messages[6] = "Nobody reads this.";
    game.statuses[1].actions = {SET_FLAG, 3, END_TURN};
    // Empty symbols stand for a game without names. The quoted names drop out of the texts, status
    // 1 is described by when it runs, and flag 3 goes by its number.
    EXPECT_EQ(warningsOf(game, Symbols{}),
              (std::vector<std::string>{
                  "[unused-message] message 6 is never used",
                  "[count-flag-set] status 1 (every turn): set_flag makes flag 3 255, but it is a countdown "
                  "lowered by one each turn, not a yes or no: use let_flag with the number of turns"}));
}

// Games with any byte anywhere, lists cut off mid-operand or holding codes
// without a state: the checker finishes and names every warning.
TEST(Check, AnyGameIsCheckedWithoutFault) {
    // A fixed seed gives the same games on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        const Game game = randomGame(random);
        diagnostics::Report report;
        // Drawn from the same generator as the games, after each one is made. Adding or removing a
        // draw here changes every later game.
        check::playProblems(game, random() % 2 ? symbolsFor(game) : Symbols{}, report);
        for (const diagnostics::Diagnostic& d : report.items()) {
            // Needed beside the next check: an empty id has no wrong character, so the search
            // below would accept it.
            EXPECT_FALSE(d.id.empty()) << d.message;
            EXPECT_EQ(d.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << d.id;
        }
    }
}

}  // namespace
