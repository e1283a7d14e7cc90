#include "builder/builder.h"
#include "notation/notation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace builder {

namespace {

constexpr long firstFree = database::headerAddress + static_cast<long>(database::headerSize);
constexpr long fileEnd = database::databaseEnd + 1;
constexpr long lastFree = database::restartSnapshotAddress;  // the start-up snapshot runs on to the file's end

std::vector<std::uint8_t> record(const std::string& s) {
    std::vector<std::uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(static_cast<std::uint8_t>(database::textEnd));
    return bytes;
}

// The areas of the budget, in the order they are placed: the header, the
// tables in header order, then the lists and texts.
enum AreaIndex {
    HEADER,
    FIRST_TABLE,
    EXIT_LISTS = FIRST_TABLE + database::tableCount,
    CONDITION_LISTS,
    ACTION_LISTS,
    TEXTS,
    PADDING,
    AREA_COUNT,
};

constexpr AreaIndex areaOf(database::Table t) { return static_cast<AreaIndex>(FIRST_TABLE + static_cast<int>(t)); }

std::string areaName(int area) {
    constexpr const char* others[] = {"exit lists", "condition lists", "action lists", "texts", "padding"};
    if (area == HEADER) return "header";
    if (area >= EXIT_LISTS) return others[area - EXIT_LISTS];
    const auto table = static_cast<database::Table>(area - FIRST_TABLE);
    // The budget counts 256 flag values, not entries of a table.
    return table == database::Table::FLAGS ? "flags" : std::string(tableName(table));
}

// The quick-save snapshot's bytes: 4 per object and the tail.
long quickSaveEnd(std::size_t objects) {
    return database::tapeBufferAddress + static_cast<long>(database::snapshotSize(objects));
}

// Hands out space from the header onwards, stepping over the quick-save
// snapshot's bytes. Past the end of the image it goes on counting without
// writing, so that a game that does not fit learns its whole need.
class Placer {
public:
    Placer(Image& image, std::size_t objects) : image_(image), reservedEnd_(quickSaveEnd(objects)) {
        for (int k = 0; k < AREA_COUNT; ++k) areas_[k].name = areaName(k);
        count(HEADER, database::headerAddress, static_cast<std::size_t>(firstFree - database::headerAddress));
    }

    void into(AreaIndex area) { area_ = area; }

    // `pointable` keeps the start off an address whose low byte is 0xFF, for
    // pointers stored inside an object, where no byte may be 255.
    // What does not fit before the quick-save area goes after it, and the
    // room left before it is filled by later pieces small enough.
    Address place(const std::vector<std::uint8_t>& bytes, bool pointable = false) {
        const long size = static_cast<long>(bytes.size());
        long at = gapStart_ + (pointable && (gapStart_ & 0xFF) == 0xFF ? 1 : 0);
        if (at + size <= gapEnd_) {
            if (at > gapStart_) count(PADDING, gapStart_, 1);
            gapStart_ = at + size;
        } else {
            skipPointable(pointable);
            if (next_ < reservedEnd_ && next_ + size > database::tapeBufferAddress) {
                gapStart_ = next_;
                gapEnd_ = std::max(next_, long{database::tapeBufferAddress});
                next_ = reservedEnd_;
                skipPointable(pointable);
            }
            at = next_;
            next_ += size;
        }
        if (at + size <= lastFree) {
            for (long i = 0; i < size; ++i)
                image_.at(static_cast<Address>(at + i)) = bytes[static_cast<std::size_t>(i)];
        }
        count(area_, at, bytes.size());
        return static_cast<Address>(at);
    }

    // A text record, placed once however often it is used.
    Address text(const std::string& s) {
        const auto known = texts_.find(s);
        if (known != texts_.end()) return known->second;
        return texts_[s] = place(record(s));
    }

