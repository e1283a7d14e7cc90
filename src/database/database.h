// The game database, and the one home of its format: the memory image and its
// regions, the header's seven tables, text records, the snapshots' layout, the
// loaded game, the loader, the named accessors for every table, and the
// condition and action codes.
//
// The whole game lives in one byte array addressed like the memory of a small
// home computer: image address A is element A - 0x2A00. Every pointer the
// database holds is such a 16-bit address, stored low byte first, and the
// tables are used in place.
//
// Addresses are unsigned 16-bit: whatever the interpreter computes from a
// database (a table plus an operand, a list position, a text position) is taken
// modulo 65,536. A read outside the image gives 0 and a write there does
// nothing, so no database can make the interpreter touch memory it does not own.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace database {

using Address = std::uint16_t;

// ---- The memory image ---------------------------------------------------

inline constexpr Address imageStart = 0x2A00;
inline constexpr Address imageEnd = 0x5DFE;                          // the last address, inclusive
inline constexpr std::size_t imageSize = imageEnd - imageStart + 1;  // 13,311
inline constexpr std::size_t databaseFileSize = 0x3300;              // 13,056
inline constexpr Address headerAddress = imageStart;
// The file ends 32 bytes before the start-up snapshot's area does; the rest
// of the image, 0x5D00 to 0x5DFE, is zero at start.
inline constexpr Address databaseEnd = imageStart + databaseFileSize - 1;  // 0x5CFF

using MemoryImage = std::array<std::uint8_t, imageSize>;

constexpr bool inImage(Address a) { return a >= imageStart && a <= imageEnd; }

// ---- The header ----------------------------------------------------------
// Seven 4-byte slots from 0x2A00, one per table in this order; the first two
// bytes of a slot hold the table's address.

enum class Table : std::uint8_t { OBJECTS, LOCATIONS, FLAGS, RESPONSES, STATUS, VOCABULARY, MESSAGES };

inline constexpr int tableCount = 7;
inline constexpr int headerSlotWidth = 4;
inline constexpr std::size_t headerSize = tableCount * headerSlotWidth;  // 28

constexpr Address headerSlot(Table t) {
    return static_cast<Address>(headerAddress + headerSlotWidth * static_cast<int>(t));
}

// Every table, in header order, for walks over all seven.
inline constexpr std::array<Table, tableCount> allTables{
    Table::OBJECTS, Table::LOCATIONS, Table::FLAGS, Table::RESPONSES, Table::STATUS, Table::VOCABULARY, Table::MESSAGES,
};

// ---- Texts -----------------------------------------------------------------
// A text record is the bytes before its first carriage return, at most 255.

inline constexpr int textEnd = 13;
inline constexpr std::size_t maxTextLength = 255;

// ---- Snapshots ---------------------------------------------------------------
// A snapshot holds what play changes: the location and attribute byte of
// every object (keeping the object table's stride of 4), the player's
// location, the score and turns as low and high bytes, and flags 0 to 20. The
// save file holds the same bytes. Flags from 21 up are never saved.

// The quick save's snapshot, inside the file's range; a database keeps it free.
inline constexpr Address tapeBufferAddress = 0x58E0;
// The start-up snapshot, taken once and restored by "another go"; it runs on
// past the file's range into the zero area.
inline constexpr Address restartSnapshotAddress = 0x5CE0;

inline constexpr int savedFlags = 21;
// Location (1), score (2), turns (2) and the saved flags, after the objects.
inline constexpr std::size_t snapshotTailSize = 5 + savedFlags;  // 26
// Object entries keep the object table's stride, their last two bytes unused.
inline constexpr int snapshotObjectWidth = 4;

constexpr std::size_t snapshotSize(std::size_t objects) { return snapshotObjectWidth * objects + snapshotTailSize; }

// ---- The loaded game ----------------------------------------------------------
// What the format owns of a game in progress: the image, the table addresses
// read from its header, and which database file it came from. The console's
// and the interpreter's own variables are declared beside their code; the
// whole state of play, the three together as one value for undo and the
// state file, is savegame::PlayState.

