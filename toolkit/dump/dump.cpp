#include "dump/dump.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <sstream>

#include "decoder/decoder.h"
#include "notation/notation.h"

namespace dump {

namespace {

using database::Operand;

using notation::hex;
using notation::hexDigits;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast keeps a byte of 128 or more from reaching tolower as a negative number, which is
    // undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Quotes and backslashes get a backslash, and bytes outside printable ASCII become \x with two hex
// digits, so a text with a newline (byte 10) still fits on one source line.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned, so that byte 0xE9 reaches hexDigits as 233 and not as a negative number.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            out += "\\x" + hexDigits(c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The whole database as an `image` block, for what the language cannot say.
std::string rawImage(std::string_view database, const std::vector<std::string>& reasons) {
    std::string bytes(database.substr(0, database::databaseFileSize));
    // A longer input was cut by substr and a shorter one is filled with zeros here, so the block
    // covers the full image either way.
    bytes.resize(database::databaseFileSize, '\0');
    std::ostringstream out;
    out << "# This database is written as a raw image: its structure cannot be said\n"
           "# in the language without changing how it plays.\n";
    for (const std::string& r : reasons) out << "#   " << r << '\n';
    out << "\nimage\n";
    for (std::size_t row = 0; row < bytes.size(); row += 16) {
        // The label is the address in the image, not the offset in the file: imageStart is added
        // to the row's offset.
        out << "  " << hexDigits(static_cast<long>(database::imageStart + row), 4) << ':';
        for (std::size_t k = row; k < row + 16 && k < bytes.size(); ++k) {
            out << ' ' << hexDigits(static_cast<unsigned char>(bytes[k]), 2);
        }
        out << '\n';
    }
    return out.str();
}

// Holds references into the Decoded it was made from, which must outlive it. One object serves one
// call of run, because out_ and declaredObjects_ keep what an earlier call left in them.
class Writer {
public:
    explicit Writer(const decoder::Decoded& d) : game_(d.game), symbols_(d.symbols) { findUses(); }
    std::string run();

private:
    // A number without a name is written as its digits, so a reference can be written even when
    // the symbols have nothing for it.
    std::string nameIn(const std::map<int, builder::Part>& kind, int n) const {
        const auto found = kind.find(n);
        return found == kind.end() ? std::to_string(n) : found->second.name;
    }
    std::string location(int n) const {
        // A number past the end of the table has no declaration in the source, so it is written as
        // digits whatever the symbols hold. With 30 locations, 40 comes out as "40". object and
        // message below follow the same rule.
        return n < static_cast<int>(game_.locations.size()) ? nameIn(symbols_.locations, n) : std::to_string(n);
    }
    std::string object(int n) const {
        return n < static_cast<int>(game_.objects.size()) ? nameIn(symbols_.objects, n) : std::to_string(n);
    }
    std::string message(int n) const {
        return n < static_cast<int>(game_.messages.size()) ? nameIn(symbols_.messages, n) : std::to_string(n);
    }
    std::string word(int n) const { return n == builder::anyWord ? "*" : nameIn(symbols_.words, n); }
    std::string operand(Operand kind, int value) const;
    std::string itemLine(const decoder::Item& item, bool actions) const;

    void findUses();
    // A gap the compiler fills by itself: an empty, unnamed entry below the
    // highest, which nothing names.
    bool isGap(bool location, std::size_t n) const;
    // " @N" where the compiler's numbering (the lowest number from `first`
    // that nothing declared before holds) would give another number.
    static std::string pin(int number, int first, std::set<int>& declared);

    // Whether an object's nouns are written as its `noun` lines: they stand in
    // one run of the vocabulary and the word goes by the object's name.
    bool hasNouns(int n) const {
        // words passes number - 128, which is negative for words below 128: word 5 asks about
        // object -123 and is turned away here.
        if (n < 0 || n >= static_cast<int>(game_.objects.size())) return false;
        const auto w = symbols_.words.find(128 + n);
        const auto runs = runs_.find(128 + n);
        // Two runs would need two `noun` places in the vocabulary, and merging them would change
        // the order of its entries, so exactly one run is required.
        return w != symbols_.words.end() && w->second.name == object(n) && runs != runs_.end() && runs->second == 1;
    }
    void object(std::size_t n, const std::string& nouns);

