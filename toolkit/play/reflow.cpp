// Reflowing the game's text to another width. A game breaks its paragraphs
// into lines for a screen as wide as its longest line; a wider or narrower
// screen reads better when the lines it broke only to fit are joined again
// and wrapped at the screen's own width.
//
// A line end is soft (a blank the game turned into a line end) when the line
// is longer than two thirds of the game's width, does not end a sentence
// ('.', '!', '?' or ':'), and the next line starts with a letter or a digit.
// Everything else (blank lines, short lines, the lines of a list, a line that
// ends a sentence) stays as the game wrote it.
#include <algorithm>
#include <array>
#include <cctype>

#include "play/play.h"

namespace play {

namespace {

using database::Address;

// The bytes of a database at an image address, or nothing past its end.
struct Bytes {
    std::string_view file;
    int at(std::size_t address) const {
        const std::size_t offset = address - database::imageStart;
        return address >= database::imageStart && offset < file.size() ? static_cast<unsigned char>(file[offset]) : -1;
    }
    int word(std::size_t address) const {
        const int low = at(address), high = at(address + 1);
        return low < 0 || high < 0 ? -1 : low + 256 * high;
    }
};

// The longest line of the text record at `address`: cut at '_' when
// `pieces`, with `prefix` columns before its first line. A record holding a
// control byte is no text a player reads (an unused entry pointing at other
// data, such as the flags' zeros): 0.
int longestLine(const Bytes& bytes, int address, bool pieces, int prefix) {
    if (address < 0) return 0;
    int longest = 0, line = prefix;
    for (std::size_t n = 0; n < database::maxTextLength; ++n) {
        const int byte = bytes.at(static_cast<std::size_t>(address) + n);
        if (byte < 0 || byte == database::textEnd) break;
        if (byte < 32 || byte == 127) return 0;
        if (pieces && byte == '_') {
            longest = std::max(longest, line);
            line = 0;
        } else {
            ++line;
        }
    }
    return std::max(longest, line);
}

}  // namespace

int textWidth(std::string_view file) {
    if (file.size() != database::databaseFileSize) return 0;
    const Bytes bytes{file};
    std::array<int, database::tableCount> starts{};
    for (const database::Table t : database::allTables) {
        starts[static_cast<std::size_t>(t)] = bytes.word(database::headerSlot(t));
    }
    // A table holds no count: its entries run up to the next table or the
    // first text one of them points to, whichever comes first (256 at most).
    int width = 0;
    const auto walk = [&](database::Table t, int entryWidth, int pointerAt, bool pieces, int prefix) {
        const int start = starts[static_cast<std::size_t>(t)];
        int end = static_cast<int>(database::databaseEnd) + 1;
        for (const int other : starts) {
            if (other > start) end = std::min(end, other);
        }
        for (int n = 0; n < 256; ++n) {
            const int entry = start + entryWidth * n;
            if (entry + entryWidth > end) break;
            if (t == database::Table::OBJECTS && bytes.at(entry) == database::endMarker) break;
            const int text = bytes.word(entry + pointerAt);
            if (text > start) end = std::min(end, text);
            width = std::max(width, longestLine(bytes, text, pieces, prefix));
        }
    };
    walk(database::Table::MESSAGES, 2, 0, true, 0);
    // A place's first line follows the "You are " the game prints first.
    walk(database::Table::LOCATIONS, database::locationEntryWidth, 0, true, 8);
    walk(database::Table::OBJECTS, database::objectEntryWidth, 2, false, 0);
    return width;
}

bool softLineEnd(std::string_view line, char next, int width) {
    if (width <= 0 || 3 * line.size() <= 2 * static_cast<std::size_t>(width)) return false;
    if (std::string_view(".!?:").find(line.back()) != std::string_view::npos) return false;
    return std::isalnum(static_cast<unsigned char>(next)) != 0 && static_cast<unsigned char>(next) < 0x80;
}

std::vector<std::size_t> softLineEnds(std::string_view text, int width) {
    std::vector<std::size_t> soft;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos && end + 1 < text.size();
         end = text.find('\n', start)) {
        if (softLineEnd(text.substr(start, end - start), text[end + 1], width)) soft.push_back(end);
        start = end + 1;
    }
    return soft;
}

Reflower::Reflower(int width) : width_(width) {}

std::string Reflower::reflow(std::string_view text) {
    if (width_ <= 0) return std::string(text);
    std::string out;
    for (const char byte : text) {
        if (held_) {
            out += softLineEnd(heldLine_, byte, width_) ? ' ' : '\n';
            held_ = false;
        }
        if (byte == '\n') {
            // Whether this line end is soft depends on the byte after it.
            held_ = true;
            heldLine_.swap(line_);
            line_.clear();
        } else {
            out += byte;
            line_ += byte;
        }
    }
    return out;
}

std::string Reflower::flush() {
    line_.clear();
    if (!held_) return std::string();
    held_ = false;
    return "\n";
}

}  // namespace play
