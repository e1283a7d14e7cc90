#include "console/console.h"
#include "database/database.h"
#include "input/input.h"
#include "interpreter/interpreter.h"

namespace input {

using namespace database;

void parseCommand(std::string_view line) {
    interpreter::verb = -1;
    interpreter::noun = -1;
    if (line.empty()) return;

    const int w = console::instr(line, " ");
    const std::string first = w > 0 ? console::leftThrough(line, w - 2) : std::string(line);
    const std::string rest = w > 0 ? console::tailAt(line, w) : std::string();

    const auto verb = lookupWord(first);
    if (!verb) return;
    interpreter::verb = *verb;
    if (rest.empty()) return;
    if (const auto noun = lookupWord(rest)) interpreter::noun = *noun;
}

std::optional<int> lookupWord(std::string_view word) {
    // The first entry is compared before any end test. An entry outside the
    // image ends the search too, so a vocabulary without its end marker cannot
    // hang the parser.
    for (Address e = vocabulary;; e = static_cast<Address>(e + vocabularyEntryWidth)) {
        // Most entries differ at the first byte: that test alone, before the
        // whole comparison.
        const Address text = peekWord(e + 1);
        const bool mayEqual = word.empty() || peek(text) == static_cast<unsigned char>(word[0]);
        if (mayEqual && console::textEquals(text, word)) return peek(e);
        const auto next = static_cast<Address>(e + vocabularyEntryWidth);
        if (!inImage(next) || peek(next) == endMarker) return std::nullopt;
    }
}

}  // namespace input