    // An object's description, whose pointer must hold no byte 255.
    Address objectText(const std::string& s) {
        const auto known = texts_.find(s);
        if (known != texts_.end() && (known->second & 0xFF) != 0xFF) return known->second;
        return texts_[s] = place(record(s), true);
    }

    // A list (exits, conditions or actions with their end marker), placed
    // once for every list of the same bytes.
    Address list(const std::vector<std::uint8_t>& bytes) {
        const std::string key(bytes.begin(), bytes.end());
        const auto known = lists_.find(key);
        if (known != lists_.end()) return known->second;
        return lists_[key] = place(bytes);
    }

    long end() const { return next_; }

    Budget budget(std::size_t objects) {
        if (gapEnd_ > gapStart_) {
            count(PADDING, gapStart_, static_cast<std::size_t>(gapEnd_ - gapStart_));
            gapStart_ = gapEnd_;
        }
        Budget b;
        b.objects = objects;
        for (int k = 0; k <= TEXTS; ++k) b.areas.push_back(areas_[k]);
        if (areas_[PADDING].bytes > 0) b.areas.push_back(areas_[PADDING]);
        const auto reserve = [](const char* name, long start, long end) {
            Area a;
            a.name = name;
            a.start = static_cast<Address>(start);
            a.last = static_cast<Address>(end - 1);
            a.bytes = static_cast<std::size_t>(end - start);
            a.reserved = true;
            return a;
        };
        b.areas.push_back(reserve("quick-save area", database::tapeBufferAddress, reservedEnd_));
        b.areas.push_back(reserve("start-up snapshot", lastFree, fileEnd));
        std::stable_sort(b.areas.begin(), b.areas.end(), [](const Area& x, const Area& y) {
            return (x.bytes == 0 ? 0x10000 : x.start) < (y.bytes == 0 ? 0x10000 : y.start);
        });
        if (next_ > lastFree) {
            b.over = static_cast<std::size_t>(next_ - lastFree);
        } else {
            b.free = static_cast<std::size_t>(lastFree - std::max(next_, reservedEnd_));
            if (next_ < database::tapeBufferAddress)
                b.free += static_cast<std::size_t>(database::tapeBufferAddress - next_);
        }
        return b;
    }

private:
    Image& image_;
    long reservedEnd_;
    long next_ = firstFree;
    long gapStart_ = 0;  // the room left before the quick-save area
    long gapEnd_ = 0;
    AreaIndex area_ = HEADER;
    Area areas_[AREA_COUNT];
    std::map<std::string, Address> texts_;
    // Keyed by the bytes as a string: g++ 12 at -O3 takes the comparison of
    // byte vectors for an overread (-Wstringop-overread).
    std::map<std::string, Address> lists_;

    void skipPointable(bool pointable) {
        if (pointable && (next_ & 0xFF) == 0xFF) pad(1);
    }

    void pad(long n) {
        count(PADDING, next_, static_cast<std::size_t>(n));
        next_ += n;
    }

    void count(AreaIndex k, long at, std::size_t n) {
        if (n == 0) return;
        // Pieces placed in the room before the quick-save area lie below
        // earlier ones.
        Area& a = areas_[k];
        const auto first = static_cast<Address>(at);
        const auto last = static_cast<Address>(at + static_cast<long>(n) - 1);
        a.start = a.bytes == 0 ? first : std::min(a.start, first);
        a.last = a.bytes == 0 ? last : std::max(a.last, last);
        a.bytes += n;
    }
};

std::vector<std::uint8_t> bytesOf(const std::vector<int>& values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(database::endMarker);
    return bytes;
}

std::string share(std::size_t bytes) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%5.1f%%", 100.0 * static_cast<double>(bytes) / database::databaseFileSize);
    return buffer;
}

