// How the toolkit writes numbers and texts into its messages, dumps and JSON:
// addresses and bytes in hexadecimal, sizes with their thousands grouped,
// texts as JSON strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace notation {

// 0x2A30 -> "0x2A30": `digits` capital hexadecimal digits, the value taken
// modulo 16 to that power, as addresses and bytes are written in every
// message; hexDigits gives the digits alone, for dumps and tables.
std::string hex(long value, int digits = 4);
std::string hexDigits(long value, int digits);

// 13056 -> "13,056", as sizes are written in every message.
std::string grouped(std::size_t n);

// A text as a JSON string, quoted: bytes that are no UTF-8 read "\\xNN", as
// under a message.
std::string jsonString(std::string_view text);

// The length of the UTF-8 sequence at the start of `s` when it is a valid one
// of two to four bytes for a character a terminal shows; 0 otherwise. The C1
// controls (U+0080 to U+009F) are left out: a terminal may act on them.
std::size_t printableSequence(std::string_view s);

}  // namespace notation