struct LoadedImage {
    MemoryImage image{};
    std::array<Address, tableCount> tables{};  // in header order, read once after loading
    std::uint64_t identity = 0;                // of the database file: identityOf its bytes

    bool operator==(const LoadedImage&) const = default;
};

inline LoadedImage loaded{};

// Written only through poke, the loader and a whole restore of the state of
// play, which keep the image's version (and so every index of it) true.
inline constexpr MemoryImage& memoryImage = loaded.image;

// Which contents the image holds, for the indexes that modules keep of bytes
// play reads over and over (the parser's of the vocabulary, the scan's of the
// rule tables): such an index is exact only for the contents it was built
// from, and compares this version with the one it was built for before each
// use. The loader renews it, and so do every whole restore of the state of
// play (a new run, undo, a slot, a resumed or restored game) and every poke
// into a byte an index was built from (watchBytes). It is no part of the
// game and never saved. Versions start at 1, so that 0 stands for "never
// built".
inline std::uint64_t imageVersion = 1;

inline void renewImageVersion() { ++imageVersion; }

// The bytes some index was built from, by image offset: a poke into one of
// them renews the image's version. Two indexes are kept, the vocabulary's and
// the rule tables', and each marks its bytes whenever it is built; only the
// loader clears the marks, as it renews the version, so that a mark another
// index set is never lost (a mark left over only renews the version once
// more than needed).
inline std::bitset<imageSize> watchedBytes;

// Marks the bytes of the image from `a` for `count` (those inside it).
void watchBytes(long a, std::size_t count);

// ---- Reading and writing the image --------------------------------------------

// The offset into the image of an address (wrapped to 16 bits); imageSize or
// more outside it, so that one unsigned test tells both sides.
constexpr std::uint32_t imageOffset(long a) { return std::uint32_t{static_cast<Address>(a)} - imageStart; }

// The byte at an image address (wrapped to 16 bits); 0 outside the image.
inline int peek(long a) {
    const std::uint32_t offset = imageOffset(a);
    return offset < imageSize ? memoryImage[offset] : 0;
}

// The 16-bit pointer at an image address, low byte first.
inline Address peekWord(long a) { return static_cast<Address>(peek(a) + 256 * peek(a + 1)); }

// A write of play as a tool that undoes writes keeps it: the image offset and
// the byte that was there.
struct ImageWrite {
    std::uint16_t offset;
    std::uint8_t before;
};

// Where poke notes each write, when a tool asks (the explorer, which takes a
// state back by undoing the writes of the command it tried instead of copying
// the whole image, and sees from them which bytes changed). Null in play.
inline std::vector<ImageWrite>* writeJournal = nullptr;

// Stores the low 8 bits of a value; outside the image nothing happens. Every
// write of play comes through here, so this is where an index of the bytes
// written goes stale, and where the write journal is kept.
inline void poke(long a, long value) {
    const std::uint32_t offset = imageOffset(a);
    if (offset >= imageSize) return;
    if (writeJournal) [[unlikely]]
        writeJournal->push_back({static_cast<std::uint16_t>(offset), memoryImage[offset]});
    memoryImage[offset] = static_cast<std::uint8_t>(value);
    if (watchedBytes[offset]) renewImageVersion();
}

// ---- Loading -----------------------------------------------------------------

inline constexpr std::string_view databaseFileName = "glo1";

enum class LoadResult { LOADED, CANNOT_OPEN, WRONG_SIZE };

// Zeroes the whole image, then copies the file's bytes into 0x2A00..0x5CFF
// and notes their identity; nothing is copied from a file of the wrong size.
// The caller reads the file and tells its failures.
LoadResult loadDatabase(const std::optional<std::string>& file);

// A 64-bit hash of a database file's bytes, naming the game a saved state
// belongs to.
std::uint64_t identityOf(std::string_view file);

// The seven table addresses, read from the header once after loading.
constexpr Address& tableAddress(Table t) { return loaded.tables[static_cast<std::size_t>(t)]; }
inline constexpr Address& objectTable = tableAddress(Table::OBJECTS);
inline constexpr Address& locationTable = tableAddress(Table::LOCATIONS);
inline constexpr Address& flags = tableAddress(Table::FLAGS);
inline constexpr Address& responseTable = tableAddress(Table::RESPONSES);
inline constexpr Address& statusTable = tableAddress(Table::STATUS);
inline constexpr Address& vocabulary = tableAddress(Table::VOCABULARY);
inline constexpr Address& messageTable = tableAddress(Table::MESSAGES);

