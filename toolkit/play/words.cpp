// The words a game understands, read from its database for Tab to complete.
#include <algorithm>

#include "image/image.h"
#include "play/play.h"

namespace play {

std::vector<std::string> vocabularyOf(std::string_view file) {
    // The decoder reads the vocabulary as play does, up to its end marker.
    std::vector<std::string> words;
    for (const builder::Word& word : image::decode(file).game.words) {
        if (!word.text.empty()) words.push_back(word.text);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

}  // namespace play
