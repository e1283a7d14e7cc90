#include "console/console.h"
#include "database/database.h"
#include "input/input.h"

namespace input {

using namespace database;

WordPair parseCommand(std::string_view line) {
    WordPair words;
    if (line.empty()) return words;

    // The two words are views of the line, cut at the first space: nothing
    // is copied per command.
    const int w = console::instr(line, " ");
    const auto at = static_cast<std::size_t>(w);
    const std::string_view first = w > 0 ? line.substr(0, at - 1) : line;
    const std::string_view rest = w > 0 && at < line.size() ? line.substr(at) : std::string_view();

    const auto verb = lookupWord(first);
    if (!verb) return words;
    words.verb = *verb;
    if (rest.empty()) return words;
    if (const auto noun = lookupWord(rest)) words.noun = *noun;
    return words;
}

std::optional<int> lookupWord(std::string_view word) {
    // The first entry is compared before any end test. An entry outside the
    // image ends the search too, so a vocabulary without its end marker cannot
    // hang the parser.
    const int first = word.empty() ? -1 : static_cast<unsigned char>(word[0]);
    for (Address e = vocabulary;; e = static_cast<Address>(e + vocabularyEntryWidth)) {
        // Every command walks the list, an unknown word the whole of it: an
        // entry lying wholly inside the image (with the byte after it) is read
        // without a bounds test per byte.
        Address text = 0;
        int next = endMarker;
        if (e >= imageStart && e + vocabularyEntryWidth <= imageEnd) {
            const std::uint8_t* const entry = memoryImage.data() + (e - imageStart);
            text = static_cast<Address>(entry[1] + 256 * entry[2]);
            next = entry[vocabularyEntryWidth];
        } else {
            text = peekWord(e + 1);
            const auto after = static_cast<Address>(e + vocabularyEntryWidth);
            next = inImage(after) ? peek(after) : endMarker;
        }
        // Most entries differ at the first byte: that test alone, before the
        // whole comparison.
        if ((first < 0 || peek(text) == first) && console::textEquals(text, word)) return peek(e);
        if (next == endMarker) return std::nullopt;
    }
}

}  // namespace input
