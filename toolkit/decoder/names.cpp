// Names for a decoded game: identifiers made of the first words of its texts,
// and the decoder's choice of one name per location, object, word, message
// and flag, unique within its kind.
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

#include "decoder/state.h"

namespace decoder {

namespace {

// Words that open a description without naming anything ("in a ...").
constexpr std::array<std::string_view, 24> leadingWords = {
    "a",      "an",     "the",     "some",   "in",   "on",   "at",    "by",    "inside", "into",    "under",  "near",
    "beside", "before", "outside", "within", "upon", "amid", "among", "above", "below",  "beneath", "across", "through",
};

// Words that join a name to what follows it ("crown of twisted roots").
constexpr std::array<std::string_view, 32> joiningWords = {
    "of",     "and",    "with", "from", "where", "which", "that", "between", "above", "below",   "under",
    "beside", "behind", "to",   "a",    "an",    "the",   "for",  "as",      "in",    "on",      "at",
    "by",     "whose",  "into", "its",  "is",    "like",  "over", "beyond",  "near",  "through",
};

template <std::size_t N>
bool isOneOf(const std::string& word, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Only these characters close a phrase. Others, such as a space or a hyphen, just separate two
// words.
bool endsPhrase(unsigned char c) {
    return c == '.' || c == '!' || c == '?' || c == ',' || c == ';' || c == ':' || c == '_' || c == '(' || c == ')';
}

}  // namespace

// Collects lower-case words up to the end of the first phrase, then joins a few of them with
// underscores. The result can be empty, so callers need a name to fall back on.
std::string nameFromText(std::string_view text, std::size_t maxWords, bool skipLeading) {
    std::vector<std::string> words;
    std::string current;
    auto finish = [&] {
        if (!current.empty()) words.push_back(current);
        current.clear();
    };
    // The unsigned type matters: isalnum and tolower are undefined for negative values, which a
    // plain char could give for bytes from 128 up.
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 128) {
            current += static_cast<char>(std::tolower(c));
        } else if (c == '\'') {
            continue;  // "can't" reads as "cant"
        } else {
            finish();
            // Punctuation ahead of the first word is passed over, so "...a lamp" still gives its
            // words.
            if (endsPhrase(c) && !words.empty()) break;
        }
        if (words.size() > 16) break;
    }
    // Picks up a last word that runs to the end of the text with no separator after it.
    finish();
    std::size_t first = 0;
    if (skipLeading) {
        while (first < words.size() && isOneOf(words[first], leadingWords)) ++first;
        if (first == words.size()) first = 0;  // nothing but small words: keep them
    }
    std::string name;
    for (std::size_t i = first; i < words.size() && i < first + maxWords; ++i) {
        // A joining word ends the name but is allowed as its first word, so "crown of twisted
        // roots" gives "crown". Without skipLeading such words are kept.
        if (skipLeading && i > first && isOneOf(words[i], joiningWords)) break;
        // A first word longer than 40 characters leaves the name empty.
        if (name.size() + words[i].size() > 40) break;
        if (!name.empty()) name += '_';
        name += words[i];
    }
    // An identifier may not begin with a digit, so "3 coins" gives no name rather than "3_coins".
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name.clear();
    return name;
}

// ---- The decoder's names ------------------------------------------------------