std::string overMessage(const Budget& b) {
    std::vector<Area> largest;
    for (const Area& a : b.areas) {
        if (!a.reserved && a.bytes > 0) largest.push_back(a);
    }
    std::stable_sort(largest.begin(), largest.end(), [](const Area& x, const Area& y) { return x.bytes > y.bytes; });
    std::string m = "the game does not fit in the database image: it needs " + notation::grouped(b.over) +
                    " bytes more than the 13,056 hold; the largest parts are";
    for (std::size_t i = 0; i < largest.size() && i < 3; ++i) {
        m +=
            std::string(i == 0 ? " " : ", ") + largest[i].name + " (" + notation::grouped(largest[i].bytes) + " bytes)";
    }
    return m;
}

}  // namespace

std::string_view tableName(database::Table table) {
    constexpr std::string_view names[database::tableCount] = {
        "object table", "location table", "flag table", "response table", "status table", "vocabulary", "message table",
    };
    return names[static_cast<std::size_t>(table)];
}

namespace {

template <class L>
auto& tableOf(L& layout, database::Table t) {
    switch (t) {
        case database::Table::OBJECTS:
            return layout.objectTable;
        case database::Table::LOCATIONS:
            return layout.locationTable;
        case database::Table::FLAGS:
            return layout.flags;
        case database::Table::RESPONSES:
            return layout.responseTable;
        case database::Table::STATUS:
            return layout.statusTable;
        case database::Table::VOCABULARY:
            return layout.vocabulary;
        case database::Table::MESSAGES:
            break;
    }
    return layout.messageTable;
}

}  // namespace

Address& Layout::table(database::Table t) { return tableOf(*this, t); }
Address Layout::table(database::Table t) const { return tableOf(*this, t); }

