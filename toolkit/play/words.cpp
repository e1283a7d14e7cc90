// The words a game understands, read from its database for Tab to complete.
#include <algorithm>

#include "play/play.h"

namespace play {

std::vector<std::string> vocabularyOf(std::string_view file) {
    using namespace database;
    // The bytes as play reads them: outside the file, zero.
    auto peekAt = [file](long a) {
        const long i = (a & 0xFFFF) - imageStart;
        return i >= 0 && i < static_cast<long>(file.size()) ? static_cast<unsigned char>(file[static_cast<std::size_t>(i)])
                                                             : 0;
    };
    auto wordAt = [&peekAt](long a) { return peekAt(a) + 256 * peekAt(a + 1); };
    std::vector<std::string> words;
    const long table = wordAt(headerSlot(Table::VOCABULARY));
    // A table runs to its end marker, or to the end of the image at most.
    for (long e = table; e + vocabularyEntryWidth <= imageEnd && peekAt(e) != endMarker; e += vocabularyEntryWidth) {
        std::string text;
        for (long a = wordAt(e + 1); text.size() < maxTextLength && peekAt(a) != textEnd && peekAt(a) != 0; ++a) {
            text.push_back(static_cast<char>(peekAt(a)));
        }
        if (!text.empty()) words.push_back(text);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

}  // namespace play
