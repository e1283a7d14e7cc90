// Rules that can never fire, and a status table that never ends the turn.
//
// A scan always starts at a table's first entry, and the command's words stay
// the same throughout it. So an entry j is never run when an earlier entry i
// matches every command j matches, passes whenever j would, and always leaves
// the scan: to reach j the scan must pass i, which fails only when j would
// too. "Whenever j would" needs care: i is tested before the entries between
// them run, so each condition of i must follow from one of j's and test
// nothing those entries can change.
#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "check/context.h"
#include "language/library.h"

namespace check {

namespace {

using database::ActionCode;

// What running an entry's actions can change, as far as conditions see it.
struct Effects {
    bool everything = false;  // QUICK_LOAD, or a list that cannot be followed
    bool location = false;
    std::bitset<256> flags, objects, attributes;

    bool any() const { return everything || location || flags.any() || objects.any() || attributes.any(); }
    void add(const Effects& e) {
        everything = everything || e.everything;
        location = location || e.location;
        flags |= e.flags;
        objects |= e.objects;
        attributes |= e.attributes;
    }
};

Effects effectsOf(const RuleView& r) {
    Effects e;
    if (r.actions.end == End::UNKNOWN) e.everything = true;
    for (const Step& s : r.actions.steps) {
        std::vector<int> xs = s.byNoun ? r.nounObjects : std::vector<int>{s.x};
        for (const int x : xs) {
            const auto n = static_cast<std::size_t>(x);
            switch (s.code) {
                case ActionCode::GET:
                case ActionCode::DROP:
                case ActionCode::WEAR:
                case ActionCode::REMOVE:
                case ActionCode::DESTROY:
                    e.objects.set(n);
                    e.flags.set(1);  // the count of objects carried
                    break;
                case ActionCode::PLACE:
                case ActionCode::TO_NOWHERE:
                    e.objects.set(n);
                    break;
                case ActionCode::SWAP:
                    e.objects.set(n);
                    if (n + 1 < 256) e.objects.set(n + 1);
                    break;
                case ActionCode::SET_LOCATION:
                    e.location = true;
                    break;
                case ActionCode::SET_FLAG:
                case ActionCode::CLEAR_FLAG:
                case ActionCode::LET_FLAG:
                case ActionCode::INC_FLAG:
                case ActionCode::DEC_FLAG:
                    e.flags.set(n);
                    break;
                case ActionCode::ATTR_OR:
                case ActionCode::ATTR_AND:
                    e.attributes.set(n);
                    break;
                case ActionCode::QUICK_LOAD:
                    e.everything = true;
                    break;
                default:
                    break;
            }
        }
    }
    return e;
}

// Whether every command b matches, a matches too.
bool covers(const RuleView& a, const RuleView& b) {
    auto covers = [](int x, int y) { return x == builder::anyWord || x == y; };
    return covers(a.verb, b.verb) && covers(a.noun, b.noun);
}

// Conditions that can never fail.
bool alwaysPasses(const Step& s) {
    return !s.byNoun && (s.code == database::PASS || (s.code == database::CHANCE && s.x > 100));
}

// Whether a condition gives the same answer whenever the state is the same.
bool deterministic(const Step& s) {
    return s.code != database::CHANCE && s.code != database::FLAG_CHANCE && s.code != database::FAIL;
}

// What an entry's conditions establish when they all pass, indexed so that
// long lists (a database's lists can run to thousands of codes) stay cheap
// to ask about.
struct Established {
    std::set<std::tuple<bool, int, int, int>> exact;  // deterministic conditions as they stand
    std::set<int> at;                                 // locations of AT
    std::map<int, std::set<int>> flagValues;          // FLAG_EQ: flag -> values
};

Established establishedBy(const RuleView& r) {
    Established e;
    for (const Step& have : r.conditions.steps) {
        if (deterministic(have)) e.exact.insert({have.byNoun, have.code, have.x, have.y});
        if (have.byNoun) continue;
        if (have.code == database::AT) e.at.insert(have.x);
        if (have.code == database::FLAG_EQ) e.flagValues[have.x].insert(have.y);
    }
    return e;
}

// Whether `need` passes whenever the conditions that established `e` do, in
// the same state.
bool implies(const Established& e, const Step& need) {
    if (deterministic(need) && e.exact.count({need.byNoun, need.code, need.x, need.y})) return true;
    if (need.byNoun) return false;
    if (need.code == database::NOT_AT) return !e.at.empty() && (e.at.size() > 1 || *e.at.begin() != need.x);
    const auto values = e.flagValues.find(need.x);
    if (values == e.flagValues.end()) return false;
    if (need.code == database::FLAG_CLEAR) return values->second.count(0) > 0;
    if (need.code == database::FLAG_SET) return values->second.size() > values->second.count(0);
    return false;
}

// Whether the effects can change what the condition tests.
bool touches(const Effects& e, const Step& s) {
    if (e.everything) return true;
    if (s.byNoun) return e.any();
    const auto x = static_cast<std::size_t>(s.x);
    switch (s.code) {
        case database::AT:
        case database::NOT_AT:
            return e.location;
        case database::PRESENT:
        case database::ABSENT:
            return e.location || e.objects[x];
        case database::NOT_WORN:
        case database::HELD:
        case database::NOT_CARRIED:
            return e.objects[x];
        case database::FLAG_SET:
        case database::FLAG_EQ:
        case database::FLAG_CLEAR:
            return e.flags[x];
        case database::ATTR_ANY:
        case database::ATTR_NONE:
            return e.attributes[x];
        default:
            return false;
    }
}

// Whether i passes whenever j does, given what the entries between can change.
bool passesWhenever(const RuleView& i, const Established& j, const Effects& between) {
    if (i.conditions.end != End::LIST_END) return false;
    for (const Step& need : i.conditions.steps) {
        if (alwaysPasses(need)) continue;
        if (!implies(j, need) || touches(between, need)) return false;
    }
    return true;
}

// The entries of a table by their words, to find the earlier entries whose
// words meet an entry's: only those can shadow it, or change what the scan
// passes on the way to it. A database's table can hold thousands of entries
// of scattered words, and walking all the earlier ones for each entry made
// this check the dearest of all.
class ByWords {
public:
    explicit ByWords(const std::vector<const RuleView*>& table) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const int v = table[i]->verb, n = table[i]->noun;
            byPair_[{v, n}].push_back(i);
            byVerb_[v].push_back(i);
            byNoun_[n].push_back(i);
            all_.push_back(i);
        }
    }