namespace {

// A name unique within its kind.
std::string unique(std::string name, std::set<std::string>& taken) {
    // insert both tests the name and reserves it. A third "cave" becomes "cave_3", and a suffix
    // that some other text already produced is skipped.
    if (taken.insert(name).second) return name;
    for (int k = 2;; ++k) {
        const std::string candidate = name + "_" + std::to_string(k);
        if (taken.insert(candidate).second) return candidate;
    }
}

diagnostics::Position at(long address) {
    diagnostics::Position p;
    p.address = static_cast<std::uint16_t>(address);
    return p;
}

// Keeps the whole text of a word, unlike nameFromText. A run of other characters becomes one
// underscore and none is put in front, so "GO  IN" gives "go_in".
std::string wordName(std::string_view text) {
    std::string name;
    for (unsigned char c : text) {
        if (c < 128 && std::isalnum(c)) {
            name += static_cast<char>(std::tolower(c));
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
        if (name.size() >= 32) break;
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name.clear();
    return name;
}

}  // namespace

// The order of the blocks matters: words may borrow object names, and rule names are built from
// word names. Each kind's address vector must be as long as its list in game_, since one index
// reads both.
void Decoder::invent() {
    builder::Symbols& s = symbols_;
    {
        // A fresh set for each kind, so a location and an object may share a name.
        std::set<std::string> taken;
        for (std::size_t n = 0; n < game_.locations.size(); ++n) {
            std::string name = nameFromText(game_.locations[n].description, 3, true);
            // The numbered name goes through unique() as well, because a text such as "Location 4"
            // can produce the same one.
            if (name.empty()) name = "location_" + std::to_string(n);
            s.locations[static_cast<int>(n)] = {unique(name, taken), at(locationAddress_[n])};
        }
    }
    {
        std::set<std::string> taken;
        for (std::size_t n = 0; n < game_.objects.size(); ++n) {
            std::string name = nameFromText(game_.objects[n].description, 3, true);
            if (name.empty()) name = "object_" + std::to_string(n);
            s.objects[static_cast<int>(n)] = {unique(name, taken), at(objectAddress_[n])};
        }
    }
    {
        // An exit line starts with its word, so a word may not be called like
        // a line's keyword.
        static const std::set<std::string> keywords = {"location",  "object",     "word",    "direction", "flag",
                                                       "attribute", "attributes", "message", "on",        "every",
                                                       "image",     "noun",       "if",      "raw"};
        std::map<int, int> runs;  // how many runs of entries each word number has
        for (std::size_t n = 0; n < game_.words.size(); ++n) {
            // A run starts where the number differs from the entry before. The numbers 130, 130,
            // 5, 130 give two runs for 130 and one for 5.
            if (n == 0 || game_.words[n].number != game_.words[n - 1].number) ++runs[game_.words[n].number];
        }
        // A word goes by its longest synonym ("N" "NORTH" is north), the first
        // of equal length.
        std::map<int, std::string> longest;
        for (const builder::Word& w : game_.words) {
            const std::string name = wordName(w.text);
            std::string& best = longest[w.number];
            if (name.size() > best.size()) best = name;
        }
        std::set<std::string> taken;
        for (std::size_t n = 0; n < game_.words.size(); ++n) {
            const int number = game_.words[n].number;
            // Names are kept by number, so later synonyms are skipped and the position is that of
            // the number's first entry.
            if (s.words.count(number)) continue;
            // An object's nouns in one run are its `noun` lines, and so the
            // word takes the object's name.
            const int object = number - 128;
            // Word 130 in one run takes the name of object 2, provided there are at least three
            // objects. Split over two runs it is named from its own text.
            if (object >= 0 && object < static_cast<int>(game_.objects.size()) && runs[number] == 1) {
                const std::string& name = s.objects[object].name;
                // A keyword or a name already taken falls through to the longest synonym instead
                // of getting a suffix here.
                if (!keywords.count(name) && taken.insert(name).second) {
                    s.words[number] = {name, at(wordAddress_[n])};
                    continue;
                }
            }
            std::string name = longest[number];
            if (name.empty()) name = std::to_string(number);
            // The name cannot be empty at this point, so name[0] exists. Word 37 without a usable
            // text arrives as "37" and leaves as "word_37".
            if (keywords.count(name) || std::isdigit(static_cast<unsigned char>(name[0]))) name = "word_" + name;
            s.words[number] = {unique(name, taken), at(wordAddress_[n])};
        }
    }
    {
        static const std::map<int, std::string> fixed = {{0, "in_the_dark"}, {1, "dark_1"},   {2, "dark_2"},
                                                         {3, "dark_3"},      {14, "opening"}, {21, "unknown_1"},
                                                         {22, "unknown_2"}};
        std::set<std::string> taken;
        // The fixed names are reserved before any text is looked at, so an earlier or later
        // message that reads "Opening." becomes "opening_2".
        for (const auto& [n, name] : fixed) taken.insert(name);
        for (std::size_t n = 0; n < game_.messages.size(); ++n) {
            const auto f = fixed.find(static_cast<int>(n));
            std::string name;
            if (f != fixed.end()) {
                name = f->second;
            } else {
                // Small words are kept here, so "You are in the hall" gives "you_are_in".
                name = nameFromText(game_.messages[n], 3, false);
                if (name.empty()) name = "message_" + std::to_string(n);
                name = unique(name, taken);
            }
            s.messages[static_cast<int>(n)] = {name, at(messageAddress_[n])};
        }
    }
    {
        static const std::map<int, std::string> fixed = {{0, "dark"},           {1, "carried"}, {3, "countdown"},
                                                         {4, "dark_countdown"}, {8, "light"},   {20, "capacity"}};
        std::set<int> flags(flagRefs_);
        for (int n = 0; n < 256; ++n) {
            // Besides the flags referred to, those with a starting value other than 0 and those
            // with a fixed name are listed.
            if (game_.flags[static_cast<std::size_t>(n)] != 0 || fixed.count(n)) flags.insert(n);
        }
        for (int n : flags) {
            const auto f = fixed.find(n);
            // No call to unique() is needed: the number makes the other names distinct, and no
            // fixed name starts with "flag_".
            s.flags[n] = {f != fixed.end() ? f->second : "flag_" + std::to_string(n), at(table(Table::FLAGS) + n)};
        }
    }
    // A rule for verb "go" and any noun is "on go *" as a response and "every turn on go *" as a
    // status. These names may repeat, as they only describe a rule.
    auto ruleName = [&](const builder::Rule& rule, bool response) {
        auto wordOf = [&](int w) {
            if (w == builder::anyWord) return std::string("*");
            const auto known = s.words.find(w);
            return known != s.words.end() ? known->second.name : std::to_string(w);
        };
        const std::string on = "on " + wordOf(rule.verb) + " " + wordOf(rule.noun);
        if (response) return on;
        return rule.verb == builder::anyWord && rule.noun == builder::anyWord ? std::string("every turn")
                                                                              : "every turn " + on;
    };
    for (std::size_t i = 0; i < game_.responses.size(); ++i) {
        // Added in table order, because partName() finds a rule's name by its index.
        s.responses.push_back({ruleName(game_.responses[i], true), at(responseAddress_[i])});
    }
    for (std::size_t i = 0; i < game_.statuses.size(); ++i) {
        s.statuses.push_back({ruleName(game_.statuses[i], false), at(statusAddress_[i])});
    }
}

std::string Decoder::partName(const PartRef& part) const {
    // A negative number marks a part that is the only one of its kind, such as a whole table.
    if (part.number < 0) return part.kind;
    const std::string numbered = part.kind + " " + std::to_string(part.number);
    const std::map<int, builder::Part>* kinds = nullptr;
    if (part.kind == "object") kinds = &symbols_.objects;
    if (part.kind == "location") kinds = &symbols_.locations;
    if (part.kind == "word") kinds = &symbols_.words;
    if (part.kind == "message") kinds = &symbols_.messages;
    if (kinds) {
        // find rather than operator[], which would add an entry and cannot be used in a const
        // method. A number without a name is given as kind and number alone.
        const auto found = kinds->find(part.number);
        return found == kinds->end() ? numbered : numbered + " '" + found->second.name + "'";
    }
    const std::vector<builder::Part>* rules = part.kind == "response" ? &symbols_.responses
                                              : part.kind == "status" ? &symbols_.statuses
                                                                      : nullptr;
    // A rule whose entry was cut off by the end of the image has a number but was not stored, so
    // its index can equal the size.
    if (rules && static_cast<std::size_t>(part.number) < rules->size()) {
        return numbered + " '" + (*rules)[static_cast<std::size_t>(part.number)].name + "'";
    }
    return numbered;
}

}  // namespace decoder
