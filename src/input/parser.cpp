#include <cstdint>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "input/input.h"

namespace input {

using namespace database;

namespace {

// ---- The vocabulary's index -------------------------------------------------
// Every command looks its words up, and an unknown word used to cost a walk
// through the whole vocabulary. The index finds the first entry holding a
// text by its hash instead. It is built by the walk the search itself makes,
// for one version of the image and one vocabulary address, and built again
// before any lookup once either has changed: the bytes it was built from
// (every entry, the byte after it, every text with its end) are watched, so a
// poke into them, like any whole restore of the state, gives a new version.

struct Slot {
    std::uint32_t hash = 0;
    Address text = 0;          // the entry's text record
    std::uint16_t length = 0;  // of its text
    int number = -1;           // the entry's word number; -1 for an empty slot
    // Where the text lies in the image when it lies there whole with its end:
    // while the index is current, those bytes are the text.
    const std::uint8_t* bytes = nullptr;
};

struct VocabularyIndex {
    bool built = false;
    std::uint64_t version = 0;
    Address vocabulary = 0;
    std::vector<Slot> slots;  // open addressing, a power of two long
};

VocabularyIndex index;

// FNV-1a: the texts are short, and this is spread well enough for them.
std::uint32_t hashOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// The first entry is examined before any end test. An entry whose following
// byte lies outside the image ends the walk too, so a vocabulary without its
// end marker cannot hang the parser.
template <typename Visit>
void walkVocabulary(Visit visit) {
    for (Address e = vocabulary;; e = static_cast<Address>(e + vocabularyEntryWidth)) {
        const auto after = static_cast<Address>(e + vocabularyEntryWidth);
        visit(e);
        if (!inImage(after) || peek(after) == endMarker) return;
    }
}

void buildIndex() {
    std::size_t entries = 0;
    walkVocabulary([&](Address) { ++entries; });
    std::size_t size = 16;
    while (size < 2 * entries) size *= 2;
    index.slots.assign(size, Slot{});
    walkVocabulary([&](Address e) {
        const Address text = peekWord(e + 1);
        const std::string textBytes = console::fetchText(text);
        watchBytes(e, vocabularyEntryWidth + 1);
        watchBytes(text, textBytes.size() + 1);
        const std::uint32_t hash = hashOf(textBytes);
        for (std::size_t i = hash & (size - 1);; i = (i + 1) & (size - 1)) {
            Slot& slot = index.slots[i];
            if (slot.number < 0) {
                slot = {hash, text, static_cast<std::uint16_t>(textBytes.size()), peek(e), nullptr};
                if (inImage(text) && std::uint32_t{text} + textBytes.size() <= imageEnd) {
                    slot.bytes = memoryImage.data() + (text - imageStart);
                }
                return;
            }
            // When two entries hold the same text, the first counts.
            if (slot.hash == hash && console::textEquals(slot.text, textBytes)) return;
        }
    });
    index.built = true;
    index.version = imageVersion;
    index.vocabulary = vocabulary;
}

bool indexIsCurrent() { return index.built && index.version == imageVersion && index.vocabulary == vocabulary; }

}  // namespace

WordPair parseCommand(std::string_view line) {
    WordPair words;
    if (line.empty()) return words;

    // The two words are views of the line, cut at the first space: nothing
    // is copied per command. A command is a few bytes: a plain walk finds the
    // space sooner than a call of the library's search.
    std::size_t space = 0;
    while (space < line.size() && line[space] != ' ') ++space;
    const std::string_view first = line.substr(0, space);
    const std::string_view rest = space + 1 < line.size() ? line.substr(space + 1) : std::string_view();

    const auto verb = lookupWord(first);
    if (!verb) return words;
    words.verb = *verb;
    if (rest.empty()) return words;
    if (const auto noun = lookupWord(rest)) words.noun = *noun;
    return words;
}

std::optional<int> lookupWord(std::string_view word) {
    // No text record holds more than 255 bytes.
    if (word.size() > maxTextLength) return std::nullopt;
    if (!console::fastPaths) {
        std::optional<int> found;
        walkVocabulary([&](Address e) {
            if (!found && console::textEquals(peekWord(e + 1), word)) found = peek(e);
        });
        return found;
    }
    if (!indexIsCurrent()) buildIndex();
    const std::uint32_t hash = hashOf(word);
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = index.slots[i];
        if (slot.number < 0) return std::nullopt;
        if (slot.hash != hash || slot.length != word.size()) continue;
        if (slot.bytes != nullptr ? std::memcmp(slot.bytes, word.data(), word.size()) == 0
                                  : console::textEquals(slot.text, word)) {
            return slot.number;
        }
    }
}

}  // namespace input
