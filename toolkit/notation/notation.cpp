/*
 * Writes text and numbers in printable form: JSON string literals, decimals with commas and
 * hexadecimal of a fixed width. jsonString walks its text and asks printableSequence about each
 * byte from 0x80 up, copying a sequence it accepts and spelling out a byte it refuses. The
 * functions share no state.
 */
#include "notation/notation.h"

namespace notation {

// `s` must not be empty. ASCII gives 0 as well, so callers handle it first.
std::size_t printableSequence(std::string_view s) {
    const auto byte = [s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // The second byte's range rules out overlong forms, surrogates, code
    // points above U+10FFFF and the C1 controls.
    const unsigned char second = byte(1);
    if ((lead == 0xC2 && second < 0xA0) || (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

std::string jsonString(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += {'\\', static_cast<char>(c)};
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += {digits[c >> 4], digits[c & 15]};
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = printableSequence(text.substr(i))) {
            out += text.substr(i, length);
            i += length;
        } else {
            // The doubled backslash is for JSON: byte 0xFF is written as \\xff and reads back as
            // the text \xff.
            out += "\\\\x";
            out += {digits[c >> 4], digits[c & 15]};
            ++i;
        }
    }
    return out += '"';
}

std::string grouped(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: 1234567 gets them at i = 1
        // and 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string hexDigits(long value, int digits) {
    constexpr const char* symbols = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    // Fills from the right; digits beyond the width are lost. 10 in four digits is 000A, but
    // 0x1234 in two is 34.
    for (int k = digits - 1; k >= 0; --k, value >>= 4) out[static_cast<std::size_t>(k)] = symbols[value & 0xF];
    return out;
}

// Appended, not prefixed: g++ 12 at -O3 takes "0x" + std::string for an
// overlapping copy (-Wrestrict).
std::string hex(long value, int digits) {
    std::string out = "0x";
    return out += hexDigits(value, digits);
}

}  // namespace notation
