// Locations: which can be reached from location 0, and the exits and moves
// that lead nowhere.
#include <array>

#include "check/context.h"

namespace check {

namespace {

using database::Operand;

// A place the compiler made to fill a gap between pinned numbers: nobody
// means it to be visited.
bool isFiller(const builder::Location& l) { return l.description.empty() && l.exits.empty(); }

// Whether a rule can run its actions while the player stands in a reached
// location: every `at` it holds names one.
bool runsFromReached(const RuleView& r, const std::array<bool, 256>& reached) {
    for (const Step& s : r.conditions.steps) {
        if (s.code == database::AT && !s.byNoun && !reached[static_cast<std::size_t>(s.x)]) return false;
    }
    return true;
}

std::string exitWord(const Context& c, int word) {
    const std::string name = wordName(c, word);
    return "'" + name + "'";
}

}  // namespace

void checkPlaces(Context& c) {
    const std::vector<builder::Location>& locations = c.game.locations;
    const std::size_t count = locations.size();

    // Every pass reaches at least one more location or ends, so at most 257.
    // A location's exits are taken once, by the first pass that finds it
    // reached: an exit list may hold thousands.
    std::array<bool, 256> reached{};
    std::array<bool, 256> taken{};  // whose exits are taken
    reached[0] = true;
    for (bool grew = true; grew;) {
        grew = false;
        auto reach = [&](int n) {
            auto& r = reached[static_cast<std::size_t>(lists::byteOf(n))];
            if (!r) grew = r = true;
        };
        for (std::size_t n = 0; n < count && n < reached.size(); ++n) {
            if (!reached[n] || taken[n]) continue;
            taken[n] = true;
            for (const builder::Exit& e : locations[n].exits) reach(e.destination);
        }
        for (const RuleView& r : c.rules) {
            if (!runsFromReached(r, reached)) continue;
            for (const Step& s : r.actions.steps) {
                if (s.code != database::SET_LOCATION) continue;
                if (!s.byNoun)
                    reach(s.x);
                else
                    for (int n : r.nounObjects) reach(n);
            }
        }
    }

    for (std::size_t n = 0; n < count; ++n) {
        const int here = static_cast<int>(n);
        const std::string name = describeLocation(c, here);
        std::array<int, 256> seen{};  // exits by each word so far
        for (const builder::Exit& e : locations[n].exits) {
            const int word = lists::byteOf(e.word);
            const int to = lists::byteOf(e.destination);
            if (seen[static_cast<std::size_t>(word)]++ > 0) {
                // One warning for a word, however many exits repeat it.
                if (seen[static_cast<std::size_t>(word)] > 2) continue;
                if (roomFor(c))
                    warn(c, placeOf(c, c.symbols.locations, here), "shadowed-exit",
                         name + ": a second exit by word " + exitWord(c, word) +
                             " is never taken: the first one always wins");
                continue;
            }
            if (!c.vocabulary.count(word)) {
                if (roomFor(c))
                    warn(c, placeOf(c, c.symbols.locations, here), "unknown-word",
                         name + ": the exit by word " + std::to_string(word) +
                             " is never taken: no word of the vocabulary has that number");
            }
            if (static_cast<std::size_t>(to) >= count) {
                if (roomFor(c))
                    warn(c, placeOf(c, c.symbols.locations, here), "missing-location",
                         name + ": the exit by word " + exitWord(c, word) + " leads to location " + std::to_string(to) +
                             ", which has no entry");
            }
        }
    }

    forEachUse(c, [&c, count](const Use& u) {
        if (!u.action || !u.definite || u.kind != Operand::LOCATION) return;
        if (static_cast<std::size_t>(u.value) < count) return;
        if (roomFor(c))
            warn(c, placeOf(c, u.rule), "missing-location",
                 describeRule(c, u.rule) + ": set_location " + std::to_string(u.value) +
                     " moves the player to a location that has no entry");
    });

    for (std::size_t n = 1; n < count && n < reached.size(); ++n) {
        if (reached[n] || isFiller(locations[n])) continue;
        const int here = static_cast<int>(n);
        if (roomFor(c))
            warn(c, placeOf(c, c.symbols.locations, here), "unreachable-location",
                 describeLocation(c, here) + " cannot be reached: no exit or set_location leads there from location 0");
    }
}

}  // namespace check
