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
