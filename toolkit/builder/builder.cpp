#include "builder/builder.h"

#include <map>
#include <stdexcept>

#include "console/console.h"
#include "savegame/savegame.h"

namespace builder {

namespace {

using database::imageStart;

constexpr Address firstFree = database::headerAddress + 28;
constexpr Address fileEnd = imageStart + database::databaseFileSize;  // 0x5D00
constexpr Address lastFree = fileEnd - 32;                            // the start-up snapshot

std::vector<std::uint8_t> record(const std::string& s) {
    std::vector<std::uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(static_cast<std::uint8_t>(console::textEnd));
    return bytes;
}

// Hands out space from the header onwards, stepping over the quick-save
// snapshot's bytes.
class Placer {
public:
    Placer(Image& image, std::size_t objects)
        : image_(image), reservedEnd_(static_cast<Address>(savegame::tapeBufferAddress + 4 * objects + 26)) {}

    // `pointable` keeps the start off an address whose low byte is 0xFF, for
    // pointers stored inside an object, where no byte may be 255.
    Address place(const std::vector<std::uint8_t>& bytes, bool pointable = false) {
        if (pointable && (next_ & 0xFF) == 0xFF) ++next_;
        if (next_ < reservedEnd_ && next_ + bytes.size() > savegame::tapeBufferAddress) {
            next_ = reservedEnd_;
            if (pointable && (next_ & 0xFF) == 0xFF) ++next_;
        }
        if (next_ + bytes.size() > lastFree) throw std::length_error("the game does not fit in the database image");
        const Address at = next_;
        for (std::size_t i = 0; i < bytes.size(); ++i) image_.at(static_cast<Address>(at + i)) = bytes[i];
        next_ = static_cast<Address>(next_ + bytes.size());
        return at;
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

    Address end() const { return next_; }

private:
    Image& image_;
    Address reservedEnd_;
    Address next_ = firstFree;
    std::map<std::string, Address> texts_;
};

std::vector<std::uint8_t> bytesOf(const std::vector<int>& values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(database::endMarker);
    return bytes;
}

void placeRules(Image& image, Placer& placer, const std::vector<Rule>& rules, Address table) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Address entry = static_cast<Address>(table + database::ruleEntryWidth * i);
        image.at(entry) = static_cast<std::uint8_t>(rules[i].verb);
        image.at(entry + 1) = static_cast<std::uint8_t>(rules[i].noun);
        image.setWord(entry + 2, placer.place(bytesOf(rules[i].conditions)));
        image.setWord(entry + 4, placer.place(bytesOf(rules[i].actions)));
    }
}

}  // namespace

void Image::setWord(Address a, int value) {
    at(a) = static_cast<std::uint8_t>(value & 0xFF);
    at(static_cast<Address>(a + 1)) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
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
    auto space = [&placer](std::size_t n) { return placer.place(std::vector<std::uint8_t>(n, 0)); };
    layout.objectTable = space(4 * game.objects.size() + 1);
    layout.locationTable = space(4 * game.locations.size());
    layout.flags = space(game.flags.size());
    layout.responseTable = space(database::ruleEntryWidth * game.responses.size() + 2);
    layout.statusTable = space(database::ruleEntryWidth * game.statuses.size() + 2);
    layout.vocabulary = space(database::vocabularyEntryWidth * game.words.size() + 1);
    layout.messageTable = space(2 * game.messages.size());

    const Address tables[] = {layout.objectTable, layout.locationTable, layout.flags, layout.responseTable,
                              layout.statusTable, layout.vocabulary, layout.messageTable};
    for (int k = 0; k < 7; ++k) image.setWord(static_cast<Address>(database::headerAddress + 4 * k), tables[k]);

    for (std::size_t n = 0; n < game.objects.size(); ++n) {
        const auto entry = static_cast<Address>(layout.objectTable + 4 * n);
        image.at(entry) = static_cast<std::uint8_t>(game.objects[n].location);
        image.at(entry + 1) = static_cast<std::uint8_t>(game.objects[n].attributes);
        image.setWord(entry + 2, placer.objectText(game.objects[n].description));
    }
    image.at(static_cast<Address>(layout.objectTable + 4 * game.objects.size())) = database::endMarker;

    std::map<std::vector<std::uint8_t>, Address> exitLists;
    for (std::size_t n = 0; n < game.locations.size(); ++n) {
        std::vector<std::uint8_t> exits;
        for (const Exit& e : game.locations[n].exits) {
            exits.push_back(static_cast<std::uint8_t>(e.word));
            exits.push_back(static_cast<std::uint8_t>(e.destination));
        }
        exits.push_back(database::endMarker);
        const auto known = exitLists.find(exits);
        const Address list = known != exitLists.end() ? known->second : (exitLists[exits] = placer.place(exits));
        const auto entry = static_cast<Address>(layout.locationTable + 4 * n);
        image.setWord(entry, placer.text(game.locations[n].description));
        image.setWord(entry + 2, list);
    }

    for (std::size_t n = 0; n < game.flags.size(); ++n) image.at(static_cast<Address>(layout.flags + n)) = game.flags[n];

    placeRules(image, placer, game.responses, layout.responseTable);
    placeRules(image, placer, game.statuses, layout.statusTable);

    for (std::size_t n = 0; n < game.words.size(); ++n) {
        const auto entry = static_cast<Address>(layout.vocabulary + database::vocabularyEntryWidth * n);
        image.at(entry) = static_cast<std::uint8_t>(game.words[n].number);
        image.setWord(entry + 1, placer.text(game.words[n].text));
    }
    image.at(static_cast<Address>(layout.vocabulary + database::vocabularyEntryWidth * game.words.size())) =
        database::endMarker;

    for (std::size_t n = 0; n < game.messages.size(); ++n) {
        image.setWord(static_cast<Address>(layout.messageTable + 2 * n), placer.text(game.messages[n]));
    }
    layout.end = placer.end();
    return image;
}

}  // namespace builder
