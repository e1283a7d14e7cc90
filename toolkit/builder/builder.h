// The image builder: lays out a complete 13,056-byte game database from a
// plain description of its objects, locations, flags, rules, words and
// messages. Tests build their fixtures with it, the demo game is built with
// it, and the game compiler emits through it.
//
// The layout keeps the quick-save snapshot's bytes from 0x58E0 and the last 32
// bytes of the file free, as the interpreter needs. Each list gets its end
// marker added; the built bytes stay open to raw changes for malformed cases.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "diagnostics/diagnostics.h"

namespace builder {

using database::Address;

inline constexpr int anyWord = 255;
inline constexpr std::size_t maxObjects = 65;

struct Object {
    int location = database::NOWHERE;
    int attributes = 0;
    std::string description;
    bool operator==(const Object&) const = default;
};

struct Exit {
    int word;
    int destination;
    bool operator==(const Exit&) const = default;
};

struct Location {
    std::string description;
    std::vector<Exit> exits;
    bool operator==(const Location&) const = default;
};

// Conditions and actions as their bytes (codes and operands), without the
// closing 255.
struct Rule {
    int verb = anyWord;
    int noun = anyWord;
    std::vector<int> conditions;
    std::vector<int> actions;
    bool operator==(const Rule&) const = default;
};

struct Word {
    int number;
    std::string text;
    bool operator==(const Word&) const = default;
};

struct Game {
    std::vector<Object> objects;      // at least one
    std::vector<Location> locations;  // at least location 0
    std::array<std::uint8_t, 256> flags{};
    std::vector<Rule> responses;
    std::vector<Rule> statuses;
    std::vector<Word> words;  // at least one
    std::vector<std::string> messages;
    bool operator==(const Game&) const = default;
};

// The header's tables as messages and the budget name them.
std::string_view tableName(database::Table table);

// The names and places of a game's parts, for messages about them: from the
// source for a compiled game (positions with lines), invented from the texts
// for a decoded database (positions with image addresses).
struct Part {
    std::string name;
    diagnostics::Position where;
};

struct Symbols {
    std::map<int, Part> locations, objects, words, flags, messages, attributes;  // by number
    std::vector<Part> responses, statuses;                                       // one per rule, in table order
};

// Where each part landed.
struct Layout {
    Address objectTable = 0;
    Address locationTable = 0;
    Address flags = 0;
    Address responseTable = 0;
    Address statusTable = 0;
    Address vocabulary = 0;
    Address messageTable = 0;
    Address end = 0;  // the first byte after everything placed

    // The address of a table, by its header slot.
    Address& table(database::Table t);
    Address table(database::Table t) const;
};

// How the image's 13,056 bytes are spent: one area per table or kind of
// list or text, in address order, with the reserved snapshot areas.
struct Area {
    std::string name;
    Address start = 0;  // of its first byte (0 when it is empty)
    Address last = 0;   // of its last byte; lists and texts may step over the quick-save area
    std::size_t bytes = 0;
    bool reserved = false;  // a snapshot area, kept free
};

struct Budget {
    std::vector<Area> areas;
    std::size_t free = 0;  // bytes left for more
    std::size_t over = 0;  // bytes missing when the game does not fit
    std::size_t objects = 0;
};

// The budget as a table for authors: each area's address range, bytes and
// share of the 13,056, then the free bytes and the objects out of 65.
std::string describe(const Budget& budget);

// Thrown by build() when the game needs more room than the image has; the
// budget holds the whole need, not just the part that fitted.
class DoesNotFit : public std::length_error {
public:
    DoesNotFit(const std::string& message, Budget b) : std::length_error(message), budget(std::move(b)) {}
    Budget budget;
};

struct Image {
    std::vector<std::uint8_t> bytes;  // exactly the database file
    Layout layout;
    Budget budget;

    std::uint8_t& at(Address a) { return bytes.at(a - database::imageStart); }
    void setWord(Address a, int value);
    std::string file() const { return {bytes.begin(), bytes.end()}; }
};

// Lays out a game. The layout is a function of the game alone: the header,
// the tables in header order, the exit, condition and action lists (each
// distinct byte sequence once, in that order of first use), then the texts
// (each distinct text once: locations, objects, words, messages).
// Throws DoesNotFit when the game does not fit in the image,
// std::length_error when it has more than 65 objects, and
// std::invalid_argument when it has no object, location or word.
Image build(const Game& game);

}  // namespace builder