    // The entries before `j` whose words admit a command of (verb, noun),
    // each word the same or either one any word; nearest first.
    class Earlier {
    public:
        // The next entry, or false when there are no more.
        bool next(std::size_t& i) {
            std::size_t best = count_;
            for (std::size_t k = 0; k < count_; ++k) {
                if (left_[k] > 0 && (best == count_ || upcoming(k) > upcoming(best))) best = k;
            }
            if (best == count_) return false;
            i = upcoming(best);
            --left_[best];
            return true;
        }

    private:
        friend class ByWords;
        void add(const std::vector<std::size_t>* list, std::size_t j) {
            if (!list) return;
            lists_[count_] = list;
            left_[count_++] = static_cast<std::size_t>(std::lower_bound(list->begin(), list->end(), j) - list->begin());
        }
        std::size_t upcoming(std::size_t k) const { return (*lists_[k])[left_[k] - 1]; }
        std::array<const std::vector<std::size_t>*, 4> lists_{};
        std::array<std::size_t, 4> left_{};  // of each list, how many entries are still to come
        std::size_t count_ = 0;
    };

    Earlier before(std::size_t j, int verb, int noun) const {
        constexpr int any = builder::anyWord;
        Earlier e;
        if (verb != any && noun != any) {
            for (const auto& key : {std::pair{verb, noun}, {verb, any}, {any, noun}, {any, any}})
                e.add(find(byPair_, key), j);
        } else if (verb != any) {
            e.add(find(byVerb_, verb), j);
            e.add(find(byVerb_, any), j);
        } else if (noun != any) {
            e.add(find(byNoun_, noun), j);
            e.add(find(byNoun_, any), j);
        } else {
            e.add(&all_, j);
        }
        return e;
    }

private:
    template <typename Key>
    static const std::vector<std::size_t>* find(const std::map<Key, std::vector<std::size_t>>& m, const Key& key) {
        const auto found = m.find(key);
        return found == m.end() ? nullptr : &found->second;
    }
    std::map<std::pair<int, int>, std::vector<std::size_t>> byPair_;
    std::map<int, std::vector<std::size_t>> byVerb_, byNoun_;
    std::vector<std::size_t> all_;
};

// Library rules that a rule of the game shadows are said once, at the game's
// rule, where the author can mend it (or allow it), with each library rule
// as a note in the library's copy.
void warnShadowedLibrary(Context& c, const RuleView& by, const std::vector<const RuleView*>& shadowed) {
    std::vector<diagnostics::Note> notes;
    for (const RuleView* r : shadowed) {
        notes.push_back({language::inLibraryCopy(placeOf(c, *r)), "the library's " + describeRule(c, *r) + " is here"});
    }
    const bool one = shadowed.size() == 1;
    const std::string what = one ? "the library's " + describeRule(c, *shadowed[0])
                                 : std::to_string(shadowed.size()) + " rules of the library";
    warn(c, placeOf(c, by), "shadowed-rule",
         what + " can never fire: " + describeRule(c, by) + (one ? " before it" : " before them") +
             " matches the same commands, passes whenever " + (one ? "it" : "they") +
             " would, and always ends the scan",
         std::move(notes));
}

