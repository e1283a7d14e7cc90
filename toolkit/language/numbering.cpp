// Numbering: every name of a tree collected (so that a name can be used
// before its declaration), checked for clashes, and numbered with the fixed
// meanings kept.
#include <map>
#include <set>

#include "language/resolver.h"

namespace language {

namespace {

std::string lineText(const Position& p) { return "line " + std::to_string(p.line); }

// Hands out the lowest free numbers from a list of candidates, in order.
class Numberer {
public:
    // Order matters, because next() tries the candidates from front to back. The flags rely on
    // this to hand out their preferred numbers first.
    explicit Numberer(std::vector<int> candidates) : candidates_(std::move(candidates)) {}
    // Numbers outside the candidate list may be taken too, with no effect on next(). Pins have to
    // be taken before the first call of next(), or a number could be handed out and then pinned as
    // well.
    void take(int n) { taken_.insert(n); }
    bool isTaken(int n) const { return taken_.count(n) > 0; }
    // Skips candidates that were taken in the meantime and marks the one it returns as taken. With
    // candidates 2, 5, 6 and 5 taken, three calls give 2, 6 and nullopt.
    std::optional<int> next() {
        while (next_ < candidates_.size() && taken_.count(candidates_[next_])) ++next_;
        if (next_ == candidates_.size()) return std::nullopt;
        taken_.insert(candidates_[next_]);
        return candidates_[next_++];
    }

private:
    std::vector<int> candidates_;
    std::set<int> taken_;
    // Index of the first candidate not yet handed out or skipped. It only moves forward, so a
    // number is not offered twice.
    std::size_t next_ = 0;
};

// Both ends are included: range(0, 7) gives eight numbers. If from is greater than to, the list is
// empty.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int n = from; n <= to; ++n) v.push_back(n);
    return v;
}

// These flags exist without being declared. collect() enters them first, and number() keeps their
// numbers away from all other flags.
constexpr FixedName fixedFlags[] = {{"dark", 0},           {"carried", 1}, {"countdown", 3},
                                    {"dark_countdown", 4}, {"light", 8},   {"capacity", 20}};

std::optional<int> fixedNumber(std::span<const FixedName> table, const std::string& name) {
    for (const FixedName& f : table) {
        if (f.name == name) return f.number;
    }
    return std::nullopt;
}

// Works in two stages: collect() fills the entity lists and name indexes, then number() gives each
// entity its number. Entities refer to each other by index into their list, so entries are
// appended but not removed or reordered. A problem is reported and the work goes on with a
// fallback number, so that one run can report several errors.
class Numbering {
public:
    explicit Numbering(Problems& problems) : problems_(problems) {}

    Numbered run(const Tree& tree) {
        n_.skippedNames = tree.skippedNames;
        collect(tree);
        number();
        // The result is moved out, so a Numbering object serves for a single run.
        return std::move(n_);
    }

private:
    Problems& problems_;
    Numbered n_;

    void error(const Position& p, const std::string& m) { problems_.error(p, m); }

    // ---- Collecting names ---------------------------------------------------

    Entity* declare(Names& names, const Declaration& d) {
        // Appends an entity for the declaration and returns it, or reports a duplicate name and
        // returns null, leaving the first declaration in force. The entity keeps pointers to the
        // declaration, which therefore has to stay in place as long as the entity is used.
        Entity e;
        e.name = d.name;
        e.where = d.name.empty() ? d.where : d.nameWhere;
        e.pin = d.pin;
        e.pinnedBy = &d;
        e.declaration = &d;
        // A nameless declaration still gets an entity, and so a number, but is not entered in the
        // index and cannot clash by name.
        if (!d.name.empty()) {
            if (Entity* known = names.find(d.name)) {
                error(d.nameWhere, names.kind + " '" + d.name + "' is already declared at " + lineText(known->where));
                return nullptr;
            }
            // The size before the push is the index the new entity will have.
            names.index[d.name] = names.entities.size();
        }
        names.entities.push_back(e);
        // The pointer holds only until the list next grows. The callers here just test it for null
        // and keep indexes instead.
        return &names.entities.back();
    }

