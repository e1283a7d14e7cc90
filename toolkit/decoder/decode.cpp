// Decoding: the header and every table, with a fault noted for each
// structure play would read differently.
#include <algorithm>
#include <tuple>

#include "decoder/state.h"
#include "notation/notation.h"

namespace decoder {

using database::imageStart;
using notation::hex;

// The image is held at full database size whatever the file's length: a short file is filled up
// with zeros and bytes past the end are dropped. The true length is therefore lost here, which is
// why run() takes it as an argument.
Decoder::Decoder(std::string_view database) : bytes_(database::databaseFileSize, 0) {
    for (std::size_t i = 0; i < bytes_.size() && i < database.size(); ++i)
        bytes_[i] = static_cast<unsigned char>(database[i]);
}

// Has to run before the table readers, which take their start addresses and the tableOk flags from
// it. A bad address is still stored, so a reader must ask tableOk before it walks the table.
void Decoder::header() {
    occupy(database::headerAddress, database::headerAddress + static_cast<long>(database::headerSize), {"header"},
           "header");
    for (const Table t : database::allTables) {
        const auto k = static_cast<std::size_t>(t);
        tables_[k] = word(database::headerSlot(t));
        tableOk_[k] = inFile(tables_[k]);
        if (!tableOk_[k]) {
            fault(database::headerSlot(t), {"header"},
                  "the " + tableName(t) + "'s address " + hex(tables_[k]) + " lies outside the image");
        } else {
            // A table start counts as a known structure, so the searches for further locations and
            // messages stop in front of it.
            known_.insert(tables_[k]);
        }
    }
}

void Decoder::objects() {
    const long table = this->table(Table::OBJECTS);
    if (!tableOk(Table::OBJECTS)) {
        // One empty object stands in for the table, with address 0 so that game_.objects and
        // objectAddress_ stay the same length.
        game_.objects.push_back({});
        objectAddress_.push_back(0);
        quickSaveEnd_ =
            quickSaveStart + static_cast<long>(database::snapshotSize(1));  // play always reads the first object
        return;
    }
    long entry = table;
    // The end marker is tested after an entry has been read, not before, so the first entry is
    // read whatever it holds and the table yields at least one object if that entry fits.
    for (int n = 0;; ++n) {
        const PartRef part{"object", n};
        if (!inFile(entry + 3)) {
            fault(entry, {tableName(Table::OBJECTS)}, "no end marker (255) before the end of the image");
            break;
        }
        builder::Object object;
        object.location = peek(entry);
        object.attributes = peek(entry + 1);
        // Only the first entry can get here with 255, because the test at the foot of the loop
        // stops before a later one.
        if (object.location == database::endMarker) {
            fault(entry, part, "location byte is 255, which ends the table, but the first object is always read");
        }
        if (object.attributes == database::endMarker) fault(entry + 1, part, "attribute byte is 255");
        if (peek(entry + 2) == database::endMarker || peek(entry + 3) == database::endMarker) {
            fault(entry + 2, part, "description pointer " + hex(word(entry + 2)) + " holds a byte 255");
        }
        // Raises the count of locations that neededLocations() reads later. Values from
        // firstLocationValue up are object places, not location numbers, and must not raise it.
        if (object.location < firstLocationValue) highestLocation_ = std::max(highestLocation_, object.location);
        game_.objects.push_back(object);
        objectAddress_.push_back(entry);
        entry += 4;
        if (!inFile(entry)) {
            fault(entry, {tableName(Table::OBJECTS)}, "no end marker (255) before the end of the image");
            break;
        }
        if (peek(entry) == database::endMarker) break;
    }
    // The extra byte takes in the end marker.
    occupy(table, entry + 1, {tableName(Table::OBJECTS)}, tableName(Table::OBJECTS));
    if (game_.objects.size() > builder::maxObjects) {
        fault(table + 4 * static_cast<long>(builder::maxObjects), {tableName(Table::OBJECTS)},
              std::to_string(game_.objects.size()) + " objects, more than the 65 the start-up snapshot has room for");
    }
    // The length of the quick-save area depends on the number of objects, so this has to be set
    // before snapshotAreas() looks for overlaps.
    quickSaveEnd_ = quickSaveStart + static_cast<long>(database::snapshotSize(game_.objects.size()));
    for (std::size_t n = 0; n < game_.objects.size(); ++n) {
        game_.objects[n].description = text(objectAddress_[n] + 2, {"object", static_cast<int>(n)}, "description");
    }
}

// An entry is verb, noun, then the pointer to the conditions at +2 and to the actions at +4. The
// rules and their addresses are appended together, so one index serves both vectors when invent()
// names them.
void Decoder::rules(Table t, const char* kind, std::vector<builder::Rule>& out, std::vector<long>& addresses) {
    if (!tableOk(t)) return;
    const long table = this->table(t);
    long entry = table;
    for (int i = 0;; ++i) {
        if (!inFile(entry + 1)) {
            fault(entry, {tableName(t)}, "no end entry (verb and noun 0) before the end of the image");
            break;
        }
        // Tested before the full entry width, so the two-byte end entry may be the last thing in
        // the image, and a table may hold no rules. Both bytes must be 0: verb 0 with noun 5 is
        // still a rule.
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
        rule.conditions = list(entry + 2, part, ListKind::CONDITIONS);
        rule.actions = list(entry + 4, part, ListKind::ACTIONS);
        out.push_back(std::move(rule));
        addresses.push_back(entry);
        entry += database::ruleEntryWidth;
    }
    occupy(table, entry, {tableName(t)}, tableName(t));
}

void Decoder::vocabulary() {
    if (!tableOk(Table::VOCABULARY)) {
        // A single word with number 0 and no text replaces the unreadable table, and its address 0
        // keeps the two vectors in step.
        game_.words.push_back({0, ""});
        wordAddress_.push_back(0);
        return;
    }
    const long table = this->table(Table::VOCABULARY);
    long entry = table;
    for (int n = 0;; ++n) {
        if (!inFile(entry + 2)) {
            fault(entry, {tableName(Table::VOCABULARY)}, "no end marker (255) before the end of the image");
            break;
        }
        const int number = peek(entry);
        // As with the objects, later entries starting with 255 end the loop below, so this can
        // only be the first one.
        if (number == database::endMarker) {
            fault(entry, {tableName(Table::VOCABULARY)},
                  "the first entry's word number is 255, but the first entry is always read");
        }
        // Synonyms are separate entries with the same number. They stay in table order, which
        // invent() relies on to count runs of equal numbers.
        game_.words.push_back({number, text(entry + 1, {"word", number}, "text")});
        wordAddress_.push_back(entry);
        entry += database::vocabularyEntryWidth;
        if (!inFile(entry)) {
            fault(entry, {tableName(Table::VOCABULARY)}, "no end marker (255) before the end of the image");
            break;
        }
        if (peek(entry) == database::endMarker) break;
    }
    occupy(table, entry + 1, {tableName(Table::VOCABULARY)}, tableName(Table::VOCABULARY));
}

void Decoder::flags() {
    if (!tableOk(Table::FLAGS)) return;
    const long table = this->table(Table::FLAGS);
    for (int n = 0; n < 256; ++n) game_.flags[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(peek(table + n));
    // The snapshots keep flags 0 to 20; beyond them only the flags in use count.
    int highest = 20;
    // flagRefs_ is sorted, so its last element is the largest. With flags 5 and 40 in use, highest
    // becomes 40 and 41 bytes are claimed; with only flag 5 it stays 20.
    if (!flagRefs_.empty()) highest = std::max(highest, *flagRefs_.rbegin());
    if (!inFile(table + highest)) {
        fault(table, {tableName(Table::FLAGS)},
              "flag " + std::to_string(highest) + " at " + hex(table + highest) + " lies outside the image");
    }
    occupy(table, std::min(table + highest + 1, fileEnd), {tableName(Table::FLAGS)},
           "flags 0 to " + std::to_string(highest));
}

// Reads the four-byte entry n: a pointer to the description, then one to the exits. The callers
// pass the current number of locations as n, so that the index in game_.locations is the
// location's number.
void Decoder::location(int n) {
    const long entry = table(Table::LOCATIONS) + 4L * n;
    const PartRef part{"location", n};
    builder::Location location;
    if (!inFile(entry + 3)) {
        fault(entry, part, "entry at " + hex(entry) + " lies outside the image");
    } else {
        location.description = text(entry, part, "description");
        location.exits = exits(entry + 2, part);
    }
    // An entry outside the image is added too, as an empty location. Without it the numbering
    // would slip and the loop in neededLocations() would not end.
    game_.locations.push_back(std::move(location));
    locationAddress_.push_back(entry);
}

long Decoder::nextKnownAfter(long a) const {
    // upper_bound looks strictly past a, so a table's own start, which header() put into known_,
    // does not become its own bound.
    const auto next = known_.upper_bound(a);
    long bound = next == known_.end() ? fileEnd : *next;
    if (a < quickSaveStart) bound = std::min(bound, quickSaveStart);
    if (a < restartStart) bound = std::min(bound, restartStart);
    return bound;
}

// Every location the game names, and the locations those lead to.
void Decoder::neededLocations() {
    if (!tableOk(Table::LOCATIONS)) return;
    // The limit is read afresh on each pass because the exits of a location just read can raise
    // it. If the highest number is 3 and location 2 leads to 7, the loop goes on until 0 to 7 are
    // there.
    while (game_.locations.size() < static_cast<std::size_t>(highestLocation_ + 1)) {
        location(static_cast<int>(game_.locations.size()));
    }
}

void Decoder::message(int n) {
    const long entry = table(Table::MESSAGES) + 2L * n;
    const PartRef part{"message", n};
    if (!inFile(entry + 1)) {
        fault(entry, part, "pointer at " + hex(entry) + " lies outside the image");
        // The empty text keeps message numbers equal to indexes and lets the loop in
        // neededMessages() move on.
        game_.messages.emplace_back();
    } else {
        game_.messages.push_back(text(entry, part, "text"));
    }
    messageAddress_.push_back(entry);
}

void Decoder::neededMessages() {
    if (!tableOk(Table::MESSAGES)) return;
    while (game_.messages.size() < static_cast<std::size_t>(highestMessage_ + 1)) {
        message(static_cast<int>(game_.messages.size()));
    }
}

// The entries after the needed ones that go on with pointers into the image,
// up to the next structure known.
void Decoder::moreLocations() {
    if (!tableOk(Table::LOCATIONS)) {
        game_.locations.push_back({});
        locationAddress_.push_back(0);
        return;
    }
    const long table = this->table(Table::LOCATIONS);
    // Taken after the needed entries were read, so that the texts and lists they point to can
    // serve as bounds as well.
    const long bound = nextKnownAfter(table);
    while (game_.locations.size() < static_cast<std::size_t>(firstLocationValue)) {
        const long entry = table + 4 * static_cast<long>(game_.locations.size());
        // An entry must lie wholly before the bound and both of its pointers must fit; the first
        // that fails ends the search. With the table at 0x4000 and the bound at 0x4012, entries 0
        // to 3 can pass, but entry 4 would end at 0x4014.
        if (entry + 4 > bound || !textFits(word(entry)) || !exitsFit(word(entry + 2))) break;
        location(static_cast<int>(game_.locations.size()));
    }
    neededLocations();  // the exits of the entries found last may lead further
    // A negative value means that no location beyond the allowed numbers was met.
    if (farLocation_ >= 0) {
        fault(farWhere_, {tableName(Table::LOCATIONS)},
              "location " + std::to_string(farLocation_) +
                  " can be entered, but locations are numbered 0 to 251 (the higher numbers are object places)");
    }
    occupy(table, table + 4 * static_cast<long>(game_.locations.size()), {tableName(Table::LOCATIONS)},
           tableName(Table::LOCATIONS));
}

void Decoder::moreMessages() {
    if (!tableOk(Table::MESSAGES)) {
        // Fills up to number 22, the highest message play uses without a rule naming it, each with
        // address 0 to match.
        while (game_.messages.size() < 23) {
            game_.messages.emplace_back();
            messageAddress_.push_back(0);
        }
        return;
    }
    const long table = this->table(Table::MESSAGES);
    const long bound = nextKnownAfter(table);
    while (game_.messages.size() < 256) {
        const long entry = table + 2 * static_cast<long>(game_.messages.size());
        if (entry + 2 > bound || !textFits(word(entry))) break;
        message(static_cast<int>(game_.messages.size()));
    }
    occupy(table, table + 2 * static_cast<long>(game_.messages.size()), {tableName(Table::MESSAGES)},
           tableName(Table::MESSAGES));
}

void Decoder::snapshotAreas() {
    struct Area {
        long start, end;
        const char* name;
        bool dataChangesPlay;  // the start-up snapshot is written before anything reads it
    };
    // Both ends are exclusive. The quick-save end is cut to the file's end, as many objects could
    // push it further.
    const Area areas[] = {{quickSaveStart, std::min(quickSaveEnd_, fileEnd), "the quick-save area", true},
                          {restartStart, fileEnd, "the start-up snapshot area", false}};
    for (const Area& area : areas) {
        const std::string range = " (" + hex(area.start) + ".." + hex(area.end - 1) + ")";
        std::set<std::pair<std::string, int>> named;
        bool overlapped = false;
        for (const Extent& e : extents_) {
            // Ranges that merely touch do not overlap: an extent ending at area.start passes. The
            // set is tried only after an overlap is found, and it lets one part's same structure
            // be reported once per area.
            if (e.start < area.end && e.end > area.start &&
                named.insert({e.part.kind + e.what, e.part.number}).second) {
                fault(std::max(e.start, area.start), e.part,
                      e.what + " at " + hex(e.start) + " overlaps " + area.name + range);
                overlapped = true;
            }
        }
        // The overlapping structure's own bytes would be found as data below and reported a second
        // time.
        if (overlapped) continue;
        for (long a = area.start; a < area.end; ++a) {
            if (peek(a) != 0) {
                // The first non-zero byte is enough for one fault per area. The last argument
                // passes on whether data here can alter play.
                fault(a, {area.name}, std::string("holds data at ") + hex(a) + range + ", which a snapshot overwrites",
                      area.dataChangesPlay);
                break;
            }
        }
    }
}

Decoded Decoder::run(std::size_t size) {
    if (size != database::databaseFileSize) {
        fault(imageStart, {"database"},
              "the file holds " + std::to_string(size) + " bytes; a database holds exactly 13,056");
    }
    header();
    objects();
    rules(Table::RESPONSES, "response", game_.responses, responseAddress_);
    rules(Table::STATUS, "status", game_.statuses, statusAddress_);
    vocabulary();
    flags();
    // Everything named first, so that all of it bounds the entries found beyond.
    neededLocations();
    neededMessages();
    moreLocations();
    moreMessages();
    snapshotAreas();
    // Faults noted so far hold just a kind and a number. The names must exist before partName()
    // turns them into text below.
    invent();

    Decoded decoded;
    // The size of the file first, then by address, in the order found where
    // those are the same. Past a hundred, more faults say nothing new: a
    // garbage file has thousands, so only the first hundred are put in order.
    constexpr std::size_t maxFaults = 100;
    struct Order {
        bool notDatabase;
        long address;
        std::size_t index;
    };
    std::vector<Order> order;
    order.reserve(faults_.size());
    // false sorts before true, so a fault of kind "database" comes first whatever its address.
    for (std::size_t i = 0; i < faults_.size(); ++i)
        order.push_back({faults_[i].part.kind != "database", faults_[i].address, i});
    const std::size_t listed = std::min(faults_.size(), maxFaults);
    // partial_sort does not keep equal elements in order, so the index is the last key and decides
    // between faults at one address.
    std::partial_sort(
        order.begin(), order.begin() + static_cast<long>(listed), order.end(), [](const Order& a, const Order& b) {
            return std::tie(a.notDatabase, a.address, a.index) < std::tie(b.notDatabase, b.address, b.index);
        });
    for (std::size_t i = 0; i < listed; ++i) {
        const PendingFault& f = faults_[order[i].index];
        // Fault addresses are computed as long and can pass 16 bits; only the low 16 are kept, so
        // 0x10002 is shown as 0x0002.
        decoded.faults.push_back({static_cast<Address>(f.address & 0xFFFF), partName(f.part) + ": " + f.text});
    }
    // With 250 faults, 100 are listed and this closing line counts the other 150.
    if (faults_.size() > maxFaults) {
        decoded.faults.push_back(
            {static_cast<Address>(imageStart),
             "database: " + std::to_string(faults_.size() - maxFaults) + " more structural faults are not listed"});
    }
    decoded.game = std::move(game_);
    // Must follow the fault loop, since partName() looks names up in symbols_, which the move
    // empties.
    decoded.symbols = std::move(symbols_);
    decoded.faithful = faithful_;
    return decoded;
}

Decoded decode(std::string_view database) { return Decoder(database).run(database.size()); }

}  // namespace decoder
