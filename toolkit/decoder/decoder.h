// Reading a database back: walks every table of a 13,056-byte image into the
// builder's plain description of a game, noting each structural fault (a
// pointer outside the image, a list without its end marker, a code without a
// state, ...) with its address. The decompiler, the checker and the map all
// start here.
//
// No table stores a count of locations or messages, so the decoder takes every
// number the game names (location 0, exit destinations, SET_LOCATION, AT and
// NOT_AT operands, object start places below 252; messages 0 to 3, 14, 21, 22
// and MESSAGE operands) and then every further entry that follows on with
// pointers into the image, up to the next structure it knows of (a table, a
// list or a text the game points to, or a snapshot area).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder/builder.h"

namespace decoder {

using database::Address;

struct Fault {
    Address address;
    std::string message;  // names the nearest part: "object 3 'brass_lamp': ..."
};

struct Decoded {
    builder::Game game;         // every table as far as it could be read
    builder::Symbols symbols;   // names invented from the texts; positions hold addresses
    std::vector<Fault> faults;  // when there are any, `game` may not play like the image
    // Whether `game`, built again, plays exactly like the image: true when every
    // fault is one that play meets the same way in the rebuilt game (a code
    // without a state, kept as its raw bytes).
    bool faithful = true;
};

// Any bytes are accepted; a size other than 13,056 is a fault of its own.
Decoded decode(std::string_view database);

// ---- Lists --------------------------------------------------------------
// A rule's condition or action bytes (as builder::Rule holds them, without the
// closing 255) cut into one item per condition or action.

struct Item {
    std::vector<int> bytes;                    // the code first, then its operands
    const database::CodeInfo* info = nullptr;  // nullptr: a code without a state
    database::Flow flow = database::Flow::ON;  // how play leaves it
};

// A code without a state takes every byte after it, since play stops there and
// reads nothing further; so does a last item whose operands are cut short.
std::vector<Item> conditionItems(const std::vector<int>& bytes);
std::vector<Item> actionItems(const std::vector<int>& bytes);

// ---- Names --------------------------------------------------------------

// An identifier made of the first meaningful words of a text ("in a narrow
// cleft._" -> "narrow_cleft"); empty when the text has none. `skipLeading`
// drops leading articles and place words ("in", "a", "the", ...).
std::string nameFromText(std::string_view text, std::size_t maxWords, bool skipLeading);

// ---- Comparing ----------------------------------------------------------

// Whether play reads the same from two databases: the same tables as decoded,
// and the same entry for every object a rule or a noun reaches by number,
// also past the object table's end marker (play never checks it there).
bool readsAlike(std::string_view a, std::string_view b);

}  // namespace decoder