    void collect(const Tree& tree) {
        // An entity is some hundreds of bytes: room for each kind's at once,
        // not the slack of vectors grown one at a time.
        std::map<DeclKind, std::size_t> declared;
        for (const Declaration& d : tree.declarations) ++declared[d.kind];
        n_.locations.entities.reserve(declared[DeclKind::LOCATION]);
        n_.objects.entities.reserve(declared[DeclKind::OBJECT]);
        n_.words.entities.reserve(declared[DeclKind::WORD]);
        n_.directions.entities.reserve(declared[DeclKind::DIRECTION]);
        n_.flags.entities.reserve(std::size(fixedFlags) + declared[DeclKind::FLAG]);
        n_.attributes.entities.reserve(declared[DeclKind::ATTRIBUTE]);
        // Counts the declared messages only; inline ones found in the rules are appended later and
        // may make the list grow.
        n_.messages.entities.reserve(declared[DeclKind::MESSAGE]);
        for (const FixedName& f : fixedFlags) {
            // The declaration stays unset, which is how flag() recognises a fixed flag that the
            // source has not declared yet. The number is set at once, so numberKind() passes over
            // the entity.
            Entity e;
            e.name = std::string(f.name);
            e.number = f.number;
            n_.flags.index[e.name] = n_.flags.entities.size();
            n_.flags.entities.push_back(e);
        }
        std::map<std::string, std::size_t> namedTexts;
        for (const Declaration& d : tree.declarations) {
            switch (d.kind) {
                case DeclKind::LOCATION:
                    declare(n_.locations, d);
                    break;
                case DeclKind::OBJECT:
                    object(d);
                    break;
                case DeclKind::WORD:
                case DeclKind::DIRECTION:
                    word(d);
                    break;
                case DeclKind::FLAG:
                    flag(d);
                    break;
                case DeclKind::ATTRIBUTE:
                    declare(n_.attributes, d);
                    break;
                case DeclKind::MESSAGE:
                    // Remembers a named message by its first text, so that an inline message with
                    // the same text can share its number. emplace keeps the earlier entry when two
                    // named messages have equal texts.
                    if (declare(n_.messages, d) && !d.texts.empty())
                        namedTexts.emplace(d.texts[0].bytes, n_.messages.entities.size() - 1);
                    break;
                case DeclKind::RULE:
                case DeclKind::IMAGE:
                    break;
            }
        }
        // Inline messages in source order, after the named ones in the list
        // but numbered in the order they appear (see number()).
        for (const Declaration& d : tree.declarations) {
            // A second pass is needed because a rule may stand before the named message whose text
            // it repeats; by now namedTexts is complete.
            if (d.kind != DeclKind::RULE) continue;
            for (const Step& s : d.rule->steps) {
                // Only an action MESSAGE with exactly one operand, made of a single literal text,
                // counts as an inline message. Other steps are passed over.
                if (s.condition || s.name != "MESSAGE" || s.operands.size() != 1 || s.operands[0].parts.size() != 1 ||
                    s.operands[0].parts[0].kind != Ref::TEXT) {
                    continue;
                }
                const std::string& text = s.operands[0].parts[0].text;
                // A named message with this text is preferred, then an earlier inline one, and
                // only a new text costs another message number. The step's address is the key, so
                // the tree must not be moved or copied while inlineOf is in use.
                if (const auto named = namedTexts.find(text); named != namedTexts.end()) {
                    n_.inlineOf[&s] = named->second;
                } else if (const auto known = n_.inlineMessages.find(text); known != n_.inlineMessages.end()) {
                    n_.inlineOf[&s] = known->second;
                } else {
                    Entity e;
                    e.where = s.operands[0].parts[0].where;
                    e.inlineText = text;
                    n_.messages.entities.push_back(e);
                    n_.inlineOf[&s] = n_.inlineMessages[text] = n_.messages.entities.size() - 1;
                }
            }
        }
    }

