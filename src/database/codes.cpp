/*
 * Describes the condition and action codes in two constant tables and finds their rows by number
 * or by name. A number goes through a 256-entry index computed at compile time, while a name is
 * searched for row by row. Both ways give a pointer into the static tables, valid for the whole
 * run, or nullptr when no row matches. Conditions and actions are numbered separately, so a lookup
 * has to start from the right kind.
 */
#include <algorithm>
#include <array>
#include <cstdint>

#include "database/database.h"

namespace database {

namespace {

using enum Operand;

// Equal to a real BYTE operand, so only operandCount tells them apart: FAIL reads one byte, STOP
// none, though both hold BYTE in the first slot.
constexpr Operand none = BYTE;  // fills the unused operand slot

// A row's position is not its code: after 14 the codes jump to 80, which sits in row 15. Keep the
// rows in ascending order, since conditionCodes hands them out as they stand.
constexpr CodeInfo conditions[] = {
    {0, "AT", 1, {LOCATION, none}, false},       {1, "PRESENT", 1, {OBJECT, none}, false},
    {2, "CHANCE", 1, {PERCENT, none}, false},    {3, "ABSENT", 1, {OBJECT, none}, false},
    {4, "NOT_WORN", 1, {OBJECT, none}, false},   {5, "FLAG_SET", 1, {FLAG, none}, false},
    {6, "FLAG_EQ", 2, {FLAG, VALUE}, false},     {7, "FLAG_CLEAR", 1, {FLAG, none}, false},
    {8, "HELD", 1, {OBJECT, none}, false},       {9, "ATTR_ANY", 2, {OBJECT, MASK}, false},
    {10, "ATTR_NONE", 2, {OBJECT, MASK}, false}, {11, "NOUN_IS", 1, {CONDITION, none}, false},
    {12, "FLAG_CHANCE", 1, {FLAG, none}, false}, {13, "NOT_CARRIED", 1, {OBJECT, none}, false},
    {14, "NOT_AT", 1, {LOCATION, none}, false},  {80, "FAIL", 1, {BYTE, none}, false},
    {81, "PASS", 1, {BYTE, none}, false},
};

// STOP, DESCRIBE, END_TURN, DIE, INVENTORY and END_GAME leave the list, and
// so read no operand.
constexpr CodeInfo actions[] = {
    {STOP, "STOP", 0, {none, none}, true},
    {REMOVE, "REMOVE", 1, {OBJECT, none}, false},
    {GET, "GET", 1, {OBJECT, none}, false},
    {DROP, "DROP", 1, {OBJECT, none}, false},
    {WEAR, "WEAR", 1, {OBJECT, none}, false},
    {ActionCode::MESSAGE, "MESSAGE", 1, {Operand::MESSAGE, none}, false},
    {DESCRIBE, "DESCRIBE", 0, {none, none}, true},
    {END_TURN, "END_TURN", 0, {none, none}, true},
    {SET_LOCATION, "SET_LOCATION", 1, {LOCATION, none}, false},
    {SET_FLAG, "SET_FLAG", 1, {FLAG, none}, false},
    {CLEAR_FLAG, "CLEAR_FLAG", 1, {FLAG, none}, false},
    {SWAP, "SWAP", 1, {OBJECT, none}, false},
    {DIE, "DIE", 0, {none, none}, true},
    {SAY_OK, "SAY_OK", 0, {none, none}, false},
    {ASK_QUIT, "ASK_QUIT", 0, {none, none}, false},
    {LET_FLAG, "LET_FLAG", 2, {FLAG, VALUE}, false},
    {PLACE, "PLACE", 1, {OBJECT, none}, false},
    {DESTROY, "DESTROY", 1, {OBJECT, none}, false},
    {ATTR_OR, "ATTR_OR", 2, {OBJECT, MASK}, false},
    {ATTR_AND, "ATTR_AND", 2, {OBJECT, MASK}, false},
    {GAIN, "GAIN", 1, {POINTS, none}, false},
    {LOSE, "LOSE", 1, {POINTS, none}, false},
    {SHOW_SCORE, "SHOW_SCORE", 0, {none, none}, false},
    {NOUN_OBJECT, "NOUN_OBJECT", 1, {ACTION, none}, false},
    {INC_FLAG, "INC_FLAG", 1, {FLAG, none}, false},
    {DEC_FLAG, "DEC_FLAG", 1, {FLAG, none}, false},
    {INVENTORY, "INVENTORY", 0, {none, none}, true},
    {QUICK_SAVE, "QUICK_SAVE", 0, {none, none}, false},
    {QUICK_LOAD, "QUICK_LOAD", 0, {none, none}, false},
    {END_GAME, "END_GAME", 0, {none, none}, true},
    {TO_NOWHERE, "TO_NOWHERE", 1, {OBJECT, none}, false},
    {SKIP, "SKIP", 1, {BYTE, none}, false},
};

// The tools look codes up for every byte of every list, so each code finds its
// row through an index made at compile time (-1: no row).
using CodeIndex = std::array<std::int8_t, 256>;

// Row numbers are stored in a signed byte, so a table may have at most 128 rows.
template <std::size_t N>
constexpr CodeIndex indexOf(const CodeInfo (&table)[N]) {
    CodeIndex index{};
    // Zero is a valid row number, so the empty entries need a value of their own.
    index.fill(-1);
    // For the conditions, entry 80 becomes 15 and entry 15 stays -1. If two rows shared a code,
    // the later would win; a code outside 0 to 255 would not compile.
    for (std::size_t i = 0; i < N; ++i) index[static_cast<std::size_t>(table[i].code)] = static_cast<std::int8_t>(i);
    return index;
}

constexpr CodeIndex conditionIndex = indexOf(conditions);
constexpr CodeIndex actionIndex = indexOf(actions);

const CodeInfo* byCode(std::span<const CodeInfo> table, const CodeIndex& index, int code) {
    // Has to come before the cast below, which would turn a negative code into a huge index.
    if (code < 0 || code > 255) return nullptr;
    const std::int8_t row = index[static_cast<std::size_t>(code)];
    return row < 0 ? nullptr : &table[static_cast<std::size_t>(row)];
}

// The match is exact, including case, so a name in small letters finds nothing.
const CodeInfo* byName(std::span<const CodeInfo> table, std::string_view name) {
    const auto row = std::find_if(table.begin(), table.end(), [name](const CodeInfo& c) { return c.name == name; });
    // Points at the table's own row, not into the span, which is a local copy.
    return row == table.end() ? nullptr : &*row;
}

}  // namespace

// Table and index must belong together: 5 is FLAG_SET here but MESSAGE among the actions.
const CodeInfo* conditionInfo(int code) { return byCode(conditions, conditionIndex, code); }
const CodeInfo* actionInfo(int code) { return byCode(actions, actionIndex, code); }
const CodeInfo* conditionNamed(std::string_view name) { return byName(conditions, name); }
const CodeInfo* actionNamed(std::string_view name) { return byName(actions, name); }
std::span<const CodeInfo> conditionCodes() { return conditions; }
std::span<const CodeInfo> actionCodes() { return actions; }

}  // namespace database
