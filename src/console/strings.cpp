#include "console/console.h"

namespace console {

int instr(std::string_view s, std::string_view set) {
    if (set.empty()) return 0;
    // Every caller looks for one character: one search, not one per character.
    const auto at = set.size() == 1 ? s.find(set[0]) : s.find_first_of(set);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace console
