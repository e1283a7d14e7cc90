#include "console/console.h"

namespace console {

using database::peek;
using database::peekWord;

std::string fetchText(database::Address address) {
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = peek(long{address} + long(i));
        if (c == textEnd || c != static_cast<unsigned char>(text[i])) return false;
    }
    return text.size() == maxTextLength || peek(long{address} + long(text.size())) == textEnd;
}

void printPieces(std::string_view text) {
    std::string rest;
    for (;;) {
        const int w = instr(text, "_");
        if (w == 0) {
            printLine(text);
            return;
        }
        printLine(left(text, w - 1));
        rest = midFrom(text, w + 1);
        text = rest;
        if (text.empty()) return;
    }
}

void printMessage(int n) { printPieces(fetchText(database::messagePointer(n))); }

void describeLocation(int n) { printPieces("You are " + fetchText(database::locationDescription(n))); }

void printObjectDescription(database::Address address) { printLine(fetchText(peekWord(address))); }

}  // namespace console
