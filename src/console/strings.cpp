#include "console/console.h"

namespace console {

int instr(std::string_view s, std::string_view set) {
    if (set.empty()) return 0;
    // Every caller looks for one character: one search, not one per character.
    const auto at = set.size() == 1 ? s.find(set[0]) : s.find_first_of(set);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string left(std::string_view s, int n) {
    if (n < 0) return std::string(s);
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string leftThrough(std::string_view s, int i) { return left(s, i + 1); }

std::string tailAt(std::string_view s, int i) {
    const auto from = static_cast<std::size_t>(i);
    return from >= s.size() ? std::string() : std::string(s.substr(from));
}

std::string midFrom(std::string_view s, int p) { return tailAt(s, p - 1); }

}  // namespace console