void checkShadowed(Context& c, bool status) {
    std::vector<const RuleView*> table;
    for (const RuleView& r : c.rules) {
        if (r.status == status) table.push_back(&r);
    }
    std::vector<Effects> effects;
    for (const RuleView* r : table) effects.push_back(effectsOf(*r));
    const ByWords byWords(table);
    std::map<std::size_t, std::vector<const RuleView*>> ofLibrary;  // by the game's rule that shadows them
    for (std::size_t j = 1; j < table.size(); ++j) {
        // What the entry establishes, made only once an earlier entry could
        // shadow it: long condition lists make it dear.
        std::optional<Established> established;
        // From the nearest earlier entry back, gathering what the entries
        // between could change when they run and let the scan go on. An entry
        // whose words do not meet this one's is never run on the way to it.
        Effects between;
        ByWords::Earlier earlierOnes = byWords.before(j, table[j]->verb, table[j]->noun);
        for (std::size_t i = 0; earlierOnes.next(i);) {
            const RuleView& earlier = *table[i];
            const bool candidate = covers(earlier, *table[j]) && earlier.actions.end == End::LEAVES_SCAN;
            if (candidate && !established) established = establishedBy(*table[j]);
            if (candidate && passesWhenever(earlier, *established, between)) {
                const diagnostics::Position at = placeOf(c, *table[j]);
                if (language::fromLibrary(at) && !language::fromLibrary(placeOf(c, earlier))) {
                    ofLibrary[i].push_back(table[j]);
                } else if (roomFor(c)) {
                    warn(c, at, "shadowed-rule",
                         describeRule(c, *table[j]) + " can never fire: " + describeRule(c, earlier) +
                             " before it matches the same commands, passes whenever it would, and always "
                             "ends the scan");
                }
                break;
            }
            if (earlier.actions.end != End::LEAVES_SCAN) between.add(effects[i]);
        }
    }
    for (const auto& [i, shadowed] : ofLibrary) {
        if (roomFor(c)) warnShadowedLibrary(c, *table[i], shadowed);
    }
}

// GET, DROP, WEAR and REMOVE end the list and the scan when they refuse.
bool canRefuse(const Step& s) {
    return s.code == ActionCode::GET || s.code == ActionCode::DROP || s.code == ActionCode::WEAR ||
           s.code == ActionCode::REMOVE;
}

// Whether one of the two conditions passes in every state: when `first` fails,
// `second` passes (both on fixed operands).
bool eitherPasses(const Step& first, const Step& second) {
    if (first.byNoun || second.byNoun || first.x != second.x) return false;
    auto pair = [&](int a, int b) {
        return (first.code == a && second.code == b) || (first.code == b && second.code == a);
    };
    const bool flagZero =
        (first.code == database::FLAG_EQ && first.y == 0) || (second.code == database::FLAG_EQ && second.y == 0);
    // Of held, not_carried and not_worn any two cover every place: an object
    // is carried, worn, or neither.
    const bool place =
        (first.code == database::HELD || first.code == database::NOT_CARRIED || first.code == database::NOT_WORN) &&
        (second.code == database::HELD || second.code == database::NOT_CARRIED || second.code == database::NOT_WORN) &&
        first.code != second.code;
    return pair(database::AT, database::NOT_AT) || pair(database::PRESENT, database::ABSENT) ||
           pair(database::FLAG_SET, database::FLAG_CLEAR) ||
           (flagZero && pair(database::FLAG_SET, database::FLAG_EQ)) ||
           (first.y == second.y && pair(database::ATTR_ANY, database::ATTR_NONE)) || place;
}

