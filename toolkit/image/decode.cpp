/*
 * Turns the bytes of a database into a builder::Game, invents names for its parts and collects the
 * faults met. The bytes are cut or padded to the fixed size, and reads outside them give 0, so a
 * broken pointer leads to a fault and not to a bad access. The reading order matters: objects and
 * rules first record which locations, messages and flags the game names, which then tells how far
 * the tables without an end marker must reach. Names come last, and the pending faults are worded
 * with them just before the result is handed over.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "image/image.h"

namespace image {

namespace {

using database::imageStart;

constexpr long fileEnd = imageStart + static_cast<long>(database::databaseFileSize);  // 0x5D00
constexpr long quickSaveStart = database::tapeBufferAddress;
constexpr long restartStart = fileEnd - 32;  // the start-up snapshot's first bytes
constexpr int textLimit = 255;
constexpr int firstLocationValue = database::CARRIED;  // 252: locations are 0 to 251

std::string hex(long a) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04lX", a & 0xFFFF);
    return buffer;
}

// The part of the game a fault or a stretch of bytes belongs to; its name is
// filled in once every text has been read.
struct PartRef {
    std::string kind;  // "object", "location", "response", ... or a table's name
    int number = -1;   // -1 for a whole table
};

// Holds a PartRef rather than a name, because faults are found before invent() has made the names;
// run() joins the two.
struct PendingFault {
    long address;
    PartRef part;
    std::string text;
};

// Bytes the game's structures occupy, for the snapshot areas' check.
struct Extent {
    long start;
    long end;  // exclusive
    PartRef part;
    std::string what;
};

// Good for one run() only, since the result is moved out of the members at the end. The numbers
// that rules, objects and exits refer to gather in highestLocation_, highestMessage_ and
// flagRefs_, and the starts of structures in known_.
class Decoder {
public:
    // A longer file is cut and a shorter one filled with zeros, so bytes_ has exactly the database
    // size and inFile() alone can guard each index.
    explicit Decoder(std::string_view database) : bytes_(database.substr(0, database::databaseFileSize)) {
        bytes_.resize(database::databaseFileSize, '\0');
    }

    Decoded run(std::size_t size);

private:
    bool inFile(long a) const { return a >= imageStart && a < fileEnd; }
    // The cast to unsigned char matters: with a signed char, byte 255 would come out as -1 and
    // never match the end marker.
    int peek(long a) const { return inFile(a) ? static_cast<unsigned char>(bytes_[a - imageStart]) : 0; }
    // Low byte first: the bytes 0x10 0x2B give 0x2B10.
    long word(long a) const { return peek(a) + 256 * peek(a + 1); }
    bool inSnapshotArea(long a) const {
        return (a >= quickSaveStart && a < quickSaveEnd_) || (a >= restartStart && a < fileEnd);
    }

    void fault(long address, PartRef part, std::string text, bool changesPlay = true) {
        faults_.push_back({address, std::move(part), std::move(text)});
        if (changesPlay) faithful_ = false;
    }
    // Called once the end of a structure is known. The start also goes into known_, where
    // nextKnownAfter() finds it as a limit for the open-ended tables.
    void occupy(long start, long end, PartRef part, std::string what) {
        extents_.push_back({start, end, std::move(part), std::move(what)});
        known_.insert(start);
    }

    // A text as play reads it: up to a carriage return, at most 255 bytes.
    std::string text(long field, const PartRef& part, const std::string& what);
    bool textFits(long pointer) const;
    std::vector<int> list(long field, const PartRef& part, bool actions);
    std::vector<int> listAt(long pointer, const PartRef& part, bool actions, bool read);
    std::vector<builder::Exit> exits(long field, const PartRef& part);
    bool exitsFit(long pointer) const;

    // A location the player can be moved to: it needs an entry, and there are
    // none above 251.
    void enterable(int n, long where) {
        // A number of 252 or above has no entry to read, so it does not raise highestLocation_.
        // The first such number is kept for the single fault that moreLocations() raises.
        if (n < firstLocationValue) {
            highestLocation_ = std::max(highestLocation_, n);
        } else if (farLocation_ < 0) {
            farLocation_ = n;
            farWhere_ = where;
        }
    }
    void header();
    void objects();
    void rules(long table, const char* kind, std::vector<builder::Rule>& out, std::vector<long>& addresses);
    void vocabulary();
    void flags();
    void location(int n);
    void message(int n);
    void neededLocations();
    void neededMessages();
    void moreLocations();
    void moreMessages();
    void snapshotAreas();
    long nextKnownAfter(long a) const;
    void invent();
    std::string partName(const PartRef& part) const;

    std::string bytes_;
    builder::Game game_;
    builder::Symbols symbols_;
    std::vector<PendingFault> faults_;
    std::vector<Extent> extents_;
    std::set<long> known_;  // where structures start
    bool faithful_ = true;
    int farLocation_ = -1;  // the first location number above 251 the player can be moved to
    long farWhere_ = 0;
    long tables_[7] = {};
    bool tableOk_[7] = {};
    long quickSaveEnd_ = quickSaveStart + 26;
    // The highest number the game names of each: only that decides how far a
    // table without an end marker must reach.
    int highestLocation_ = 0;  // location 0, where play starts
    int highestMessage_ = 22;  // the interpreter's own messages: 0 to 3, 14, 21, 22
    std::set<int> flagRefs_;   // every flag an operand names
    std::vector<long> locationAddress_, messageAddress_, objectAddress_, wordAddress_, responseAddress_,
        statusAddress_;
};

constexpr const char* tableNames[7] = {"object table",  "location table", "flag table",   "response table",
                                       "status table", "vocabulary",     "message table"};

// The text whose pointer is stored at `field`.
std::string Decoder::text(long field, const PartRef& part, const std::string& what) {
    const long pointer = word(field);
    if (!inFile(pointer)) {
        fault(field, part, what + " pointer " + hex(pointer) + " lies outside the image");
        return {};
    }
    std::string s;
    long a = pointer;
    // The limit counts the bytes of the text without its carriage return. After 255 bytes the loop
    // ends without a fault, and the extent covers exactly those 255.
    while (static_cast<int>(s.size()) < textLimit) {
        if (!inFile(a)) {
            fault(pointer, part, what + " at " + hex(pointer) + " runs off the end of the image");
            break;
        }
        const int c = peek(a++);
        if (c == database::textEnd) break;
        s += static_cast<char>(c);
    }
    occupy(pointer, a, part, what);
    return s;
}

// Tells whether a guessed pointer could lead to a text, without recording anything. It follows the
// rule of text(), so 255 bytes with no carriage return pass, but the text may not touch a snapshot
// area.
bool Decoder::textFits(long pointer) const {
    if (!inFile(pointer) || inSnapshotArea(pointer)) return false;
    for (long a = pointer; a < pointer + textLimit; ++a) {
        if (!inFile(a) || inSnapshotArea(a)) return false;
        if (peek(a) == database::textEnd) return true;
    }
    return true;
}

// A condition or action list as builder::Rule holds it. A code without a state
// keeps the bytes after it up to the next 255 (never read in play, but part of
// what was written); so do the unread actions after one that ends the list,
// when they make a list of their own that ends in the image.
std::vector<int> Decoder::list(long field, const PartRef& part, bool actions) {
    const long pointer = word(field);
    if (!inFile(pointer)) {
        fault(field, part, std::string(actions ? "action" : "condition") + " list pointer " + hex(pointer) +
                               " lies outside the image");
        return {};
    }
    return listAt(pointer, part, actions, true);
}

// With read true this is the list play follows: faults, references and the extent are recorded.
// With read false it only probes the bytes after an ending action, records nothing, and returns an
// empty list when no end marker is found.
std::vector<int> Decoder::listAt(long pointer, const PartRef& part, bool actions, bool read) {
    const std::string what = actions ? "action list" : "condition list";
    std::vector<int> out;
    if (!inFile(pointer)) return out;
    long pos = pointer;
    auto missingEnd = [&] {
        if (read) fault(pointer, part, what + " at " + hex(pointer) + " has no end marker (255) before the end of the image");
    };
    while (true) {
        if (!inFile(pos)) {
            missingEnd();
            return read ? out : std::vector<int>{};  // no extent: it runs to the end
        }
        const int code = peek(pos);
        if (code == database::endMarker) {
            ++pos;
            break;
        }
        const database::CodeInfo* info = actions ? database::actionInfo(code) : database::conditionInfo(code);
        int inner = -1;
        bool innerKnown = true;
        bool ends = info && info->endsList;
        long length = 1;
        if (info) {
            // Total bytes of the entry: the code, its operands, and one more when an inner code
            // brings its own operand. If NOUN_IS counts one operand and its inner condition takes
            // one, that makes 1 + 1 + 1 = 3 bytes.
            length += info->operandCount;
            if (!actions && code == database::NOUN_IS) {
                inner = peek(pos + 1);
                innerKnown = database::conditionInfo(inner) != nullptr;
                if (database::innerConditionTakesOperand(inner)) ++length;
            } else if (actions && code == database::NOUN_OBJECT) {
                inner = peek(pos + 1);
                const database::CodeInfo* innerInfo = database::actionInfo(inner);
                innerKnown = innerInfo != nullptr;
                if (innerInfo && innerInfo->endsList) ends = true;  // the inner action ends the list
                if (database::innerActionTakesOperand(inner)) ++length;
            }
        }
        // An inner code without a state is handled like an outer one: how many bytes belong to it
        // cannot be told, so the list cannot be decoded past it.
        if (!info || !innerKnown) {
            if (read) {
                const std::string kind = actions ? "action" : "condition";
                fault(pos, part,
                      !info ? kind + " code " + std::to_string(code) + " has no state (play stops with an error here)"
                            : "inner " + kind + " code " + std::to_string(inner) + " of " + std::string(info->name) +
                                  " has no state (play stops with an error here)",
                      false);
            }
            // Play stops here; the bytes up to the next 255 go with the code
            // as raw bytes, or the code alone when no 255 follows.
            long end = pos + 1;
            while (end < pos + 256 && inFile(end) && peek(end) != database::endMarker) ++end;
            // When X has no state, X 7 9 255 adds X, 7 and 9 to the list and moves pos past the
            // 255. The search looks at no more than 256 bytes after the code.
            if (inFile(end) && peek(end) == database::endMarker) {
                for (long a = pos; a < end; ++a) out.push_back(peek(a));
                pos = end + 1;
            } else {
                if (!read) return {};
                out.push_back(code);
                pos += 1;
            }
            break;
        }
        // The whole entry must lie in the image before it is copied; otherwise peek() would fill
        // it up with zeros that are not in the file.
        if (!inFile(pos + length - 1)) {
            missingEnd();
            return read ? out : std::vector<int>{};  // no extent: it runs to the end
        }
        for (long k = 0; k < length; ++k) out.push_back(peek(pos + k));
        // op is the first operand, which for the codes tested here is the number of a location or
        // a message. MESSAGE 40 makes highestMessage_ at least 40, so neededMessages() reads
        // entries 0 to 40.
        if (read) {
            const int op = peek(pos + 1);
            // AT and NOT_AT only compare numbers: one above 251 needs no entry.
            if (!actions && (code == database::AT || code == database::NOT_AT) && op < firstLocationValue) {
                highestLocation_ = std::max(highestLocation_, op);
            }
            if (actions && code == database::SET_LOCATION) enterable(op, pos);
            if (actions && code == database::MESSAGE) highestMessage_ = std::max(highestMessage_, op);
            for (int k = 0; k < info->operandCount; ++k) {
                if (info->operands[static_cast<std::size_t>(k)] == database::Operand::FLAG) flagRefs_.insert(peek(pos + 1 + k));
            }
        }
        pos += length;
        if (ends && read) {
            // Play reads no further; keep what follows only if it is a list of its own.
            const std::vector<int> tail = listAt(pos, part, actions, false);
            if (!tail.empty()) {
                out.insert(out.end(), tail.begin(), tail.end());
                // tail.size() counts the bytes of the tail without its end marker, hence the + 1:
                // a tail of 4 bytes at pos 0x3005 ends the extent at 0x300A.
                occupy(pointer, pos + static_cast<long>(tail.size()) + 1, part, what);
                return out;
            }
            break;
        }
    }
    if (read) occupy(pointer, pos, part, what);
    return out;
}

std::vector<builder::Exit> Decoder::exits(long field, const PartRef& part) {
    std::vector<builder::Exit> out;
    const long pointer = word(field);
    if (!inFile(pointer)) {
        fault(field, part, "exit list pointer " + hex(pointer) + " lies outside the image");
        return out;
    }
    long pos = pointer;
    while (true) {
        // Exits are pairs of a word and a destination. Only the word's place can hold the end
        // marker, so the second byte must lie in the image just when the first is not 255.
        if (!inFile(pos) || (peek(pos) != database::endMarker && !inFile(pos + 1))) {
            fault(pointer, part, "exit list at " + hex(pointer) + " has no end marker (255) before the end of the image");
            return out;
        }
        if (peek(pos) == database::endMarker) {
            ++pos;
            break;
        }
        out.push_back({peek(pos), peek(pos + 1)});
        enterable(peek(pos + 1), pos + 1);
        pos += 2;
    }
    occupy(pointer, pos, part, "exit list");
    return out;
}

// Steps in pairs as exits() does, so a 255 in a destination does not count as the end: in 3 255
// 255 it is the third byte that ends the list.
bool Decoder::exitsFit(long pointer) const {
    for (long pos = pointer; inFile(pos) && !inSnapshotArea(pos); pos += 2) {
        if (peek(pos) == database::endMarker) return true;
    }
    return false;
}

// Must run first: the other steps take their tables from tables_ and skip or replace a table whose
// tableOk_ is false.
void Decoder::header() {
    occupy(imageStart, imageStart + 28, {"header"}, "header");
    for (int k = 0; k < 7; ++k) {
        // The header has four bytes per table and the address is the first two, so the table with
        // k = 3 has its address at imageStart + 12.
        tables_[k] = word(imageStart + 4 * k);
        tableOk_[k] = inFile(tables_[k]);
        if (!tableOk_[k]) {
            fault(imageStart + 4 * k, {"header"},
                  std::string("the ") + tableNames[k] + "'s address " + hex(tables_[k]) + " lies outside the image");
        } else {
            // A table's start is a limit even before the table is read, so that no guessed entry
            // runs into it.
            known_.insert(tables_[k]);
        }
    }
}

// Fills the objects and sets quickSaveEnd_. The end marker is looked for after an entry and not
// before the first, because the first object is read whatever its location byte is.
void Decoder::objects() {
    const long table = tables_[0];
    if (!tableOk_[0]) {
        game_.objects.push_back({});
        objectAddress_.push_back(0);
        quickSaveEnd_ = quickSaveStart + 4 + 26;  // play always reads the first object
        return;
    }
    long entry = table;
    for (int n = 0;; ++n) {
        const PartRef part{"object", n};
        if (!inFile(entry + 3)) {
            fault(entry, {"object table"}, "no end marker (255) before the end of the image");
            break;
        }
        builder::Object object;
        object.location = peek(entry);
        object.attributes = peek(entry + 1);
        if (object.location == database::endMarker) {
            fault(entry, part, "location byte is 255, which ends the table, but the first object is always read");
        }
        if (object.attributes == database::endMarker) fault(entry + 1, part, "attribute byte is 255");
        if (peek(entry + 2) == database::endMarker || peek(entry + 3) == database::endMarker) {
            fault(entry + 2, part, "description pointer " + hex(word(entry + 2)) + " holds a byte 255");
        }
        if (object.location < firstLocationValue) highestLocation_ = std::max(highestLocation_, object.location);
        game_.objects.push_back(object);
        objectAddress_.push_back(entry);
        entry += 4;
        if (!inFile(entry)) {
            fault(entry, {"object table"}, "no end marker (255) before the end of the image");
            break;
        }
        if (peek(entry) == database::endMarker) break;
    }
    occupy(table, entry + 1, {"object table"}, "object table");
    if (game_.objects.size() > builder::maxObjects) {
        fault(table + 4 * static_cast<long>(builder::maxObjects), {"object table"},
              std::to_string(game_.objects.size()) + " objects, more than the 65 the start-up snapshot has room for");
    }
    // For 10 objects the area is 4 * 10 + 26 = 66 bytes long. This has to be set before textFits()
    // and snapshotAreas() use it.
    quickSaveEnd_ = quickSaveStart + 4 * static_cast<long>(game_.objects.size()) + 26;
    for (std::size_t n = 0; n < game_.objects.size(); ++n) {
        game_.objects[n].description =
            text(objectAddress_[n] + 2, {"object", static_cast<int>(n)}, "description");
    }
}

// Reads the response or the status table, whose entries hold a verb, a noun, a condition list
// pointer and an action list pointer. Rule and address are pushed together, so an index means the
// same rule in both vectors.
void Decoder::rules(long table, const char* kind, std::vector<builder::Rule>& out, std::vector<long>& addresses) {
    long entry = table;
    for (int i = 0;; ++i) {
        if (!inFile(entry + 1)) {
            fault(entry, {std::string(kind) + " table"}, "no end entry (verb and noun 0) before the end of the image");
            break;
        }
        // Only two zeros end the table; an entry with just one of them 0 is a rule.
        if (peek(entry) == 0 && peek(entry + 1) == 0) {
            entry += 2;
            break;
        }
        const PartRef part{kind, i};
        if (!inFile(entry + 5)) {
            fault(entry, part, "entry runs off the end of the image");
            break;
        }
        builder::Rule rule;
        rule.verb = peek(entry);
        rule.noun = peek(entry + 1);
        rule.conditions = list(entry + 2, part, false);
        rule.actions = list(entry + 4, part, true);
        out.push_back(std::move(rule));
        addresses.push_back(entry);
        entry += database::ruleEntryWidth;
    }
    occupy(table, entry, {std::string(kind) + " table"}, std::string(kind) + " table");
}

// Entries are a word number and a text pointer. Several entries may share a number, which makes
// them synonyms, and a fault in a text names the word number, not the place in the table.
void Decoder::vocabulary() {
    if (!tableOk_[5]) {
        game_.words.push_back({0, ""});
        wordAddress_.push_back(0);
        return;
    }
    const long table = tables_[5];
    long entry = table;
    for (int n = 0;; ++n) {
        if (!inFile(entry + 2)) {
            fault(entry, {"vocabulary"}, "no end marker (255) before the end of the image");
            break;
        }
        const int number = peek(entry);
        if (number == database::endMarker) {
            fault(entry, {"vocabulary"}, "the first entry's word number is 255, but the first entry is always read");
        }
        game_.words.push_back({number, text(entry + 1, {"word", number}, "text")});
        wordAddress_.push_back(entry);
        entry += database::vocabularyEntryWidth;
        if (!inFile(entry)) {
            fault(entry, {"vocabulary"}, "no end marker (255) before the end of the image");
            break;
        }
        if (peek(entry) == database::endMarker) break;
    }
    occupy(table, entry + 1, {"vocabulary"}, "vocabulary");
}

// Must run after rules(), which collects flagRefs_. Bytes past the image read as 0.
void Decoder::flags() {
    if (!tableOk_[2]) return;
    const long table = tables_[2];
    for (int n = 0; n < 256; ++n) game_.flags[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(peek(table + n));
    // The snapshots keep flags 0 to 20; beyond them only the flags in use count.
    int highest = 20;
    // The last element of the ordered set is the highest flag named. If the rules go up to flag
    // 45, flags 0 to 45 count and the extent is 46 bytes long; with none above 20 it is 21.
    if (!flagRefs_.empty()) highest = std::max(highest, *flagRefs_.rbegin());
    if (!inFile(table + highest)) {
        fault(table, {"flag table"}, "flag " + std::to_string(highest) + " at " + hex(table + highest) +
                                         " lies outside the image");
    }
    occupy(table, std::min(table + highest + 1, fileEnd), {"flag table"}, "flags 0 to " + std::to_string(highest));
}

void Decoder::location(int n) {
    const long entry = tables_[1] + 4L * n;
    const PartRef part{"location", n};
    builder::Location location;
    if (!inFile(entry + 3)) {
        fault(entry, part, "entry at " + hex(entry) + " lies outside the image");
    } else {
        location.description = text(entry, part, "description");
        location.exits = exits(entry + 2, part);
    }
    game_.locations.push_back(std::move(location));
    locationAddress_.push_back(entry);
}

// The nearest start of a structure strictly after a, or the start of a snapshot area or the end of
// the image if that comes first. A table at a is taken to reach no further.
long Decoder::nextKnownAfter(long a) const {
    const auto next = known_.upper_bound(a);
    long bound = next == known_.end() ? fileEnd : *next;
    if (a < quickSaveStart) bound = std::min(bound, quickSaveStart);
    if (a < restartStart) bound = std::min(bound, restartStart);
    return bound;
}

// Every location the game names, and the locations those lead to.
void Decoder::neededLocations() {
    if (!tableOk_[1]) return;
    // highestLocation_ is read anew on each pass, because location() may raise it. If location 0
    // leads to 5 and location 3 to 9, the loop first heads for 5 and then goes on to 9. It ends,
    // since the number never passes 251.
    while (game_.locations.size() < static_cast<std::size_t>(highestLocation_ + 1)) {
        location(static_cast<int>(game_.locations.size()));
    }
}

void Decoder::message(int n) {
    const long entry = tables_[6] + 2L * n;
    const PartRef part{"message", n};
    if (!inFile(entry + 1)) {
        fault(entry, part, "pointer at " + hex(entry) + " lies outside the image");
        game_.messages.emplace_back();
    } else {
        game_.messages.push_back(text(entry, part, "text"));
    }
    messageAddress_.push_back(entry);
}

void Decoder::neededMessages() {
    if (!tableOk_[6]) return;
    while (game_.messages.size() < static_cast<std::size_t>(highestMessage_ + 1)) {
        message(static_cast<int>(game_.messages.size()));
    }
}

// The entries after the needed ones that go on with pointers into the image,
// up to the next structure known.
void Decoder::moreLocations() {
    if (!tableOk_[1]) {
        game_.locations.push_back({});
        locationAddress_.push_back(0);
        return;
    }
    const long table = tables_[1];
    // Taken after the needed entries were read, so their texts and exit lists count as limits.
    // With the table at 0x3000 and the next start at 0x302A, entry 10 would span 0x3028 to 0x302B,
    // so the search stops after entry 9.
    const long bound = nextKnownAfter(table);
    while (game_.locations.size() < static_cast<std::size_t>(firstLocationValue)) {
        const long entry = table + 4 * static_cast<long>(game_.locations.size());
        if (entry + 4 > bound || !textFits(word(entry)) || !exitsFit(word(entry + 2))) break;
        location(static_cast<int>(game_.locations.size()));
    }
    neededLocations();  // the exits of the entries found last may lead further
    if (farLocation_ >= 0) {
        fault(farWhere_, {"location table"},
              "location " + std::to_string(farLocation_) +
                  " can be entered, but locations are numbered 0 to 251 (the higher numbers are object places)");
    }
    occupy(table, table + 4 * static_cast<long>(game_.locations.size()), {"location table"}, "location table");
}

void Decoder::moreMessages() {
    if (!tableOk_[6]) {
        // 23 empty messages cover the numbers 0 to 22, so the interpreter's own messages have an
        // entry even without a table.
        while (game_.messages.size() < 23) {
            game_.messages.emplace_back();
            messageAddress_.push_back(0);
        }
        return;
    }
    const long table = tables_[6];
    const long bound = nextKnownAfter(table);
    while (game_.messages.size() < 256) {
        const long entry = table + 2 * static_cast<long>(game_.messages.size());
        if (entry + 2 > bound || !textFits(word(entry))) break;
        message(static_cast<int>(game_.messages.size()));
    }
    occupy(table, table + 2 * static_cast<long>(game_.messages.size()), {"message table"}, "message table");
}

void Decoder::snapshotAreas() {
    struct Area {
        long start, end;
        const char* name;
        bool dataChangesPlay;  // the start-up snapshot is written before anything reads it
    };
    const Area areas[] = {{quickSaveStart, std::min(quickSaveEnd_, fileEnd), "the quick-save area", true},
                          {restartStart, fileEnd, "the start-up snapshot area", false}};
    for (const Area& area : areas) {
        const std::string range = " (" + hex(area.start) + ".." + hex(area.end - 1) + ")";
        std::set<std::pair<std::string, int>> named;
        bool overlapped = false;
        for (const Extent& e : extents_) {
            // Both ends are exclusive, so a structure that stops exactly where the area starts
            // does not overlap it. The set keeps two synonyms of one word number from giving the
            // same fault twice.
            if (e.start < area.end && e.end > area.start && named.insert({e.part.kind + e.what, e.part.number}).second) {
                fault(std::max(e.start, area.start), e.part,
                      e.what + " at " + hex(e.start) + " overlaps " + area.name + range);
                overlapped = true;
            }
        }
        // The bytes of an overlapping structure would show up again as data, so only an area free
        // of overlaps is scanned.
        if (overlapped) continue;
        for (long a = area.start; a < area.end; ++a) {
            if (peek(a) != 0) {
                fault(a, {area.name}, std::string("holds data at ") + hex(a) + range + ", which a snapshot overwrites",
                      area.dataChangesPlay);
                break;
            }
        }
    }
}

// A name unique within its kind.
std::string unique(std::string name, std::set<std::string>& taken) {
    // With "lamp" taken, the next one becomes lamp_2, then lamp_3. Suffixed names go into taken as
    // well, so a later text that gives lamp_2 by itself is changed too.
    if (taken.insert(name).second) return name;
    for (int k = 2;; ++k) {
        const std::string candidate = name + "_" + std::to_string(k);
        if (taken.insert(candidate).second) return candidate;
    }
}

diagnostics::Position at(long address) {
    diagnostics::Position p;
    p.address = static_cast<std::uint16_t>(address);
    return p;
}

// Lower-cases letters and digits and turns each run of other characters into one underscore:
// "GO-UP!" gives go_up. A result that starts with a digit becomes empty, which leaves the choice
// to the caller.
std::string wordName(std::string_view text) {
    std::string name;
    for (unsigned char c : text) {
        if (c < 128 && std::isalnum(c)) {
            name += static_cast<char>(std::tolower(c));
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
        if (name.size() >= 32) break;
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name.clear();
    return name;
}

// The order of the blocks matters: words may take the names of objects, and rule names are put
// together from word names.
void Decoder::invent() {
    builder::Symbols& s = symbols_;
    {
        std::set<std::string> taken;
        for (std::size_t n = 0; n < game_.locations.size(); ++n) {
            std::string name = nameFromText(game_.locations[n].description, 3, true);
            if (name.empty()) name = "location_" + std::to_string(n);
            s.locations[static_cast<int>(n)] = {unique(name, taken), at(locationAddress_[n])};
        }
    }
    {
        std::set<std::string> taken;
        for (std::size_t n = 0; n < game_.objects.size(); ++n) {
            std::string name = nameFromText(game_.objects[n].description, 3, true);
            if (name.empty()) name = "object_" + std::to_string(n);
            s.objects[static_cast<int>(n)] = {unique(name, taken), at(objectAddress_[n])};
        }
    }
    {
        // An exit line starts with its word, so a word may not be called like
        // a line's keyword.
        static const std::set<std::string> keywords = {"location", "object", "word",  "direction", "flag",
                                                       "attribute", "attributes", "message", "on", "every",
                                                       "image",    "noun",      "if",    "raw"};
        std::map<int, int> runs;  // how many runs of entries each word number has
        for (std::size_t n = 0; n < game_.words.size(); ++n) {
            // For the numbers 130 130 5 130 the count is 2 for 130 and 1 for 5. The test for n ==
            // 0 comes first, as there is no entry before it.
            if (n == 0 || game_.words[n].number != game_.words[n - 1].number) ++runs[game_.words[n].number];
        }
        // A word goes by its longest synonym ("N" "NORTH" is north), the first
        // of equal length.
        std::map<int, std::string> longest;
        for (const builder::Word& w : game_.words) {
            const std::string name = wordName(w.text);
            std::string& best = longest[w.number];
            if (name.size() > best.size()) best = name;
        }
        std::set<std::string> taken;
        for (std::size_t n = 0; n < game_.words.size(); ++n) {
            const int number = game_.words[n].number;
            if (s.words.count(number)) continue;
            // An object's nouns in one run are its `noun` lines, and so the
            // word takes the object's name.
            const int object = number - 128;
            // Word 130 belongs to object 130 - 128 = 2. If its entries are split into two runs, it
            // is named by its synonyms below.
            if (object >= 0 && object < static_cast<int>(game_.objects.size()) && runs[number] == 1) {
                const std::string& name = s.objects[object].name;
                // The keyword test comes first, so a rejected name is not put into taken. A name
                // that an earlier word already has is not suffixed here; the synonyms are tried
                // instead.
                if (!keywords.count(name) && taken.insert(name).second) {
                    s.words[number] = {name, at(wordAddress_[n])};
                    continue;
                }
            }
            std::string name = longest[number];
            if (name.empty()) name = std::to_string(number);
            // wordName() returns nothing that starts with a digit, so the digit test catches just
            // the bare number: word 17 without a usable text becomes word_17.
            if (keywords.count(name) || std::isdigit(static_cast<unsigned char>(name[0]))) name = "word_" + name;
            s.words[number] = {unique(name, taken), at(wordAddress_[n])};
        }
    }
    {
        static const std::map<int, std::string> fixed = {{0, "in_the_dark"}, {1, "dark_1"},     {2, "dark_2"},
                                                         {3, "dark_3"},      {14, "opening"},   {21, "unknown_1"},
                                                         {22, "unknown_2"}};
        std::set<std::string> taken;
        // The fixed names are reserved up front, since they belong to numbers that may come later:
        // a message 5 whose text gives "opening" becomes opening_2.
        for (const auto& [n, name] : fixed) taken.insert(name);
        for (std::size_t n = 0; n < game_.messages.size(); ++n) {
            const auto f = fixed.find(static_cast<int>(n));
            std::string name;
            if (f != fixed.end()) {
                name = f->second;
            } else {
                name = nameFromText(game_.messages[n], 3, false);
                if (name.empty()) name = "message_" + std::to_string(n);
                name = unique(name, taken);
            }
            s.messages[static_cast<int>(n)] = {name, at(messageAddress_[n])};
        }
    }
    {
        static const std::map<int, std::string> fixed = {{0, "dark"},           {1, "carried"}, {3, "countdown"},
                                                         {4, "dark_countdown"}, {8, "light"},   {20, "capacity"}};
        // A flag gets a name if a rule names it, if it starts with a value other than 0, or if it
        // has a fixed name.
        std::set<int> flags(flagRefs_);
        for (int n = 0; n < 256; ++n) {
            if (game_.flags[static_cast<std::size_t>(n)] != 0 || fixed.count(n)) flags.insert(n);
        }
        for (int n : flags) {
            const auto f = fixed.find(n);
            s.flags[n] = {f != fixed.end() ? f->second : "flag_" + std::to_string(n), at(tables_[2] + n)};
        }
    }
    // A response becomes "on take lamp"; a status gets "every turn" in front, or just that when
    // verb and noun are both any word. A word number not in the vocabulary is written as the
    // number.
    auto ruleName = [&](const builder::Rule& rule, bool response) {
        auto wordOf = [&](int w) {
            if (w == builder::anyWord) return std::string("*");
            const auto known = s.words.find(w);
            return known != s.words.end() ? known->second.name : std::to_string(w);
        };
        const std::string on = "on " + wordOf(rule.verb) + " " + wordOf(rule.noun);
        if (response) return on;
        return rule.verb == builder::anyWord && rule.noun == builder::anyWord ? std::string("every turn")
                                                                              : "every turn " + on;
    };
    for (std::size_t i = 0; i < game_.responses.size(); ++i) {
        s.responses.push_back({ruleName(game_.responses[i], true), at(responseAddress_[i])});
    }
    for (std::size_t i = 0; i < game_.statuses.size(); ++i) {
        s.statuses.push_back({ruleName(game_.statuses[i], false), at(statusAddress_[i])});
    }
}

// Gives "object 3 'brass_lamp'" once invent() has run, and the numbered kind alone for a part
// without a name. Whole tables, with number -1, are just their kind.
std::string Decoder::partName(const PartRef& part) const {
    if (part.number < 0) return part.kind;
    const std::string numbered = part.kind + " " + std::to_string(part.number);
    const std::map<int, builder::Part>* kinds = nullptr;
    if (part.kind == "object") kinds = &symbols_.objects;
    if (part.kind == "location") kinds = &symbols_.locations;
    if (part.kind == "word") kinds = &symbols_.words;
    if (part.kind == "message") kinds = &symbols_.messages;
    if (kinds) {
        const auto found = kinds->find(part.number);
        return found == kinds->end() ? numbered : numbered + " '" + found->second.name + "'";
    }
    const std::vector<builder::Part>* rules = part.kind == "response" ? &symbols_.responses
                                              : part.kind == "status" ? &symbols_.statuses
                                                                      : nullptr;
    if (rules && static_cast<std::size_t>(part.number) < rules->size()) {
        return numbered + " '" + (*rules)[static_cast<std::size_t>(part.number)].name + "'";
    }
    return numbered;
}

Decoded Decoder::run(std::size_t size) {
    if (size != database::databaseFileSize) {
        fault(imageStart, {"database"},
              "the file holds " + std::to_string(size) + " bytes; a database holds exactly 13,056");
    }
    // header() sets the tables, objects() the quick-save area, and the rules the numbers that
    // flags() and the needed entries depend on.
    header();
    objects();
    if (tableOk_[3]) rules(tables_[3], "response", game_.responses, responseAddress_);
    if (tableOk_[4]) rules(tables_[4], "status", game_.statuses, statusAddress_);
    vocabulary();
    flags();
    // Everything named first, so that all of it bounds the entries found beyond.
    neededLocations();
    neededMessages();
    moreLocations();
    moreMessages();
    snapshotAreas();
    invent();

    Decoded decoded;
    // The size of the file first, then by address.
    std::stable_sort(faults_.begin(), faults_.end(), [](const PendingFault& a, const PendingFault& b) {
        // false sorts before true, so faults of the kind "database" lead, whatever their address.
        // Faults at equal addresses keep the order they were found in.
        return std::make_pair(a.part.kind != "database", a.address) < std::make_pair(b.part.kind != "database", b.address);
    });
    // Past a hundred, more faults say nothing new: a garbage file has thousands.
    constexpr std::size_t maxFaults = 100;
    for (std::size_t i = 0; i < faults_.size() && i < maxFaults; ++i) {
        const PendingFault& f = faults_[i];
        decoded.faults.push_back({static_cast<Address>(f.address & 0xFFFF), partName(f.part) + ": " + f.text});
    }
    // With 250 faults, 100 are listed and one last line says that 150 more are not.
    if (faults_.size() > maxFaults) {
        decoded.faults.push_back({static_cast<Address>(imageStart), "database: " +
                                                                        std::to_string(faults_.size() - maxFaults) +
                                                                        " more structural faults are not listed"});
    }
    // The members may be moved only now, as partName() read symbols_ in the loop above.
    decoded.game = std::move(game_);
    decoded.symbols = std::move(symbols_);
    decoded.faithful = faithful_;
    return decoded;
}

}  // namespace

// Gives a result for any input, down to an empty one; what is wrong with it is told in faults and
// faithful. The real size is passed along because the decoder holds exactly 13,056 bytes whatever
// came in.
Decoded decode(std::string_view database) { return Decoder(database).run(database.size()); }

}  // namespace image