    void object(const Declaration& d) {
        // A duplicate object is dropped together with its nouns, since declare() returns null for
        // it.
        Entity* e = declare(n_.objects, d);
        if (!e || d.object->nouns.empty()) return;
        // The nouns make a word named after the object; a nameless object has
        // already been reported.
        if (d.name.empty()) return;
        // declare() has just appended the object, so it is the last one.
        const std::size_t index = n_.objects.entities.size() - 1;
        // Words, directions and object nouns share one set of names, separate from that of the
        // objects. On a clash the object itself stays declared, but its nouns are left out of the
        // vocabulary.
        if (const auto known = n_.wordNames.find(d.name); known != n_.wordNames.end()) {
            const Names& names = known->second.kind == WordKind::DIRECTION ? n_.directions
                                 : known->second.kind == WordKind::WORD    ? n_.words
                                                                           : n_.objects;
            error(d.nameWhere, "the nouns of object '" + d.name + "' make a word of that name, but " + names.kind +
                                   " '" + d.name + "' is already declared at " +
                                   lineText(names.entities[known->second.entity].where));
            return;
        }
        // For a noun the index points into the objects, not the words; the kind tells which list
        // to use. numberWords() later derives the word number from that object.
        n_.wordNames[d.name] = {WordKind::NOUN, index};
        for (const TextItem& t : d.object->nouns) n_.vocabulary.push_back({WordKind::NOUN, index, t.bytes, t.where});
    }

    // Declares a word or direction, or adds synonyms to an existing one of the same kind. The same
    // name under another kind is an error, and its texts are then dropped.
    void word(const Declaration& d) {
        const WordKind kind = d.kind == DeclKind::DIRECTION ? WordKind::DIRECTION : WordKind::WORD;
        Names& names = kind == WordKind::DIRECTION ? n_.directions : n_.words;
        std::size_t index = 0;
        if (const auto known = n_.wordNames.find(d.name); known != n_.wordNames.end()) {
            if (known->second.kind != kind) {
                const std::string was = known->second.kind == WordKind::DIRECTION ? "a direction"
                                        : known->second.kind == WordKind::WORD    ? "a word"
                                                                                  : "the noun of an object";
                error(d.nameWhere, "'" + d.name + "' is already declared as " + was);
                return;
            }
            // Declared again: more synonyms, and at most one pin.
            index = known->second.entity;
            Entity& e = names.entities[index];
            // Repeating the same pin is accepted. A different one is reported and the first stays,
            // while a pin on a later declaration is adopted if there was none before.
            if (d.pin && e.pin && *d.pin != *e.pin) {
                error(d.pinWhere, names.kind + " '" + d.name + "' is already pinned to " + std::to_string(*e.pin));
            } else if (d.pin) {
                e.pin = d.pin;
                e.pinnedBy = &d;
            }
        } else {
            // This cannot fail as a duplicate: every name in these two lists was entered in
            // wordNames as well, and the lookup above found none. The new entity is therefore the
            // last one.
            declare(names, d);
            index = names.entities.size() - 1;
            n_.wordNames[d.name] = {kind, index};
        }
        for (const TextItem& t : d.texts) n_.vocabulary.push_back({kind, index, t.bytes, t.where});
    }

    void flag(const Declaration& d) {
        // The first declaration of a fixed flag is attached to the existing entity, and its number
        // stays even if the pin disagrees. A second one finds the declaration set, falls through
        // to declare() and is reported as a duplicate.
        if (Entity* fixed = n_.flags.find(d.name); fixed && !fixed->declaration) {
            if (d.pin && *d.pin != fixed->number) {
                error(d.pinWhere, "flag '" + d.name + "' is always number " + std::to_string(fixed->number));
            }
            fixed->declaration = &d;
            fixed->where = d.nameWhere;
            return;
        }
        declare(n_.flags, d);
    }

