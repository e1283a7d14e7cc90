/*
 * Decides whether two games are equal in content, comparing each table entry by entry at the same
 * position. Sizes are compared before the elements, which lets the loops index both games with the
 * bounds of the first. Order counts: the same rules or exits in another order make a different
 * game.
 */
#include "image/image.h"

namespace image {

namespace {

// Without the size check the loop would read past the end of a shorter b.
bool sameRules(const std::vector<builder::Rule>& a, const std::vector<builder::Rule>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].verb != b[i].verb || a[i].noun != b[i].noun || a[i].conditions != b[i].conditions ||
            a[i].actions != b[i].actions) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Takes no builder::Symbols, so the names given to the parts do not count.
bool sameGame(const builder::Game& a, const builder::Game& b) {
    if (a.objects.size() != b.objects.size() || a.locations.size() != b.locations.size() ||
        a.words.size() != b.words.size() || a.flags != b.flags || a.messages != b.messages ||
        !sameRules(a.responses, b.responses) || !sameRules(a.statuses, b.statuses)) {
        return false;
    }
    for (std::size_t n = 0; n < a.objects.size(); ++n) {
        const builder::Object &x = a.objects[n], &y = b.objects[n];
        if (x.location != y.location || x.attributes != y.attributes || x.description != y.description) return false;
    }
    for (std::size_t n = 0; n < a.locations.size(); ++n) {
        const builder::Location &x = a.locations[n], &y = b.locations[n];
        if (x.description != y.description || x.exits.size() != y.exits.size()) return false;
        for (std::size_t e = 0; e < x.exits.size(); ++e) {
            if (x.exits[e].word != y.exits[e].word || x.exits[e].destination != y.exits[e].destination) return false;
        }
    }
    for (std::size_t n = 0; n < a.words.size(); ++n) {
        if (a.words[n].number != b.words[n].number || a.words[n].text != b.words[n].text) return false;
    }
    return true;
}

}  // namespace image
