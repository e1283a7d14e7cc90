// The decoder's state, shared by its two halves: decode.cpp walks the tables
// and lists, names.cpp invents the names once every text has been read.
// Private to the decoder module.
#pragma once

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "decoder/decoder.h"

namespace decoder {

inline constexpr long fileEnd = database::databaseEnd + 1;
inline constexpr long quickSaveStart = database::tapeBufferAddress;
inline constexpr long restartStart = database::restartSnapshotAddress;  // runs on to the file's end
inline constexpr int firstLocationValue = database::CARRIED;            // 252: locations are 0 to 251

// The part of the game a fault or a stretch of bytes belongs to; its name is
// filled in once every text has been read.
struct PartRef {
    std::string kind;  // "object", "location", "response", ... or a table's name
    int number = -1;   // -1 for a whole table
};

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

class Decoder {
public:
    explicit Decoder(std::string_view database);

    Decoded run(std::size_t size);

private:
    using Table = database::Table;
    using ListKind = database::ListKind;

    bool inFile(long a) const { return a >= database::imageStart && a < fileEnd; }
    int peek(long a) const { return inFile(a) ? bytes_[static_cast<std::size_t>(a - database::imageStart)] : 0; }
    long word(long a) const { return peek(a) + 256 * peek(a + 1); }
    bool inSnapshotArea(long a) const {
        return (a >= quickSaveStart && a < quickSaveEnd_) || (a >= restartStart && a < fileEnd);
    }
    long table(Table t) const { return tables_[static_cast<std::size_t>(t)]; }
    bool tableOk(Table t) const { return tableOk_[static_cast<std::size_t>(t)]; }
    static std::string tableName(Table t) { return std::string(builder::tableName(t)); }

    void fault(long address, PartRef part, std::string text, bool changesPlay = true) {
        faults_.push_back({address, std::move(part), std::move(text)});
        if (changesPlay) faithful_ = false;
    }
    void occupy(long start, long end, PartRef part, std::string what) {
        extents_.push_back({start, end, std::move(part), std::move(what)});
        known_.insert(start);
    }

    // A text as play reads it: up to a carriage return, at most 255 bytes.
    std::string text(long field, const PartRef& part, const std::string& what);
    bool textFits(long pointer) const;
    std::vector<int> list(long field, const PartRef& part, ListKind kind);
    std::vector<int> listAt(long pointer, const PartRef& part, ListKind kind, bool read);
    void noteOperands(const database::ListItem& item, long pos, ListKind kind);
    std::vector<builder::Exit> exits(long field, const PartRef& part);
    bool exitsFit(long pointer) const;

    // A location the player can be moved to: it needs an entry, and there are
    // none above 251.
    void enterable(int n, long where) {
        if (n < firstLocationValue) {
            highestLocation_ = std::max(highestLocation_, n);
        } else if (farLocation_ < 0) {
            farLocation_ = n;
            farWhere_ = where;
        }
    }
    void header();
    void objects();
    void rules(Table t, const char* kind, std::vector<builder::Rule>& out, std::vector<long>& addresses);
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
    // names.cpp
    void invent();
    std::string partName(const PartRef& part) const;

    std::vector<int> bytes_;  // the file's bytes, as the list reader takes them
    builder::Game game_;
    builder::Symbols symbols_;
    std::vector<PendingFault> faults_;
    std::vector<Extent> extents_;
    std::set<long> known_;  // where structures start
    bool faithful_ = true;
    int farLocation_ = -1;  // the first location number above 251 the player can be moved to
    long farWhere_ = 0;
    std::array<long, database::tableCount> tables_{};
    std::array<bool, database::tableCount> tableOk_{};
    long quickSaveEnd_ = quickSaveStart + static_cast<long>(database::snapshotSize(0));
    // The highest number the game names of each: only that decides how far a
    // table without an end marker must reach.
    int highestLocation_ = 0;  // location 0, where play starts
    int highestMessage_ = 22;  // the interpreter's own messages: 0 to 3, 14, 21, 22
    std::set<int> flagRefs_;   // every flag an operand names
    // For unread and read walks, per kind of list and address: where the
    // items from there stop going on, once such a walk has been there (-1
    // before).
    std::array<std::array<std::vector<int>, 2>, 2> stops_{
        {{std::vector<int>(database::databaseFileSize, -1), std::vector<int>(database::databaseFileSize, -1)},
         {std::vector<int>(database::databaseFileSize, -1), std::vector<int>(database::databaseFileSize, -1)}}};
    std::vector<int> exitStops_ = std::vector<int>(database::databaseFileSize, -1);  // the same for exit lists
    std::vector<long> locationAddress_, messageAddress_, objectAddress_, wordAddress_, responseAddress_, statusAddress_;
};

}  // namespace decoder
