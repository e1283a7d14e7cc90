#include "console/console.h"

namespace console {

using database::maxTextLength;
using database::peek;
using database::peekWord;
using database::textEnd;

namespace {

// The image bytes from the address on, when a whole text record of the longest
// kind lies inside the image; empty when it may run out of it, and with the
// fast paths off, when every byte is read through peek.
std::string_view recordInImage(database::Address address) {
    if (!fastPaths || address < database::imageStart || address + maxTextLength > database::imageEnd + 1u) return {};
    return {reinterpret_cast<const char*>(database::memoryImage.data()) + (address - database::imageStart),
            maxTextLength};
}

}  // namespace

std::string fetchText(database::Address address) {
    // Texts are printed on every turn: inside the image one search finds the end.
    if (const std::string_view record = recordInImage(address); !record.empty()) {
        return std::string(record.substr(0, record.find(static_cast<char>(textEnd))));
    }
    std::string text;
    for (long a = address; text.size() < maxTextLength; ++a) {
        const int c = peek(a);
        if (c == textEnd) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

bool textEquals(database::Address address, std::string_view text) {
    if (text.size() > maxTextLength) return false;
    // The parser compares every vocabulary word, most of them failing at the
    // first byte: inside the image, without a bounds test per byte.
    if (const std::string_view record = recordInImage(address); !record.empty()) {
        const char end = static_cast<char>(textEnd);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (record[i] == end || record[i] != text[i]) return false;
        }
        return text.size() == maxTextLength || record[text.size()] == end;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = peek(long{address} + long(i));
        if (c == textEnd || c != static_cast<unsigned char>(text[i])) return false;
    }
    return text.size() == maxTextLength || peek(long{address} + long(text.size())) == textEnd;
}

void printPieces(std::string_view text) {
    // The pieces are views of the text: printing a long message copies nothing.
    for (;;) {
        const int w = instr(text, "_");
        if (w == 0) {
            printLine(text);
            return;
        }
        printLine(text.substr(0, static_cast<std::size_t>(w - 1)));  // left(text, w - 1)
        text = text.substr(static_cast<std::size_t>(w));             // midFrom(text, w + 1)
        if (text.empty()) return;
    }
}

namespace {

// Prints the text record at the address through `print`: as a view of the
// image when the record lies wholly inside it (the usual case), else fetched.
template <typename Print>
void withText(database::Address address, Print print) {
    if (const std::string_view record = recordInImage(address); !record.empty()) {
        print(record.substr(0, record.find(static_cast<char>(textEnd))));
    } else {
        print(std::string_view(fetchText(address)));
    }
}

}  // namespace

void printMessage(int n) {
    if (messagePrinted) messagePrinted(n);
    withText(database::messagePointer(n), printPieces);
}

// "You are " holds no "_", so it goes out as the start of the first piece.
void describeLocation(int n) {
    write("You are ");
    withText(database::locationDescription(n), printPieces);
}

void printObjectDescription(database::Address address) { withText(peekWord(address), printLine); }

}  // namespace console
