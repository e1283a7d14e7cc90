/*
 * Turns a text into an identifier of lower-case words joined by underscores. One pass over the
 * bytes gathers words and stops at the first phrase end that follows a word. A second step skips
 * small opening words, if asked, and joins the rest up to the limits. With skipping and a limit of
 * 3 words, "In a dark cave, by the sea" gives "dark_cave".
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "image/image.h"

namespace image {

namespace {

// Words that open a description without naming anything ("in a ...").
constexpr std::array<std::string_view, 24> leadingWords = {
    "a",    "an",   "the",    "some",  "in",    "on",     "at",     "by",
    "inside", "into", "under", "near", "beside", "before", "outside", "within",
    "upon", "amid", "among",  "above", "below", "beneath", "across", "through",
};

// Words that join a name to what follows it ("crown of twisted roots").
constexpr std::array<std::string_view, 32> joiningWords = {
    "of",    "and",    "with",   "from",   "where", "which",  "that",  "between",
    "above", "below",  "under",  "beside", "behind", "to",    "a",     "an",
    "the",   "for",    "as",     "in",     "on",    "at",     "by",    "whose",
    "into",  "its",    "is",     "like",   "over",  "beyond", "near",  "through",
};

template <std::size_t N>
bool isOneOf(const std::string& word, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool endsPhrase(unsigned char c) {
    return c == '.' || c == '!' || c == '?' || c == ',' || c == ';' || c == ':' || c == '_' || c == '(' || c == ')';
}

}  // namespace

std::string nameFromText(std::string_view text, std::size_t maxWords, bool skipLeading) {
    std::vector<std::string> words;
    std::string current;
    auto finish = [&] {
        if (!current.empty()) words.push_back(current);
        current.clear();
    };
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 128) {
            current += static_cast<char>(std::tolower(c));
        } else if (c == '\'') {
            continue;  // "can't" reads as "cant"
        } else {
            finish();
            // Punctuation ahead of the first word does not end the phrase, so a text that opens
            // with "..." still yields a name.
            if (endsPhrase(c) && !words.empty()) break;
        }
        if (words.size() > 16) break;
    }
    finish();
    std::size_t first = 0;
    if (skipLeading) {
        while (first < words.size() && isOneOf(words[first], leadingWords)) ++first;
        if (first == words.size()) first = 0;  // nothing but small words: keep them
    }
    std::string name;
    for (std::size_t i = first; i < words.size() && i < first + maxWords; ++i) {
        // The first word is exempt, so when only small words were found, as in "in the", the name
        // is "in" and not empty.
        if (skipLeading && i > first && isOneOf(words[i], joiningWords)) break;
        // A first word of more than 40 letters leaves the name empty.
        if (name.size() + words[i].size() > 40) break;
        if (!name.empty()) name += '_';
        name += words[i];
    }
    // A name that starts with a digit would read as a number in a game source, so none is given.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name.clear();
    return name;
}

}  // namespace image