    // ---- Numbering ----------------------------------------------------------

    // Takes the pins of a kind (checking range and clashes), then gives the
    // others the lowest free candidates in declaration order. `clash` names
    // who holds a number already (empty when free).
    void numberKind(Names& names, Numberer& numberer, int low, int high, const std::string& tooMany,
                    std::map<int, std::string>& holders) {
        // All pins are settled before any free number is given out, so a late pin still gets its
        // number. For locations A, B, C, D with A pinned to 0 and C to 2, B becomes 1 and D
        // becomes 3.
        for (Entity& e : names.entities) {
            // Entities that already have a number are fixed flags, or words and directions whose
            // pins numberWords() has handled.
            if (!e.pin || e.number >= 0) continue;
            if (*e.pin < low || *e.pin > high) {
                error(e.pinnedBy->pinWhere, names.kind + " number " + numberAsWritten(e.pinnedBy->pinText) +
                                                " is out of range " + std::to_string(low) + " to " +
                                                std::to_string(high));
                // A placeholder within the range, so that later steps find a valid number. It is
                // not marked as taken, and another entity can still receive it.
                e.number = low;
                continue;
            }
            // The narrowing cast comes after the range check, so the value is known to fit.
            const int n = static_cast<int>(*e.pin);
            // On a clash both entities keep the number after the error, and the newer one is named
            // as holder if a third claims it.
            if (const auto holder = holders.find(n); holder != holders.end()) {
                error(e.pinnedBy->pinWhere,
                      names.kind + " number " + std::to_string(n) + " is already taken by " + holder->second);
            }
            holders[n] = e.name.empty() ? "another " + names.kind : "'" + e.name + "'";
            numberer.take(n);
            e.number = n;
        }
        bool reported = false;
        for (Entity& e : names.entities) {
            if (e.number >= 0) continue;
            const std::optional<int> n = numberer.next();
            if (!n) {
                // Reported once for each kind, at the first entity that finds no number; the rest
                // silently get the lowest one.
                if (!reported) error(e.where, tooMany);
                reported = true;
                e.number = low;
                continue;
            }
            e.number = *n;
            holders[*n] = e.name.empty() ? "another " + names.kind : "'" + e.name + "'";
        }
    }

