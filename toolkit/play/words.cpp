// The words a game understands, read from its database for Tab to complete,
// and which of its nouns the player has met.
#include <algorithm>

#include "database/database.h"
#include "decoder/decoder.h"
#include "play/play.h"

namespace play {

namespace {

// Word numbers from here on name object (number - 128); below it, verbs and
// directions.
constexpr int firstNounWord = 128;

std::string lowered(std::string word) {
    for (char& c : word) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return word;
}

// Sorted, each once. A game with words in any case holds "read", "READ" and
// "Read": Tab, which matches without case, offers the lower-case one alone.
std::vector<std::string> sortedWords(std::vector<std::string> words) {
    std::erase(words, std::string());
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    const std::vector<std::string> all = words;
    std::erase_if(words, [&](const std::string& w) {
        const std::string l = lowered(w);
        return l != w && std::binary_search(all.begin(), all.end(), l);
    });
    return words;
}

// Whether `word` stands in `text` as a word of its own, in any case.
bool namedIn(std::string_view text, std::string_view word) {
    const std::string lower = lowered(std::string(text));
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !letter(lower[at - 1])) && (end == lower.size() || !letter(lower[end]))) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> vocabularyOf(std::string_view file) {
    // The decoder reads the vocabulary as play does, up to its end marker.
    std::vector<std::string> words;
    for (const builder::Word& word : decoder::decode(file).game.words) words.push_back(word.text);
    return sortedWords(std::move(words));
}

Vocabulary::Vocabulary(std::string_view file) {
    const builder::Game game = decoder::decode(file).game;
    std::vector<std::string> verbs;
    for (const builder::Word& word : game.words) {
        if (word.number < firstNounWord) {
            verbs.push_back(word.text);
        } else if (!word.text.empty()) {
            const int object = word.number - firstNounWord;
            const bool described = static_cast<std::size_t>(object) < game.objects.size();
            std::string description = described ? game.objects[static_cast<std::size_t>(object)].description : "";
            std::replace(description.begin(), description.end(), '_', '\n');
            nouns_.push_back({lowered(word.text), word.text, object, std::move(description), false});
        }
    }
    verbs_ = sortedWords(std::move(verbs));
}

const std::vector<std::string>& Vocabulary::verbs() const { return verbs_; }

void Vocabulary::shown(std::string_view text) {
    // A name may be split between two pieces of output.
    seenText_.append(text);
    for (Noun& noun : nouns_) {
        if (noun.seen) continue;
        noun.seen = namedIn(seenText_, noun.lower) ||
                    (!noun.description.empty() && seenText_.find(noun.description) != std::string::npos);
    }
    constexpr std::size_t kept = 2 * database::maxTextLength;
    if (seenText_.size() > kept) seenText_.erase(0, seenText_.size() - kept);
}

std::vector<std::string> Vocabulary::knownNouns() const {
    std::vector<std::string> known;
    for (const Noun& noun : nouns_) {
        const bool held =
            database::isObject(noun.object) && (database::objectLocation(noun.object) == database::CARRIED ||
                                                database::objectLocation(noun.object) == database::WORN);
        if (noun.seen || held) known.push_back(noun.text);
    }
    return sortedWords(std::move(known));
}

std::string inColumns(const std::vector<std::string>& words, int width) {
    std::size_t longest = 0;
    for (const std::string& word : words) longest = std::max(longest, word.size());
    const std::size_t columnWidth = longest + 2;
    const std::size_t columns =
        std::max<std::size_t>(1, (static_cast<std::size_t>(std::max(width, 0)) + 2) / columnWidth);
    const std::size_t rows = (words.size() + columns - 1) / columns;
    // Down the columns, as ls lists.
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line;
        for (std::size_t at = row; at < words.size(); at += rows) {
            if (!line.empty()) line.append(columnWidth * ((at - row) / rows) - line.size(), ' ');
            line += words[at];
        }
        text += line + '\n';
    }
    return text;
}

}  // namespace play