// A command is read only when an action reaches END_TURN; the end of the
// status table starts it over. So some entry reached on every pass must
// always get there: one for any words, with no condition that can fail, and
// with nothing before it that always leaves the scan another way; or two
// such entries of one condition each where one or the other passes ("at
// mouth" and then "not_at mouth"), with nothing run between them that can
// change what the first tests.
void checkTurnEnds(Context& c) {
    struct Guarded {
        Step condition;
        Effects since;  // what the entries after it can change when they run
    };
    std::vector<Guarded> guarded;
    bool any = false;
    for (const RuleView& r : c.rules) {
        if (!r.status) continue;
        any = true;
        const Effects effects = effectsOf(r);
        auto passOn = [&] {
            // The scan goes on past this entry, having run it or not.
            if (r.actions.end == End::LEAVES_SCAN) return;
            for (Guarded& g : guarded) g.since.add(effects);
        };
        if (r.verb != builder::anyWord || r.noun != builder::anyWord || r.conditions.end != End::LIST_END) {
            passOn();
            continue;
        }
        std::vector<Step> tests;
        for (const Step& s : r.conditions.steps) {
            if (!alwaysPasses(s)) tests.push_back(s);
        }
        if (r.actions.end == End::UNKNOWN) {
            if (tests.empty()) return;  // it stops play with an error instead
            passOn();
            continue;
        }
        if (r.actions.end == End::LIST_END) {
            passOn();
            continue;
        }
        const Step* refusal = nullptr;
        for (const Step& s : r.actions.steps) {
            if (!refusal && canRefuse(s)) refusal = &s;
        }
        const int last = r.actions.steps.back().code;
        const bool endsPlay = last == ActionCode::END_TURN || last == ActionCode::DIE || last == ActionCode::END_GAME;
        if (tests.size() == 1 && endsPlay && !refusal) {
            for (const Guarded& g : guarded) {
                if (eitherPasses(g.condition, tests[0]) && !touches(g.since, g.condition)) return;
            }
            guarded.push_back({tests[0], Effects{}});
        }
        if (!tests.empty()) {
            passOn();
            continue;
        }
        if (endsPlay && !refusal) return;
        const std::string why = refusal ? "its " + codeName(true, refusal->code) +
                                              " can refuse, which starts the table over without "
                                              "reading a command: play hangs while it refuses"
                                        : "it always ends the scan with " + codeName(true, last) +
                                              ", which starts the table over without reading a command: play hangs";
        if (roomFor(c))
            warn(c, placeOf(c, r), "turn-never-ends",
                 describeRule(c, r) +
                     " runs on every pass of the status table before any entry is sure "
                     "to end the turn, and " +
                     why);
        return;
    }
    if (!any) {
        if (roomFor(c))
            warn(c, c.start, "turn-never-ends",
                 "the status table is empty: nothing ends the turn, so no command is read and play hangs");
        return;
    }
    if (roomFor(c))
        warn(c, c.start, "turn-never-ends",
             "no entry of the status table is sure to end the turn (one for any words, with no condition "
             "that can fail, whose actions always reach end_turn): whenever no other entry ends it, the "
             "table starts over and play hangs");
}

// A response scan in which no entry passes ends with the interpreter's own
// "You can't " (and "go in that direction" for the words 0 to 8), a line a
// game cannot change. Only an entry for any words that always passes keeps
// every command from it.
void checkDefaultReply(Context& c) {
    const RuleView* last = nullptr;
    for (const RuleView& r : c.rules) {
        if (r.status) continue;
        last = &r;
        if (r.verb != builder::anyWord || r.noun != builder::anyWord || r.conditions.end != End::LIST_END) continue;
        if (std::all_of(r.conditions.steps.begin(), r.conditions.steps.end(), alwaysPasses)) return;
    }
    if (roomFor(c))
        warn(
            c, last ? placeOf(c, *last) : c.start, "no-default-reply",
            "no rule answers every command: one that no exit or rule takes gets the interpreter's bare \"You can't \" "
            "(\"You can't go in that direction\" for a direction); end the rules with one for any words, such as 'on *' "
            "with 'message \"You cannot do that.\"' and 'stop'");
}

// The score report says "out of 250" whatever the game gives; it is seen
// after show_score and at every death.
void checkScoreTotal(Context& c) {
    int total = 0;
    const RuleView* first = nullptr;
    bool reported = false;
    std::vector<diagnostics::Note> gains;  // each gain with the total so far, to count by
    for (const RuleView& r : c.rules) {
        for (const Step& s : r.actions.steps) {
            if (s.code == ActionCode::SHOW_SCORE || s.code == ActionCode::DIE) reported = true;
            if (s.code != ActionCode::GAIN || s.byNoun) continue;
            total += s.x;
            if (!first) first = &r;
            gains.push_back({placeOf(c, r), "gain " + std::to_string(s.x) + ": " + std::to_string(total) + " so far"});
        }
    }
    if (!first || !reported || total == 250) return;
    const std::string off =
        total < 250 ? std::to_string(250 - total) + " short of" : std::to_string(total - 250) + " over";
    if (roomFor(c))
        warn(c, placeOf(c, *first), "score-total",
             "the gain actions give " + std::to_string(total) + " points in all, " + off +
                 " the 250 of the interpreter's score report, which always says \"out of 250\": make them add up to "
                 "250 (each gain is noted below with the total so far), or report the score with a message of the "
                 "game's own instead of show_score",
             std::move(gains));
}

}  // namespace

void checkRules(Context& c) {
    checkShadowed(c, false);
    checkShadowed(c, true);
    checkTurnEnds(c);
    checkDefaultReply(c);
    checkScoreTotal(c);
}

}  // namespace check
