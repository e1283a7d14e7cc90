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

bool isLeading(const std::string& word) {
    for (std::string_view w : leadingWords) {
        if (word == w) return true;
    }
    return false;
}

// Words that join a name to what follows it ("crown of twisted roots").
constexpr std::array<std::string_view, 32> joiningWords = {
    "of",    "and",    "with",   "from",   "where", "which",  "that",  "between",
    "above", "below",  "under",  "beside", "behind", "to",    "a",     "an",
    "the",   "for",    "as",     "in",     "on",    "at",     "by",    "whose",
    "into",  "its",    "is",     "like",   "over",  "beyond", "near",  "through",
};

bool isJoining(const std::string& word) {
    for (std::string_view w : joiningWords) {
        if (word == w) return true;
    }
    return false;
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
            if (endsPhrase(c) && !words.empty()) break;
        }
        if (words.size() > 16) break;
    }
    finish();
    std::size_t first = 0;
    if (skipLeading) {
        while (first < words.size() && isLeading(words[first])) ++first;
        if (first == words.size()) first = 0;  // nothing but small words: keep them
    }
    std::string name;
    for (std::size_t i = first; i < words.size() && i < first + maxWords; ++i) {
        if (skipLeading && i > first && isJoining(words[i])) break;
        if (name.size() + words[i].size() > 40) break;
        if (!name.empty()) name += '_';
        name += words[i];
    }
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name.clear();
    return name;
}

}  // namespace image