    void words();
    void flags();
    void messages();
    void locations();
    void objects();
    void rules(const std::vector<builder::Rule>& rules, bool responses);

    const builder::Game& game_;
    const builder::Symbols& symbols_;
    // Filled by findUses and read by isGap, to tell an empty entry that something refers to from
    // one that can be left out.
    std::set<int> usedLocations_, usedMessages_;
    // Shared by words and objects through object, since both declare objects and the next free
    // number depends on all those written before.
    std::set<int> declaredObjects_;
    std::map<int, int> runs_;  // how many runs of vocabulary entries each word number has
    std::ostringstream out_;
};

void Writer::findUses() {
    for (std::size_t n = 0; n < game_.words.size(); ++n) {
        // A run starts where the number differs from that of the entry before. Numbers 5, 5, 7, 5
        // give word 5 two runs and word 7 one.
        if (n == 0 || game_.words[n].number != game_.words[n - 1].number) ++runs_[game_.words[n].number];
    }
    // Play starts at location 0, so it counts as used even when no exit, object or rule mentions
    // it.
    usedLocations_.insert(0);
    for (const builder::Location& l : game_.locations) {
        for (const builder::Exit& e : l.exits) usedLocations_.insert(e.destination);
    }
    for (const builder::Object& o : game_.objects) usedLocations_.insert(o.location);
    for (const auto* rules : {&game_.responses, &game_.statuses}) {
        for (const builder::Rule& r : *rules) {
            for (const decoder::Item& item : decoder::conditionItems(r.conditions)) {
                // bytes[0] is the code itself, so the first operand stands at index 1. An unknown
                // code has no info and its bytes are not taken for references.
                if (item.info && item.info->operands[0] == Operand::LOCATION) usedLocations_.insert(item.bytes.at(1));
            }
            for (const decoder::Item& item : decoder::actionItems(r.actions)) {
                // Passes over unknown codes and those without an operand byte, so index 1 is valid
                // in the two tests below.
                if (!item.info || item.bytes.size() < 2) continue;
                if (item.info->operands[0] == Operand::LOCATION) usedLocations_.insert(item.bytes[1]);
                if (item.info->operands[0] == Operand::MESSAGE) usedMessages_.insert(item.bytes[1]);
            }
        }
    }
}

bool Writer::isGap(bool location, std::size_t n) const {
    if (location) {
        const builder::Location& l = game_.locations[n];
        // The last entry is kept even when empty, because it fixes the length of the table: of ten
        // locations, number 9 is declared whatever it holds.
        return n + 1 < game_.locations.size() && l.description.empty() && l.exits.empty() &&
               !usedLocations_.count(static_cast<int>(n));
    }
    // Must match the set in messages: these numbers are written without a pin there, and are not
    // left out here even when their text is empty.
    static const std::set<int> own = {0, 1, 2, 3, 14, 21, 22};
    return n + 1 < game_.messages.size() && game_.messages[n].empty() && !own.count(static_cast<int>(n)) &&
           !usedMessages_.count(static_cast<int>(n));
}

// With 0, 1 and 3 declared and `first` 0, the automatic number is 2: entry 2 gets no pin, while
// entry 5 gets " @5".
std::string Writer::pin(int number, int first, std::set<int>& declared) {
    int automatic = first;
    while (declared.count(automatic)) ++automatic;
    // Recorded after the search. Recorded before it, the number would count as taken by itself and
    // every entry would be pinned.
    declared.insert(number);
    return automatic == number ? "" : " @" + std::to_string(number);
}

std::string Writer::operand(Operand kind, int value) const {
    switch (kind) {
        case Operand::LOCATION:
            return location(value);
        case Operand::OBJECT:
            return object(value);
        case Operand::FLAG:
            return nameIn(symbols_.flags, value);
        case Operand::MESSAGE:
            return message(value);
        case Operand::MASK:
            return hex(value, 2);
        // Any inner code goes by its name, or by its number when it has no state.
        case Operand::CONDITION:
        case Operand::ACTION: {
            const database::CodeInfo* in =
                kind == Operand::ACTION ? database::actionInfo(value) : database::conditionInfo(value);
            return in ? lower(in->name) : std::to_string(value);
        }
        default:
            return std::to_string(value);
    }
}

// One condition or action as the language writes it: its name and operands,
// or `raw` and its bytes where no name fits.
std::string Writer::itemLine(const decoder::Item& item, bool actions) const {
    const database::CodeInfo* info = item.info;
    auto raw = [&item] {
        std::string line = "raw";
        // All bytes are written in decimal, the code first, so an unknown code 200 followed by 7
        // becomes "raw 200 7".
        for (int b : item.bytes) (line += ' ') += std::to_string(b);
        return line;
    };
    if (!info) return raw();
    std::string line = lower(info->name);
    const database::ListKind list = actions ? database::ListKind::ACTIONS : database::ListKind::CONDITIONS;
    // The kinds are settled from the code and its first operand byte; -1 stands for an item that
    // has none.
    const database::Operands kinds = database::operandsOf(list, *info, item.bytes.size() > 1 ? item.bytes[1] : -1);
    for (int k = 0; k < kinds.count; ++k) {
        const Operand kind = kinds.kinds[static_cast<std::size_t>(k)];
        // Operand k follows the code byte, hence k + 1. at() throws should the item be shorter
        // than its operands ask for.
        const int value = item.bytes.at(static_cast<std::size_t>(k + 1));
        if (kind == Operand::BYTE && value == 0) continue;  // the ignored byte, 0 when left out
        (line += ' ') += operand(kind, value);
    }
    return line;
}

// The vocabulary in table order: one line per run of entries with the same
// number. A pin is written only where the compiler's numbering (the lowest
// number of the range that no earlier word holds) would give another.
void Writer::words() {
    out_ << "# ---- Words, and the objects their nouns name (in vocabulary order) ----\n\n";
    std::set<int> declared;
    // Object blocks end with a blank line of their own, so one is put before an object only when a
    // plain word line came just before it.
    bool afterObject = false, first = true;
    for (std::size_t i = 0; i < game_.words.size();) {
        const int number = game_.words[i].number;
        std::size_t end = i;
        while (end < game_.words.size() && game_.words[end].number == number) ++end;
        std::string texts;
        for (std::size_t k = i; k < end; ++k) (texts += ' ') += quoted(game_.words[k].text);
        // The loop header has no step, so this must come before the `continue` below or the loop
        // would stay on the same run.
        i = end;
        // The object is declared here, in the middle of the words, so that its nouns keep their
        // place in the vocabulary.
        if (hasNouns(number - 128)) {
            // An object stands apart from the word lines around it.
            if (!afterObject && !first) out_ << '\n';
            first = false;
            object(static_cast<std::size_t>(number - 128), texts);
            out_ << '\n';
            afterObject = true;
            continue;
        }
        afterObject = false;
        first = false;
        const bool direction = number <= 8;
        std::string line = std::string(direction ? "direction " : "word ") + word(number);
        // A number is pinned at its first run at most; later runs of the same word repeat the line
        // without one.
        if (declared.insert(number).second) {
            // Stays -1 for numbers from 128 up, so a word there that is not written as an object's
            // noun gets a pin at its first run.
            int automatic = -1;
            if (number < 128) {
                for (int n = direction ? 0 : 9; n <= (direction ? 8 : 127); ++n) {
                    // The number is already in `declared`, so it has to be let through for itself.
                    // With 9 and 10 taken, word 11 finds 11 and needs no pin; word 12 in its place
                    // also finds 11 and is written with " @12".
                    if (!declared.count(n) || n == number) {
                        automatic = n;
                        break;
                    }
                }
            }
            if (automatic != number) line += " @" + std::to_string(number);
        }
        out_ << line << texts << "  # " << number;
        if (number >= 128 && number - 128 < static_cast<int>(game_.objects.size())) {
            out_ << ", the noun of object " << object(number - 128);
        }
        out_ << '\n';
    }
    if (!afterObject) out_ << '\n';
}

// The interpreter's own flags keep their names and are declared only for a
// value; the others in number order, pinned where the compiler's order (2,
// 5 to 7, 9 to 19, then 21 up) would not reach them next.
void Writer::flags() {
    static const std::set<int> own = {0, 1, 3, 4, 8, 20};
    std::vector<int> order;
    for (int n : {2, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) order.push_back(n);
    for (int n = 21; n < 256; ++n) order.push_back(n);
    std::set<int> declared;
    // Collected apart, so that the heading is written only when at least one flag needs a line.
    std::ostringstream lines;
    for (const auto& [n, part] : symbols_.flags) {
        const int value = game_.flags[static_cast<std::size_t>(n)];
        std::string line = "flag " + part.name;
        if (n == 1) {
            // The compiler starts flag 1 at the number of objects that start carried.
            const auto carried =
                std::count_if(game_.objects.begin(), game_.objects.end(),
                              [](const builder::Object& o) { return o.location == database::CARRIED; });
            // Any other value is written, even 0: with two objects carried, 2 is left out, but 0
            // must be said or the compiler would start the flag at 2.
            if (value == carried) continue;
            lines << line << " = " << value << "  # 1\n";
            continue;
        } else if (own.count(n)) {
            if (value == 0) continue;
        } else {
            // Takes the first number in `order` not yet declared. If flag 2 is followed by flag 6,
            // the next would be 5, so flag 6 is written with " @6".
            int automatic = -1;
            for (int candidate : order) {
                if (!declared.count(candidate)) {
                    automatic = candidate;
                    break;
                }
            }
            declared.insert(n);
            if (automatic != n) line += " @" + std::to_string(n);
        }
        if (value != 0) line += " = " + std::to_string(value);
        // A dump keeps the game as it is: its flags above 20 are no news.
        lines << line << (n > 20 ? "  # allow flag-not-saved" : "  # " + std::to_string(n)) << '\n';
    }
    if (!lines.str().empty()) out_ << "# ---- Flags ----\n\n" << lines.str() << '\n';
}

void Writer::messages() {
    static const std::set<int> own = {0, 1, 2, 3, 14, 21, 22};
    out_ << "# ---- Messages (the empty ones that nothing names are left to the compiler) ----\n\n";
    // The reserved numbers count as taken from the start, so numbering from 4 steps over them:
    // after 4 to 13 the next is 15, which then needs no pin.
    std::set<int> declared(own);
    for (std::size_t n = 0; n < game_.messages.size(); ++n) {
        const int number = static_cast<int>(n);
        // A gap stays the lowest free number once it is left out. If 6 is skipped, message 7 and
        // those after it are pinned, because the automatic number remains 6.
        if (isGap(false, n)) continue;
        out_ << "message " << message(number) << (own.count(number) ? "" : pin(number, 4, declared)) << ' '
             << quoted(game_.messages[n]) << "  # " << n << '\n';
    }
    out_ << '\n';
}

void Writer::locations() {
    out_ << "# ---- Locations (number 0 is where play starts) ----\n\n";
    // Location 0 is never a gap, as findUses marks it used, so it comes first and takes number 0
    // without a pin.
    std::set<int> declared;
    for (std::size_t n = 0; n < game_.locations.size(); ++n) {
        const builder::Location& l = game_.locations[n];
        if (isGap(true, n)) continue;
        const int number = static_cast<int>(n);
        out_ << "location " << location(number) << pin(number, 0, declared) << ' ' << quoted(l.description) << "  # "
             << n << '\n';
        for (const builder::Exit& e : l.exits)
            out_ << "  " << word(e.word) << " -> " << location(e.destination) << '\n';
        out_ << '\n';
    }
}

// An object declared where its nouns stand in the vocabulary; `nouns` is
// empty for one declared with the rest.
void Writer::object(std::size_t n, const std::string& nouns) {
    const builder::Object& o = game_.objects[n];
    const int number = static_cast<int>(n);
    // Pins follow the order of writing: if the vocabulary reaches object 3 before object 0, object
    // 3 is written with " @3" and object 0 then needs none.
    out_ << "object " << object(number) << pin(number, 0, declaredObjects_) << ' ' << quoted(o.description);
    switch (o.location) {
        case database::CARRIED:
            out_ << " carried";
            break;
        case database::WORN:
            out_ << " worn";
            break;
        case database::NOWHERE:
            out_ << " nowhere";
            break;
        // Any other value is a location number; location gives its name, or its digits when it
        // lies past the table.
        default:
            out_ << " at " << location(o.location);
    }
    out_ << "  # " << n << '\n';
    if (!nouns.empty()) out_ << "  noun" << nouns << "  # word " << 128 + n << '\n';
    if (o.attributes != 0) out_ << "  attributes " << hex(o.attributes, 2) << '\n';
}

void Writer::objects() {
    std::ostringstream before;
    // object writes to out_, so an empty stream takes its place for the loop. That shows whether
    // there are any objects here before the heading is written.
    before.swap(out_);
    for (std::size_t n = 0; n < game_.objects.size(); ++n) {
        // The reverse of the test in words. As hasNouns asks for a single run, an object is
        // declared exactly once, either there or here.
        if (!hasNouns(static_cast<int>(n))) object(n, "");
    }
    std::string declared = out_.str();
    // Puts the earlier text back. The objects' text must be copied out first, as it leaves with
    // the swapped stream.
    out_.swap(before);
    if (!declared.empty()) out_ << "# ---- Objects without nouns of their own ----\n\n" << declared << '\n';
}

void Writer::rules(const std::vector<builder::Rule>& rules, bool responses) {
    out_ << (responses ? "# ---- Responses (scanned after a command no exit takes) ----\n\n"
                       : "# ---- Every turn (scanned at the start of every turn and after every command) ----\n\n");
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const builder::Rule& r = rules[i];
        // `on VERB` alone stands for any noun.
        std::string on = "on ";
        on += word(r.verb);
        // A noun with any verb keeps the star, giving "on * NOUN", so the noun cannot be read as a
        // verb.
        if (r.noun != builder::anyWord) (on += ' ') += word(r.noun);
        if (responses) {
            out_ << on;
        } else {
            out_ << "every turn";
            // A rule for any verb and any noun is a bare "every turn"; one that names either adds
            // its `on` part.
            if (r.verb != builder::anyWord || r.noun != builder::anyWord) out_ << ' ' << on;
        }
        out_ << "  # " << (responses ? "response " : "status ") << i << '\n';
        constexpr const char* noState = "  # no such code: play stops here with its error";
        for (const decoder::Item& item : decoder::conditionItems(r.conditions)) {
            out_ << "  if " << itemLine(item, false) << (item.info ? "" : noState) << '\n';
        }
        // Actions after the end are still written, to keep what the database holds. `noted` limits
        // the remark above them to one for the rule.
        bool afterEnd = false, noted = false;
        for (const decoder::Item& item : decoder::actionItems(r.actions)) {
            if (afterEnd && !noted) {
                out_ << "  # never reached: the list has ended\n";
                noted = true;
            }
            // What the source said is kept, so the compiler's warning about it is not repeated.
            out_ << "  " << itemLine(item, true)
                 << (afterEnd    ? "  # allow unreachable"
                     : item.info ? ""
                                 : noState)
                 << '\n';
            // Set after the line is written, so the action that ends the list is not itself marked
            // as unreachable.
            if (item.flow == database::Flow::LEAVES) afterEnd = true;
        }
        out_ << '\n';
    }
}

std::string Writer::run() {
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    out_ << "# Written by gloam dump: " << count(game_.locations.size(), "location", "locations") << ", "
         << count(game_.objects.size(), "object", "objects") << ", " << count(game_.words.size(), "word", "words")
         << ", " << count(game_.messages.size(), "message", "messages") << ", "
         << count(game_.responses.size(), "response", "responses") << ", "
         << count(game_.statuses.size(), "every-turn rule", "every-turn rules") << ".\n\n";
    flags();
    messages();
    locations();
    words();
    objects();
    rules(game_.responses, true);
    rules(game_.statuses, false);
    std::string text = out_.str();
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
    return text;
}

}  // namespace

std::string decompile(std::string_view database) { return decompile(database, decoder::decode(database)); }

std::string decompile(std::string_view database, const decoder::Decoded& decoded) {
    std::vector<std::string> reasons;
    // `reasons` gathers whatever rules the source form out. Building again is tried only for a
    // faithful decoding, since otherwise the game is already known to differ from the bytes.
    if (!decoded.faithful) {
        for (const decoder::Fault& f : decoded.faults) reasons.push_back(hex(f.address) + ": " + f.message);
    } else {
        // The source is only as good as the game it builds: laid out again, it
        // must fit and give play the same bytes to read.
        try {
            const builder::Image rebuilt = builder::build(decoded.game);
            if (!decoder::readsAlike(database, rebuilt.file())) {
                reasons.push_back("laid out again, its tables would read back differently");
            }
        } catch (const std::exception& e) {
            // An exception from the build becomes one more reason, so a game that cannot be laid
            // out yields a raw image instead of failing the caller.
            reasons.push_back(std::string("laid out again, it would not fit: ") + e.what());
        }
    }
    if (!reasons.empty()) return rawImage(database, reasons);
    return Writer(decoded).run();
}

}  // namespace dump
