// The words a game understands, read from its database for Tab to complete.
#include <algorithm>

#include "decoder/decoder.h"
#include "play/play.h"

namespace play {

std::vector<std::string> vocabularyOf(std::string_view file) {
    // The decoder reads the vocabulary as play does, up to its end marker.
    std::vector<std::string> words;
    for (const builder::Word& word : decoder::decode(file).game.words) {
        if (!word.text.empty()) words.push_back(word.text);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // A game with words in any case holds "read", "READ" and "Read": Tab,
    // which matches without case, offers the lower-case one alone.
    const auto lower = [](std::string w) {
        for (char& c : w) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return w;
    };
    const std::vector<std::string> all = words;
    std::erase_if(words, [&](const std::string& w) {
        const std::string l = lower(w);
        return l != w && std::binary_search(all.begin(), all.end(), l);
    });
    return words;
}

}  // namespace play
