// Messages, objects and words: the ones nothing uses, and the numbers used
// that have no entry.
#include <array>

#include "check/context.h"

namespace check {

namespace {

using database::Operand;

// The messages the interpreter prints itself, and when.
struct OwnMessage {
    // Used unchecked as an index into a table of 256, so it must stay from 0 to 255.
    int number;
    // Completes the warning's "which the interpreter prints ...", so it has to read on from those
    // words.
    const char* when;
};
constexpr OwnMessage ownMessages[] = {
    {0, "at each end of turn in the dark"},
    {1, "after message 0 in the dark"},
    {2, "after message 0 in the dark"},
    {3, "after message 0 in the dark"},
    {14, "at the start of every game"},
    {21, "for a command whose first word it does not know"},
    {22, "for a command whose first word it does not know"},
};

// Marks the interpreter's own messages first, then those the rules use, and last reports the
// entries left unmarked. Without the first step a message such as 14 would be called unused
// whenever no rule names it.
void checkMessages(Context& c) {
    const std::size_t count = c.game.messages.size();
    std::array<bool, 256> used{};
    for (const OwnMessage& m : ownMessages) {
        used[static_cast<std::size_t>(m.number)] = true;
        // An entry's number is its index, so with 14 messages the last is 13 and message 14 is
        // reported.
        if (static_cast<std::size_t>(m.number) < count) continue;
        if (roomFor(c))
            warn(c, c.start, "missing-message",
                 "message " + std::to_string(m.number) + ", which the interpreter prints " + m.when + ", has no entry");
    }
    forEachUse(c, [&](const Use& u) {
        if (u.kind != Operand::MESSAGE) return;
        // Marked before `definite` is tested: a use that is not definite still keeps a message
        // from being called unused, but cannot make it missing.
        used[static_cast<std::size_t>(u.value)] = true;
        if (u.definite && static_cast<std::size_t>(u.value) >= count) {
            if (roomFor(c))
                warn(c, placeOf(c, u.rule), "missing-message",
                     describeRule(c, u.rule) + ": message " + std::to_string(u.value) + " has no entry");
        }
    });
    // An operand is one byte, so `used` has no place for messages past 255 and they are not
    // reported.
    for (std::size_t n = 0; n < count && n < used.size(); ++n) {
        // An empty text fills a gap between pinned numbers.
        if (used[n] || c.game.messages[n].empty()) continue;
        const int m = static_cast<int>(n);
        if (roomFor(c))
            warn(c, placeOf(c, c.symbols.messages, m), "unused-message", describeMessage(c, m) + " is never used");
    }
}

// Whether any rule works on the noun's object (NOUN_IS or NOUN_OBJECT).
bool readsNounObject(const Context& c) {
    for (const RuleView& r : c.rules) {
        for (const Walk* w : {&r.conditions, &r.actions}) {
            for (const Step& s : w->steps) {
                if (s.byNoun) return true;
            }
        }
    }
    return false;
}

// Whether a rule header names the word.
bool inHeader(const Context& c, int word) {
    for (const RuleView& r : c.rules) {
        if (r.verb == word || r.noun == word) return true;
    }
    return false;
}

// Unlike messages, only definite uses mark an object here; what a command's noun may choose is
// judged afterwards, by the object's word.
void checkObjects(Context& c) {
    const std::size_t count = c.game.objects.size();
    std::array<bool, 256> used{};
    forEachUse(c, [&](const Use& u) {
        if (u.kind != Operand::OBJECT || !u.definite) return;
        used[static_cast<std::size_t>(u.value)] = true;
        // Conditions and actions are numbered separately, so the code means a swap only in an
        // action.
        const bool swap = u.action && u.step.code == database::SWAP;
        if (swap && u.value + 1 < 256) used[static_cast<std::size_t>(u.value + 1)] = true;
        // With 10 objects, `swap 10` is reported here for object 10, while `swap 9` goes to the
        // branch below, for its partner 10.
        if (static_cast<std::size_t>(u.value) >= count) {
            if (roomFor(c))
                warn(c, placeOf(c, u.rule), "missing-object",
                     describeRule(c, u.rule) + ": " + (u.action ? "" : "condition ") + codeName(u.action, u.step.code) +
                         " " + std::to_string(u.value) + " names an object that has no entry");
        } else if (swap && static_cast<std::size_t>(u.value) + 1 >= count) {
            if (roomFor(c))
                warn(c, placeOf(c, u.rule), "missing-object",
                     describeRule(c, u.rule) + ": swap " + std::to_string(u.value) + " exchanges it with object " +
                         std::to_string(u.value + 1) + ", which has no entry");
        }
    });
    const bool nounObject = readsNounObject(c);
    // Object n has the word 128 + n, so object 5 has word 133; from object 128 on the word would
    // not fit in a byte.
    for (std::size_t n = 0; n < count && n < 128; ++n) {
        const int word = 128 + static_cast<int>(n);
        // A player can name the object only if its word is in the vocabulary, and that matters
        // only if some rule reads the noun's object or has the word in its header.
        const bool named = c.vocabulary.count(word) && (nounObject || inHeader(c, word));
        if (used[n] || named) continue;
        const int o = static_cast<int>(n);
        if (roomFor(c))
            warn(c, placeOf(c, c.symbols.objects, o), "unused-object",
                 describeObject(c, o) + " is never used: no rule names it or reads its noun");
    }
}

void checkWords(Context& c) {
    std::array<bool, 256> used{};
    for (const RuleView& r : c.rules) {
        used[static_cast<std::size_t>(r.verb)] = used[static_cast<std::size_t>(r.noun)] = true;
        // A rule with both words unknown gets a warning for each.
        for (const int w : {r.verb, r.noun}) {
            if (w == builder::anyWord || c.vocabulary.count(w)) continue;
            if (roomFor(c))
                warn(c, placeOf(c, r), "unknown-word",
                     describeRule(c, r) + " never matches: no word of the vocabulary has the number " +
                         std::to_string(w));
        }
    }
    // Exit words are only marked here; checkPlaces reports those the vocabulary lacks.
    for (const builder::Location& l : c.game.locations) {
        for (const builder::Exit& e : l.exits) used[static_cast<std::size_t>(lists::byteOf(e.word))] = true;
    }
    const bool nounObject = readsNounObject(c);
    for (const int w : c.vocabulary) {
        // Words from 128 up stand for objects, so one rule that reads the noun's object gives them
        // all a use.
        if (used[static_cast<std::size_t>(w)] || (w >= 128 && nounObject)) continue;
        if (roomFor(c))
            warn(c, placeOf(c, c.symbols.words, w), "unused-word",
                 describeWord(c, w) + " is never used: no rule or exit names it");
    }
}

}  // namespace

// Each check builds its own table of used numbers, so none relies on another having run before it.
void checkParts(Context& c) {
    checkMessages(c);
    checkObjects(c);
    checkWords(c);
}

}  // namespace check
