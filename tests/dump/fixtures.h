// Games and helpers shared by the decoder's and the decompiler's tests.
#pragma once

#include <string>

#include "builder/builder.h"
#include "harness.h"

namespace fixtures {

using namespace builder;
using namespace database;

// A game that uses a little of everything the tables can hold: exits shared
// by two locations, objects in every kind of place with attributes, flags with
// start values (one above 20), synonyms split across the vocabulary, gaps in
// the word numbers, inner codes, codes without a state kept as raw bytes,
// actions after one that ends its list, and texts that need escapes.
inline Game richGame() {
    Game g = harness::smallGame();
    g.objects = {{0, 0x01, "a brass lamp"},
                 {CARRIED, 0, "a \"lucky\" coin"},
                 {WORN, 0x40, "a woollen cloak"},
                 {NOWHERE, 0, "a brass lamp"},  // the same text: a second name
                 {2, 0x81, "an iron key\\bar"}};
    g.locations = {{"in a narrow cleft._", {{0, 1}, {5, 2}}},
                   {"on a stone stair._", {{1, 0}}},
                   {"in the hall of the mountain king._", {{1, 0}}},  // shares stair's exits
                   {"", {}}};
    g.flags[20] = 4;
    g.flags[7] = 3;
    g.flags[30] = 9;
    g.words = {{0, "N"},     {1, "S"},  {5, "D"},      {12, "TAKE"},   {128, "LAMP"},  {12, "GET"},
               {40, "LOOK"}, {40, "L"}, {129, "COIN"}, {130, "CLOAK"}, {200, "XYZZY"}, {9, "QUIT"}};
    g.messages[4] = "You can't see that._";
    g.messages[5] = "tab\there \xC3\xA9 \x01";
    g.messages[6] = "";
    g.messages[7] = std::string(255, 'x');
    g.responses = {
        {12, 128, {PRESENT, 0, FLAG_EQ, 7, 3}, {GET, 0, MESSAGE, 4, STOP}},
        {40, anyWord, {}, {DESCRIBE}},
        {0, 7, {NOUN_IS, ATTR_ANY, 0x40}, {NOUN_OBJECT, ATTR_OR, 0x02, SAY_OK, END_TURN}},
        {9, anyWord, {NOUN_IS, HELD, CHANCE, 50}, {ASK_QUIT, STOP, MESSAGE, 5}},  // actions after STOP
        {200, anyWord, {77, 1, 2}, {SKIP, 0, SET_LOCATION, 3}},                   // condition 77 has no state
        {anyWord, 129, {FLAG_SET, 30}, {99, 4}},                                  // action 99 neither
        {anyWord, anyWord, {NOT_AT, 2}, {NOUN_OBJECT, SAY_OK, LET_FLAG, 30, 1, STOP}},
    };
    g.statuses = {{anyWord, anyWord, {AT, 2, FAIL, 0}, {MESSAGE, 6}}, {anyWord, anyWord, {}, {END_TURN}}};
    return g;
}

// The bytes of a database built from a game.
inline std::string bytesOf(const Game& g) { return build(g).file(); }

// Commands to play on two databases to compare them: every word of the
// vocabulary alone and with each noun-like word, bounded.
inline std::string scriptFor(const Game& g) {
    std::string script;
    for (const Word& w : g.words) script += w.text + "\n";
    for (const Word& v : g.words) {
        for (const Word& n : g.words) {
            if (n.number >= 128 || n.number == 40) script += v.text + " " + n.text + "\n";
        }
    }
    return script + "SCORE\nI\nZORK\n";
}

}  // namespace fixtures