void readHeader();

// ---- Table accessors ----------------------------------------------------
// Numbers are never compared with a table's length: entry n is simply at the
// table plus width times n, wrapped like every other address.

// Object location values beside the location numbers 0 to 251.
inline constexpr int CARRIED = 252;
inline constexpr int WORN = 253;
inline constexpr int NOWHERE = 254;
inline constexpr int endMarker = 255;  // ends the object table, lists and the vocabulary

// An object entry: location byte, attribute byte, description pointer.
inline constexpr int objectEntryWidth = 4;
static_assert(objectEntryWidth == snapshotObjectWidth);

inline Address objectEntry(long n) { return static_cast<Address>(objectTable + objectEntryWidth * n); }
inline int objectLocation(long n) { return peek(objectEntry(n)); }
inline void setObjectLocation(long n, long value) { poke(objectEntry(n), value); }
inline int objectAttributes(long n) { return peek(objectEntry(n) + 1); }
inline void setObjectAttributes(long n, long value) { poke(objectEntry(n) + 1, value); }
// Address of the object's description pointer (what the listings print from).
inline Address objectDescriptionField(long n) { return static_cast<Address>(objectEntry(n) + 2); }

// Whether entry n is an object rather than the table's end: its location byte
// is not 255. An entry lying outside the image also ends the table, so that a
// walk over it always ends.
inline bool isObject(long n) { return inImage(objectEntry(n)) && objectLocation(n) != endMarker; }

// The number of objects as the snapshots and the save file count them: entry 0
// always, then every entry up to the first that is not an object.
int objectCount();

// A location entry: description pointer, connections pointer.
inline constexpr int locationEntryWidth = 4;

inline Address locationEntry(long n) { return static_cast<Address>(locationTable + locationEntryWidth * n); }
inline Address locationDescription(long n) { return peekWord(locationEntry(n)); }
inline Address locationConnections(long n) { return peekWord(locationEntry(n) + 2); }

inline Address flagAddress(long n) { return static_cast<Address>(flags + n); }
inline int flag(long n) { return peek(flagAddress(n)); }
inline void setFlag(long n, long value) { poke(flagAddress(n), value); }

inline Address messagePointer(long n) { return peekWord(messageTable + 2 * n); }

// A rule entry at address e: verb e, noun e + 1, conditions e + 2, actions e + 4.
inline constexpr int ruleEntryWidth = 6;
inline bool isTableEnd(Address e) { return peek(e) == 0 && peek(e + 1) == 0; }

// A vocabulary entry at address e: word number e, text pointer e + 1.
inline constexpr int vocabularyEntryWidth = 3;

// ---- Action codes --------------------------------------------------------
// The interpreter reaches a code's state by arithmetic alone (3000 + 10 x code);
// the names are for the tools, tests and games that write rules.

enum ActionCode : std::uint8_t {
    STOP = 0,
    REMOVE = 1,
    GET = 2,
    DROP = 3,
    WEAR = 4,
    MESSAGE = 5,
    DESCRIBE = 6,
    END_TURN = 7,
    SET_LOCATION = 8,
    SET_FLAG = 9,
    CLEAR_FLAG = 10,
    SWAP = 11,
    DIE = 12,
    SAY_OK = 13,
    ASK_QUIT = 14,
    LET_FLAG = 15,
    PLACE = 16,
    DESTROY = 17,
    ATTR_OR = 18,
    ATTR_AND = 19,
    GAIN = 20,
    LOSE = 21,
    SHOW_SCORE = 22,
    NOUN_OBJECT = 23,
    INC_FLAG = 24,
    DEC_FLAG = 25,
    INVENTORY = 26,
    QUICK_SAVE = 27,
    QUICK_LOAD = 28,
    END_GAME = 29,
    TO_NOWHERE = 30,
    SKIP = 90,
};

