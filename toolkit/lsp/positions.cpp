// Compiler places (lines and byte columns from 1) and LSP positions (lines
// and characters from 0), URIs and file paths, and texts made fit for JSON.
#include <algorithm>

#include "lsp/lsp.h"

namespace lsp {

namespace {

// The length of the valid UTF-8 sequence at the start of `s` (1 for ASCII),
// or 0 when its first byte begins none: no overlong form, no surrogate,
// nothing past U+10FFFF.
std::size_t sequence(std::string_view s) {
    // Plain char may be signed, in which case a byte such as 0xC3 would be negative and fail the
    // range tests below, so each byte is read as unsigned.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The first byte is read without a size check, so `s` must not be empty; the loops that call
    // this stop before the end.
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so that a sequence cut off by the end of the text gives 0 and
    // byte(1) is not read past it.
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// A line's bytes, without its line end.
std::string_view lineBytes(const Text& text, std::size_t index) {
    // `index` must be below the number of line starts; callers clamp or check it first.
    const std::size_t start = text.starts[index];
    // The next line's start less one is the place of the '\n'; the last line has none and runs to
    // the end of the text.
    std::size_t end = index + 1 < text.starts.size() ? text.starts[index + 1] - 1 : text.bytes.size();
    if (end > start && text.bytes[end - 1] == '\r') --end;
    return std::string_view(text.bytes).substr(start, end - start);
}

// How many characters the bytes make in the encoding.
std::size_t units(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::UTF8) return bytes.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequence(bytes.substr(i));
        // Four bytes mean a code point above U+FFFF, which is a surrogate pair in UTF-16. An
        // invalid byte has length 0, counts as one and is stepped over singly, or the loop would
        // not advance. A one-byte, a two-byte and a four-byte character make 1 + 1 + 2 = 4 units
        // from 7 bytes.
        n += length == 4 ? 2 : 1;
        i += std::max<std::size_t>(length, 1);
    }
    return n;
}

// The byte offset in a line of a character position.
std::size_t offsetOf(std::string_view line, std::size_t character, Encoding encoding) {
    if (encoding == Encoding::UTF8) return std::min(character, line.size());
    std::size_t i = 0, n = 0;
    // A position between the halves of a surrogate pair lands after the whole character: with
    // character 1 before a four-byte sequence, n goes from 0 to 2 and i to 4. A position past the
    // line's end gives its length.
    while (i < line.size() && n < character) {
        const std::size_t length = sequence(line.substr(i));
        n += length == 4 ? 2 : 1;
        i += std::max<std::size_t>(length, 1);
    }
    return std::min(i, line.size());
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Text textOf(std::string bytes) {
    Text text;
    text.bytes = std::move(bytes);
    text.starts.push_back(0);
    for (std::size_t i = 0; i < text.bytes.size(); ++i) {
        if (text.bytes[i] == '\n') text.starts.push_back(i + 1);
    }
    // A byte order mark stays in `bytes`; `mark` records its length for the column sums on the
    // first line.
    text.mark = text.bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    return text;
}

Json positionOf(const Text& text, int line, int column, Encoding encoding) {
    if (line < 1) return {{"line", 0}, {"character", 0}};
    const std::size_t index = std::min(static_cast<std::size_t>(line - 1), text.starts.size() - 1);
    const std::string_view bytes = lineBytes(text, index);
    // Compiler columns don't count the byte order mark, but the client's characters do: with a
    // mark, column 1 of the first line becomes character 1 in UTF-16 and 3 in UTF-8. Columns past
    // the line's end are held to it.
    const std::size_t offset =
        std::min((index == 0 ? text.mark : 0) + static_cast<std::size_t>(std::max(column, 1) - 1), bytes.size());
    return {{"line", index}, {"character", units(bytes.substr(0, offset), encoding)}};
}

Json rangeOf(const Text& text, const diagnostics::Position& where, Encoding encoding) {
    const int column = std::max(where.column, 1);
    // Without a usable end column the range covers one byte column, unless the clamping at the
    // line's end makes it empty.
    const int end = where.endColumn > column ? where.endColumn : column + 1;
    if (where.line < 1) return {{"start", positionOf(text, 0, 0, encoding)}, {"end", positionOf(text, 0, 0, encoding)}};
    return {{"start", positionOf(text, where.line, column, encoding)},
            {"end", positionOf(text, where.line, end, encoding)}};
}

// The way back from positionOf. Nothing is returned for a position that is no object or whose
// members are absent, fractional or negative.
std::optional<std::pair<int, int>> placeOf(const Text& text, const Json& position, Encoding encoding) {
    if (!position.is_object()) return std::nullopt;
    const auto line = position.find("line");
    const auto character = position.find("character");
    const auto whole = [&](nlohmann::json::const_iterator it) {
        return it != position.end() && it->is_number_integer() && it->get<long long>() >= 0;
    };
    if (!whole(line) || !whole(character)) return std::nullopt;
    const std::size_t index = line->get<std::size_t>();
    if (index >= text.starts.size()) {
        const std::size_t last = text.starts.size() - 1;
        return std::pair(static_cast<int>(last + 1), static_cast<int>(lineBytes(text, last).size() + 1));
    }
    const std::size_t mark = index == 0 ? text.mark : 0;
    const std::size_t offset = offsetOf(lineBytes(text, index), character->get<std::size_t>(), encoding);
    // A character inside the byte order mark gives column 1. With a mark, UTF-16 character 1 is
    // offset 3 and so column 1, and character 2 is offset 4 and so column 2.
    return std::pair(static_cast<int>(index + 1), static_cast<int>(offset > mark ? offset - mark + 1 : 1));
}

std::string pathOf(const std::string& uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.rfind(scheme, 0) != 0) return uri;
    // The path begins at the first slash after the scheme, so a host name between the two is left
    // out. A URI with no such slash, or of another scheme, comes back unchanged.
    const std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos) return uri;
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hexValue(uri[i + 1]) >= 0 && hexValue(uri[i + 2]) >= 0) {
            path += static_cast<char>(16 * hexValue(uri[i + 1]) + hexValue(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

// Expects a path that begins with '/': for a relative one pathOf would take the first part for a
// host.
std::string uriOf(const std::string& path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        // std::isalnum is undefined for negative values other than EOF, and the shift below needs
        // a value from 0 to 255.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += ch;
        } else {
            uri += {'%', digits[c >> 4], digits[c & 15]};
        }
    }
    return uri;
}

std::string utf8(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = sequence(bytes.substr(i))) {
            out += bytes.substr(i, length);
            i += length;
        } else {
            // A byte that begins no valid sequence becomes four characters of text: 0xFF turns
            // into \xff. Backslashes already in the input are not doubled, so the result can't be
            // turned back for certain.
            const auto c = static_cast<unsigned char>(bytes[i++]);
            out += {'\\', 'x', digits[c >> 4], digits[c & 15]};
        }
    }
    return out;
}

}  // namespace lsp
