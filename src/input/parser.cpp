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
        if (console::textEquals(peekWord(e + 1), word)) return peek(e);
        const auto next = static_cast<Address>(e + vocabularyEntryWidth);
        if (!inImage(next) || peek(next) == endMarker) return std::nullopt;
    }
}

}  // namespace input