void Image::setWord(Address a, int value) {
    at(a) = static_cast<std::uint8_t>(value & 0xFF);
    at(static_cast<Address>(a + 1)) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::string describe(const Budget& budget) {
    std::string out = "area                from  to     bytes   share\n";
    for (const Area& a : budget.areas) {
        char line[96];
        if (a.bytes == 0) {
            std::snprintf(line, sizeof line, "%-18s  -     -     %6s  %s\n", a.name.c_str(), "0", share(0).c_str());
        } else {
            std::snprintf(line, sizeof line, "%-18s  %s  %s  %6s  %s%s\n", a.name.c_str(),
                          notation::hexDigits(a.start, 4).c_str(), notation::hexDigits(a.last, 4).c_str(),
                          notation::grouped(a.bytes).c_str(), share(a.bytes).c_str(),
                          a.reserved ? "  (kept free for play)" : "");
        }
        out += line;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%-18s              %6s  %s\n", "free", notation::grouped(budget.free).c_str(),
                  share(budget.free).c_str());
    out += line;
    if (budget.over > 0) out += "over by " + notation::grouped(budget.over) + " bytes\n";
    out += "objects: " + std::to_string(budget.objects) + " of " + std::to_string(maxObjects) + "\n";
    return out;
}

Image build(const Game& game) {
    if (game.objects.empty() || game.locations.empty() || game.words.empty()) {
        throw std::invalid_argument("a game needs at least one object, one location and one word");
    }
    // More would run the start-up snapshot past the end of the image.
    if (game.objects.size() > maxObjects) throw std::length_error("a game holds at most 65 objects");
    Image image;
    image.bytes.assign(database::databaseFileSize, 0);
    Layout& layout = image.layout;
    Placer placer(image, game.objects.size());

    // The tables first, as zeroed space to be filled in; the rule tables and the
    // vocabulary carry their end markers.
    auto space = [&placer](AreaIndex area, std::size_t n) {
        placer.into(area);
        return placer.place(std::vector<std::uint8_t>(n, 0));
    };
    using database::Table;
    layout.objectTable = space(areaOf(Table::OBJECTS), 4 * game.objects.size() + 1);
    layout.locationTable = space(areaOf(Table::LOCATIONS), 4 * game.locations.size());
    layout.flags = space(areaOf(Table::FLAGS), game.flags.size());
    layout.responseTable = space(areaOf(Table::RESPONSES), database::ruleEntryWidth * game.responses.size() + 2);
    layout.statusTable = space(areaOf(Table::STATUS), database::ruleEntryWidth * game.statuses.size() + 2);
    layout.vocabulary = space(areaOf(Table::VOCABULARY), database::vocabularyEntryWidth * game.words.size() + 1);
    layout.messageTable = space(areaOf(Table::MESSAGES), 2 * game.messages.size());
    // A game too large for its tables alone has no room to fill them in.
    const bool tablesFit = placer.end() <= lastFree;

    for (const Table t : database::allTables) image.setWord(database::headerSlot(t), layout.table(t));

    // Entries are written only when the tables were really placed; otherwise
    // the lists and texts are still counted for the budget.
    auto put = [&image, tablesFit](long a, int value) {
        if (tablesFit) image.at(static_cast<Address>(a)) = static_cast<std::uint8_t>(value);
    };
    auto putWord = [&put](long a, int value) {
        put(a, value & 0xFF);
        put(a + 1, (value >> 8) & 0xFF);
    };
    auto placeRules = [&](const std::vector<Rule>& rules, Address table, bool conditions) {
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const long e = table + static_cast<long>(database::ruleEntryWidth * i);
            put(e, rules[i].verb);
            put(e + 1, rules[i].noun);
            if (conditions) {
                putWord(e + 2, placer.list(bytesOf(rules[i].conditions)));
            } else {
                putWord(e + 4, placer.list(bytesOf(rules[i].actions)));
            }
        }
    };

    placer.into(EXIT_LISTS);
    for (std::size_t n = 0; n < game.locations.size(); ++n) {
        std::vector<std::uint8_t> exits;
        for (const Exit& e : game.locations[n].exits) {
            exits.push_back(static_cast<std::uint8_t>(e.word));
            exits.push_back(static_cast<std::uint8_t>(e.destination));
        }
        exits.push_back(database::endMarker);
        putWord(layout.locationTable + 4 * static_cast<long>(n) + 2, placer.list(exits));
    }
    placer.into(CONDITION_LISTS);
    placeRules(game.responses, layout.responseTable, true);
    placeRules(game.statuses, layout.statusTable, true);
    placer.into(ACTION_LISTS);
    placeRules(game.responses, layout.responseTable, false);
    placeRules(game.statuses, layout.statusTable, false);

    placer.into(TEXTS);
    for (std::size_t n = 0; n < game.locations.size(); ++n) {
        putWord(layout.locationTable + 4 * static_cast<long>(n), placer.text(game.locations[n].description));
    }
    for (std::size_t n = 0; n < game.objects.size(); ++n) {
        const long e = layout.objectTable + 4 * static_cast<long>(n);
        put(e, game.objects[n].location);
        put(e + 1, game.objects[n].attributes);
        putWord(e + 2, placer.objectText(game.objects[n].description));
    }
    put(layout.objectTable + 4 * static_cast<long>(game.objects.size()), database::endMarker);
    for (std::size_t n = 0; n < game.flags.size(); ++n) put(layout.flags + static_cast<long>(n), game.flags[n]);
    for (std::size_t n = 0; n < game.words.size(); ++n) {
        const long e = layout.vocabulary + static_cast<long>(database::vocabularyEntryWidth * n);
        put(e, game.words[n].number);
        putWord(e + 1, placer.text(game.words[n].text));
    }
    put(layout.vocabulary + static_cast<long>(database::vocabularyEntryWidth * game.words.size()), database::endMarker);
    for (std::size_t n = 0; n < game.messages.size(); ++n) {
        putWord(layout.messageTable + 2 * static_cast<long>(n), placer.text(game.messages[n]));
    }

    image.budget = placer.budget(game.objects.size());
    if (image.budget.over > 0) throw DoesNotFit(overMessage(image.budget), image.budget);
    layout.end = static_cast<Address>(placer.end());
    return image;
}

}  // namespace builder