    void number() {
        // Maps each used number to a description of its owner for the error text. It is cleared
        // between kinds because each kind counts separately.
        std::map<int, std::string> holders;
        Numberer locations(range(0, 251));
        numberKind(n_.locations, locations, 0, 251, "too many locations: at most 252 (0 to 251)", holders);

        holders.clear();
        // Objects have to be numbered before numberWords() runs, since the noun numbers are built
        // from theirs.
        Numberer objects(range(0, 64));
        numberKind(n_.objects, objects, 0, 64, "too many objects: a game holds at most 65", holders);

        holders.clear();
        Numberer attributes(range(0, 7));
        numberKind(n_.attributes, attributes, 0, 7, "too many attributes: the attribute byte has 8 bits", holders);

        // Flags: the fixed ones hold their numbers; the saved ones go first.
        holders.clear();
        // Leaves out the six fixed numbers. Below 21 that leaves 4 + 11 = 15 free ones, so without
        // pins the sixteenth ordinary flag is the first to get 21 and the warning below.
        std::vector<int> flagOrder = {2, 5, 6, 7};
        for (int n = 9; n <= 19; ++n) flagOrder.push_back(n);
        for (int n = 21; n <= 255; ++n) flagOrder.push_back(n);
        Numberer flags(flagOrder);
        // numberKind() skips the fixed flags because they are numbered already, so their numbers
        // are entered as held here. Otherwise a flag pinned to 20 would not be reported as
        // clashing with 'capacity'.
        for (const FixedName& f : fixedFlags) {
            flags.take(f.number);
            const std::string name(f.name);
            holders[f.number] = "'" + name + "'";
        }
        numberKind(n_.flags, flags, 0, 255, "too many flags: at most 256", holders);
        for (const Entity& e : n_.flags.entities) {
            if (e.declaration && e.number >= 21) {
                problems_.warning(e.where, "flag-not-saved",
                                  "flag '" + e.name + "' is number " + std::to_string(e.number) +
                                      ": a saved game and \"another go\" keep only flags 0 to 20");
            }
        }

        // Messages: the interpreter's own by name, the others from 4 up.
        holders.clear();
        std::vector<int> messageOrder;
        for (int n = 4; n <= 255; ++n) {
            if (n != 14 && n != 21 && n != 22) messageOrder.push_back(n);
        }
        Numberer messages(messageOrder);
        // A message with a fixed name is turned into a pinned one, so numberKind() can treat it
        // like any other pin and detect clashes. A pin that disagrees is reported and then
        // overwritten.
        for (Entity& e : n_.messages.entities) {
            const std::optional<int> fixed = fixedNumber(fixedMessages, e.name);
            if (!fixed) continue;
            if (e.pin && *e.pin != *fixed) {
                error(e.pinnedBy->pinWhere, "message '" + e.name + "' is always number " + std::to_string(*fixed));
            }
            e.pin = *fixed;
        }
        numberKind(n_.messages, messages, 0, 255, "too many messages: at most 256", holders);

        numberWords();
    }

    // Directions, words and object nouns share one number space, so a single holders map serves
    // all three. Nouns come first, then pins of both kinds, and the free numbers last.
    void numberWords() {
        std::map<int, std::string> holders;
        // Object nouns are fixed by their objects.
        for (const auto& [name, info] : n_.wordNames) {
            if (info.kind != WordKind::NOUN) continue;
            // Object 12 gives its nouns number 140, and the highest object, 64, gives 192. A word
            // pinned to 140 would then be reported as a clash.
            const int n = 128 + n_.objects.entities[info.entity].number;
            holders[n] = "the nouns of object '" + name + "'";
        }
        Numberer directions(range(0, 8));
        Numberer words(range(9, 127));
        for (const auto& [n, who] : holders) {
            directions.take(n);
            words.take(n);
        }
        // Pins of either kind reserve their number in both.
        for (Names* names : {&n_.directions, &n_.words}) {
            for (Entity& e : names->entities) {
                if (!e.pin) continue;
                if (*e.pin < 0 || *e.pin > 254) {
                    error(e.pinnedBy->pinWhere,
                          "word number " + numberAsWritten(e.pinnedBy->pinText) + " is out of range 0 to 254");
                    // Any number from 0 up keeps numberKind() from checking this pin again and
                    // reporting it twice.
                    e.number = 0;
                    continue;
                }
                const int n = static_cast<int>(*e.pin);
                if (const auto holder = holders.find(n); holder != holders.end()) {
                    error(e.pinnedBy->pinWhere,
                          "word number " + std::to_string(n) + " is already taken by " + holder->second);
                }
                holders[n] = "'" + e.name + "'";
                directions.take(n);
                words.take(n);
                e.number = n;
            }
        }
        // The pins are settled, so these calls only fill in the unpinned entities; the narrower
        // limits do not apply to pins.
        numberKind(n_.directions, directions, 0, 8, "too many directions: at most 9 (words 0 to 8)", holders);
        numberKind(n_.words, words, 9, 127, "too many words: words are numbered 9 to 127", holders);
    }
};

}  // namespace

// The result holds pointers to declarations and steps of the tree, so the tree has to outlive it.
Numbered number(const Tree& tree, Problems& problems) { return Numbering(problems).run(tree); }

}  // namespace language