// ---- Condition codes -----------------------------------------------------
// As with the actions, condition c is reached as state 2000 + c; FAIL and PASS
// land on the scan's own failed and passed states.

enum ConditionCode : std::uint8_t {
    AT = 0,
    PRESENT = 1,
    CHANCE = 2,
    ABSENT = 3,
    NOT_WORN = 4,
    FLAG_SET = 5,
    FLAG_EQ = 6,
    FLAG_CLEAR = 7,
    HELD = 8,
    ATTR_ANY = 9,
    ATTR_NONE = 10,
    NOUN_IS = 11,
    FLAG_CHANCE = 12,
    NOT_CARRIED = 13,
    NOT_AT = 14,
    FAIL = 80,
    PASS = 81,
};

// ---- The code table -------------------------------------------------------
// What the compiler, the decompiler and the checker know of every condition
// and action code: its name and the kinds of its operand bytes. The
// interpreter never reads it.

enum class Operand : std::uint8_t {
    LOCATION,
    OBJECT,
    FLAG,
    MESSAGE,
    PERCENT,    // 0 to 100 against a random 1 to 100
    VALUE,      // a flag's value
    MASK,       // attribute bits
    POINTS,     // score
    CONDITION,  // an inner condition code, applied to the noun's object
    ACTION,     // an inner action code, applied to the noun's object
    BYTE,       // read and ignored
};

struct CodeInfo {
    int code;
    std::string_view name;  // in capitals, as the rules name it
    int operandCount;       // operand bytes, not counting an inner code's own second operand
    std::array<Operand, 2> operands;
    bool endsList;  // the list is never read past it
};

// The row for a code, or nullptr when the code has no state (the interpreter
// stops with its error path there).
const CodeInfo* conditionInfo(int code);
const CodeInfo* actionInfo(int code);
// The row for a name in capitals, or nullptr.
const CodeInfo* conditionNamed(std::string_view name);
const CodeInfo* actionNamed(std::string_view name);
// Every row, in code order.
std::span<const CodeInfo> conditionCodes();
std::span<const CodeInfo> actionCodes();

// ---- Reading lists -------------------------------------------------------
// How play walks a condition or action list, decided once for the compiler,
// the decompiler, the checker and the map: where each item starts, how many
// operand bytes follow its code, and how the walk leaves it. Bytes are taken
// modulo 256, as the builder stores them.

enum class ListKind : std::uint8_t { CONDITIONS, ACTIONS };

// How play leaves an item.
enum class Flow : std::uint8_t {
    ON,           // on to the code at `next`
    LIST_END,     // the end marker: the list is done and the scan goes on
    LEAVES,       // an action that ends the list (or NOUN_OBJECT's inner one): nothing after it is read
    NO_STATE,     // the code, or the inner code, has no state: play stops with its error
    NOUN_CHOSEN,  // the inner code is NOUN_IS or NOUN_OBJECT again: the noun's number picks what runs
    CUT_SHORT,    // its operands run past the bytes given
};

// The operand bytes written after a code: its own, and for NOUN_IS and
// NOUN_OBJECT the inner code's second operand when it reads one. `inner` is
// the byte after the code (-1 when there is none).
struct Operands {
    std::array<Operand, 3> kinds{};
    int count = 0;
};
Operands operandsOf(ListKind kind, const CodeInfo& info, int inner);

struct ListItem {
    int code = 0;
    const CodeInfo* info = nullptr;  // nullptr: no state, or the end marker
    int inner = -1;                  // NOUN_IS's or NOUN_OBJECT's inner code; -1 for others
    const CodeInfo* innerInfo = nullptr;
    std::size_t length = 1;  // the bytes it is written with; when cut short, those left
    // Where play reads the next code: after the item, except that an inner
    // action of NOUN_OBJECT that takes no operand leaves its code byte to be
    // read again as an ordinary action.
    std::size_t next = 0;
    Flow flow = Flow::ON;
};

// The item that starts at bytes[pos] (pos < bytes.size()).
ListItem readListItem(std::span<const int> bytes, std::size_t pos, ListKind kind);

}  // namespace database
