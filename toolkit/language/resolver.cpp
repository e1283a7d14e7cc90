// The resolver. Names are collected first (so a name can be used before its
// declaration), numbered with the fixed meanings kept, and then every exit,
// place, mask and rule is turned into bytes.
#include "language/resolver.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "database/database.h"

namespace language {

namespace {

using Kind = database::Operand;

// "Did you mean": the author's names are case-sensitive, so a name that
// differs only in case is the likeliest meaning.
std::string suggest(const std::string& name, const std::vector<std::string>& known) {
    // The whole list is searched for a difference of case before spelling distance is considered,
    // so 'Lamp' leads to 'lamp' even when another name is also close.
    for (const std::string& k : known) {
        if (k.size() == name.size() && lower(k) == lower(name)) return " (did you mean '" + k + "'?)";
    }
    return diagnostics::suggestion(name, known);
}

std::string lineText(const Position& p) { return "line " + std::to_string(p.line); }

// A named thing of one kind, with its number once assigned.
struct Entity {
    std::string name;
    Position where;
    // Held as a long, so that a pin far outside the permitted range reaches the range check
    // unchanged.
    std::optional<long> pin;
    Position pinWhere;
    // -1 means not numbered yet. numberKind leaves alone any entity whose number is 0 or more.
    int number = -1;
    // Points into the tree, which must outlive the entity. It is null for an inline message and
    // for a fixed flag that the source does not declare.
    const Declaration* declaration = nullptr;
    std::string inlineText;  // an unnamed message written in a rule
};

// The names of one kind, in declaration order.
struct Names {
    std::string kind;  // "location", ...
    // Other tables refer to an entity by its position here, not by pointer, because growth of the
    // vector may move the entities.
    std::vector<Entity> entities;
    // Holds named entities only; an entity without a name is reached by its position in entities.
    std::map<std::string, std::size_t> index;

    // The pointer is valid until the next entity is added to this list.
    Entity* find(const std::string& name) {
        const auto it = index.find(name);
        return it == index.end() ? nullptr : &entities[it->second];
    }
    std::vector<std::string> known() const {
        std::vector<std::string> names;
        for (const Entity& e : entities) {
            // Nameless entities are left out, or a suggestion could offer an empty name.
            if (!e.name.empty()) names.push_back(e.name);
        }
        return names;
    }
};

// Hands out the lowest free numbers from a list of candidates, in order.
class Numberer {
public:
    // The order of the candidates is the order of preference, so a caller decides which numbers
    // are used up first.
    explicit Numberer(std::vector<int> candidates) : candidates_(std::move(candidates)) {}
    void take(int n) { taken_.insert(n); }
    bool isTaken(int n) const { return taken_.count(n) > 0; }
    // The cursor only moves forward and skips what is taken: with candidates 2, 5, 6 and 5 taken,
    // the calls give 2, then 6, then nothing. Pins must therefore be taken before the first call,
    // as a number already handed out is not withdrawn.
    std::optional<int> next() {
        while (next_ < candidates_.size() && taken_.count(candidates_[next_])) ++next_;
        if (next_ == candidates_.size()) return std::nullopt;
        taken_.insert(candidates_[next_]);
        return candidates_[next_++];
    }

private:
    std::vector<int> candidates_;
    std::set<int> taken_;
    std::size_t next_ = 0;
};

// Both ends are included: range(0, 7) holds eight numbers. With from above to the result is empty.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int n = from; n <= to; ++n) v.push_back(n);
    return v;
}

struct FixedName {
    std::string_view name;
    int number;
};

// collect puts these into flags_ before any declaration is read, so a rule can use them
// undeclared. number() keeps their numbers away from other flags.
constexpr FixedName fixedFlags[] = {{"dark", 0},           {"carried", 1}, {"countdown", 3},
                                    {"dark_countdown", 4}, {"light", 8},   {"capacity", 20}};
// Unlike the fixed flags, these are not created in advance. The source has to supply them:
// number() pins a message with one of these names, and assemble reports each number that no
// message holds.
constexpr FixedName fixedMessages[] = {{"in_the_dark", 0}, {"dark_1", 1},    {"dark_2", 2},   {"dark_3", 3},
                                       {"opening", 14},    {"unknown_1", 21}, {"unknown_2", 22}};

// The comparison is exact, case included. An inline message has an empty name and so matches no
// entry.
std::optional<int> fixedNumber(std::span<const FixedName> table, const std::string& name) {
    for (const FixedName& f : table) {
        if (f.name == name) return f.number;
    }
    return std::nullopt;
}

// Operand kinds without a case here, such as BYTE and VALUE, are described as "number".
std::string kindName(Kind kind) {
    switch (kind) {
    case Kind::LOCATION: return "location";
    case Kind::OBJECT: return "object";
    case Kind::FLAG: return "flag";
    case Kind::MESSAGE: return "message";
    case Kind::MASK: return "mask";
    case Kind::CONDITION: return "condition";
    case Kind::ACTION: return "action";
    default: return "number";
    }
}

std::string article(const std::string& word) {
    return (std::string("aeiou").find(word[0]) != std::string::npos ? "an " : "a ") + word;
}

std::string shown(const Ref& r) {
    switch (r.kind) {
    case Ref::TEXT: return "a text";
    case Ref::STAR: return "'*'";
    case Ref::NUMBER: return "the number " + r.text;
    case Ref::NAME: break;
    }
    return "'" + r.text + "'";
}

enum class WordKind { DIRECTION, WORD, NOUN };

// An entity index with the list it belongs to: directions_, words_ or, for a noun, objects_.
// Reading the index against another list would give an unrelated entity.
struct WordInfo {
    WordKind kind;
    std::size_t entity;
};

// A vocabulary entry as written: the word's entity and its text.
struct VocabularyText {
    WordKind kind;
    std::size_t entity;
    std::string text;
    Position where;
};

// Serves for a single run: the tables fill up as it goes and the finished game and symbols are
// moved out at the end.
class Resolver {
public:
    explicit Resolver(Problems& problems) : problems_(problems) {
        locations_.kind = "location";
        objects_.kind = "object";
        flags_.kind = "flag";
        messages_.kind = "message";
        attributes_.kind = "attribute";
        directions_.kind = "direction";
        words_.kind = "word";
        nouns_.kind = "word";
    }

    // The order of the phases matters: collect must see every name before number() assigns
    // numbers, and rules and exits need those numbers. Errors do not stop the run, so a result
    // comes back even when problems were reported, and the caller has to consult them.
    Resolved run(const Tree& tree) {
        Resolved out;
        // An image source skips all the later phases; its bytes become the result as they are.
        if (rawImage(tree, out)) return out;
        collect(tree);
        number();
        for (const Declaration& d : tree.declarations) {
            // Ends the compilation of rules once a declaration lies past the limit kept by
            // problems_; the assembly still follows.
            if (problems_.pastLimit(d.where.line)) break;
            if (d.kind == DeclKind::RULE) rule(d);
        }
        assemble(tree);
        out.game = std::move(game_);
        out.symbols = std::move(symbols_);
        return out;
    }

private:
    Problems& problems_;
    Names locations_, objects_, flags_, messages_, attributes_, directions_, words_, nouns_;
    std::map<std::string, WordInfo> wordNames_;  // every word name: direction, word or object noun
    std::vector<VocabularyText> vocabulary_;
    std::map<std::string, std::size_t> inlineMessages_;  // text -> entity in messages_
    std::map<const Step*, std::size_t> inlineOf_;        // a message action's inline text -> entity
    builder::Game game_;
    builder::Symbols symbols_;

    void error(const Position& p, const std::string& m) { problems_.error(p, m); }

    // ---- An image source ----------------------------------------------------

    bool rawImage(const Tree& tree, Resolved& out) {
        const auto image = std::find_if(tree.declarations.begin(), tree.declarations.end(),
                                        [](const Declaration& d) { return d.kind == DeclKind::IMAGE; });
        if (image == tree.declarations.end()) return false;
        // Only the first declaration beside the image is reported, since the loop stops there. The
        // image's bytes are taken all the same.
        for (const Declaration& d : tree.declarations) {
            if (&d == &*image) continue;
            error(d.where, d.kind == DeclKind::IMAGE ? "a source holds at most one image"
                                                     : "a source with an image holds nothing else");
            break;
        }
        out.rawImage = image->bytes;
        return true;
    }

    // ---- Collecting names ---------------------------------------------------

    Entity* declare(Names& names, const Declaration& d) {
        // Adds a declaration to its list. A second declaration of a name is reported and refused
        // with null, and the first one stays in force. Nameless declarations skip that check, so
        // several can coexist.
        Entity e;
        e.name = d.name;
        // A declaration without a name has no name position, so its errors point at the
        // declaration itself.
        e.where = d.name.empty() ? d.where : d.nameWhere;
        e.pin = d.pin;
        e.pinWhere = d.pinWhere;
        e.declaration = &d;
        if (!d.name.empty()) {
            if (Entity* known = names.find(d.name)) {
                error(d.nameWhere, names.kind + " '" + d.name + "' is already declared at " + lineText(known->where));
                return nullptr;
            }
            // The size before the push is the position the new entity will get, so this line has
            // to precede the push_back.
            names.index[d.name] = names.entities.size();
        }
        names.entities.push_back(e);
        return &names.entities.back();
    }

    // Works in two passes. The first gathers the declared names and message texts; the second
    // gives inline texts their messages. With one pass, a rule placed before a message with the
    // same text would get a duplicate of it.
    void collect(const Tree& tree) {
        // These entities already have a number but no declaration. flag() recognises them by that
        // and lets the source declare each of them once.
        for (const FixedName& f : fixedFlags) {
            Entity e;
            e.name = std::string(f.name);
            e.number = f.number;
            flags_.index[e.name] = flags_.entities.size();
            flags_.entities.push_back(e);
        }
        std::map<std::string, std::size_t> namedTexts;
        for (const Declaration& d : tree.declarations) {
            switch (d.kind) {
            case DeclKind::LOCATION: declare(locations_, d); break;
            case DeclKind::OBJECT: object(d); break;
            case DeclKind::WORD:
            case DeclKind::DIRECTION: word(d); break;
            case DeclKind::FLAG: flag(d); break;
            case DeclKind::ATTRIBUTE: declare(attributes_, d); break;
            case DeclKind::MESSAGE:
                // The text is recorded only if the message was accepted. emplace keeps the first
                // entry, so when two messages have the same text, an inline use of it goes to the
                // earlier one.
                if (declare(messages_, d) && !d.texts.empty()) namedTexts.emplace(d.texts[0].bytes, messages_.entities.size() - 1);
                break;
            case DeclKind::RULE:
            case DeclKind::IMAGE: break;
            }
        }
        // Inline messages in source order, after the named ones in the list
        // but numbered in the order they appear (see number()).
        for (const Declaration& d : tree.declarations) {
            if (d.kind != DeclKind::RULE) continue;
            for (const Step& s : d.steps) {
                // Only a MESSAGE action whose single operand is a single text gets an inline
                // message. A text in any other step has no entry in inlineOf_, and textMessage
                // reports it if it stands for a message.
                if (s.condition || s.name != "MESSAGE" || s.operands.size() != 1 || s.operands[0].parts.size() != 1 ||
                    s.operands[0].parts[0].kind != Ref::TEXT) {
                    continue;
                }
                const std::string& text = s.operands[0].parts[0].text;
                // A text is reused where possible, from a declared message first and then from an
                // earlier inline one. Two rules that print "OK." thus share one message and use up
                // one number.
                if (const auto named = namedTexts.find(text); named != namedTexts.end()) {
                    inlineOf_[&s] = named->second;
                } else if (const auto known = inlineMessages_.find(text); known != inlineMessages_.end()) {
                    inlineOf_[&s] = known->second;
                } else {
                    Entity e;
                    e.where = s.operands[0].parts[0].where;
                    e.inlineText = text;
                    messages_.entities.push_back(e);
                    // Both maps receive the position of the new entity: one finds it again by
                    // text, the other by step.
                    inlineOf_[&s] = inlineMessages_[text] = messages_.entities.size() - 1;
                }
            }
        }
    }

    // An object with nouns also enters wordNames_, with an index into objects_. An object refused
    // as a duplicate loses its nouns too, and one without nouns makes no word.
    void object(const Declaration& d) {
        Entity* e = declare(objects_, d);
        if (!e || d.nouns.empty()) return;
        // The nouns make a word named after the object; a nameless object has
        // already been reported.
        if (d.name.empty()) return;
        const std::size_t index = objects_.entities.size() - 1;
        // Words, directions and object nouns share one set of names. On a clash the nouns are
        // dropped, but the object itself stays declared.
        if (const auto known = wordNames_.find(d.name); known != wordNames_.end()) {
            const Names& names = known->second.kind == WordKind::DIRECTION ? directions_
                                 : known->second.kind == WordKind::WORD    ? words_
                                                                           : objects_;
            error(d.nameWhere, "the nouns of object '" + d.name + "' make a word of that name, but " + names.kind +
                                   " '" + d.name + "' is already declared at " +
                                   lineText(names.entities[known->second.entity].where));
            return;
        }
        wordNames_[d.name] = {WordKind::NOUN, index};
        for (const TextItem& t : d.nouns) vocabulary_.push_back({WordKind::NOUN, index, t.bytes, t.where});
    }

    // A word or direction may be declared several times; its texts then gather on the first entity
    // as synonyms. The same name used as another sort of word is an error, and the texts of that
    // declaration are dropped.
    void word(const Declaration& d) {
        const WordKind kind = d.kind == DeclKind::DIRECTION ? WordKind::DIRECTION : WordKind::WORD;
        Names& names = kind == WordKind::DIRECTION ? directions_ : words_;
        std::size_t index = 0;
        if (const auto known = wordNames_.find(d.name); known != wordNames_.end()) {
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
            // Repeating the same pin is accepted: 12 and 12 pass, while 12 and then 13 is reported
            // and 12 stays. A pin given only in a later declaration still counts.
            if (d.pin && e.pin && *d.pin != *e.pin) {
                error(d.pinWhere, names.kind + " '" + d.name + "' is already pinned to " + std::to_string(*e.pin));
            } else if (d.pin) {
                e.pin = d.pin;
                e.pinWhere = d.pinWhere;
            }
        } else {
            // No duplicate can turn up in declare here, since each name in directions_ and words_
            // was also entered in wordNames_, where it was not found.
            declare(names, d);
            index = names.entities.size() - 1;
            wordNames_[d.name] = {kind, index};
        }
        for (const TextItem& t : d.texts) vocabulary_.push_back({kind, index, t.bytes, t.where});
    }

    void flag(const Declaration& d) {
        // The first declaration of a fixed flag attaches to the entity made in advance. A second
        // one finds a declaration already there, goes on to declare and is reported as a
        // duplicate.
        if (Entity* fixed = flags_.find(d.name); fixed && !fixed->declaration) {
            // The wrong pin is reported but not stored, so the flag keeps its fixed number.
            if (d.pin && *d.pin != fixed->number) {
                error(d.pinWhere, "flag '" + d.name + "' is always number " + std::to_string(fixed->number));
            }
            fixed->declaration = &d;
            fixed->where = d.nameWhere;
            return;
        }
        declare(flags_, d);
    }

    // ---- Numbering ----------------------------------------------------------

    // Takes the pins of a kind (checking range and clashes), then gives the
    // others the lowest free candidates in declaration order. `clash` names
    // who holds a number already (empty when free).
    void numberKind(Names& names, Numberer& numberer, int low, int high, const std::string& tooMany,
                    std::map<int, std::string>& holders) {
        // Pins are settled in a first pass over the whole list, so they win wherever they stand in
        // the source. With a, b pinned to 0, and c, the numbers are b = 0, a = 1 and c = 2.
        for (Entity& e : names.entities) {
            if (!e.pin || e.number >= 0) continue;
            if (*e.pin < low || *e.pin > high) {
                error(e.pinWhere, names.kind + " number " + std::to_string(*e.pin) + " is out of range " +
                                      std::to_string(low) + " to " + std::to_string(high));
                // After the error the entity still gets a valid number, because assemble uses the
                // numbers as indexes. The number is not marked as taken.
                e.number = low;
                continue;
            }
            const int n = static_cast<int>(*e.pin);
            // A clash is reported and both entities keep the number; from here on the later one is
            // named as its holder.
            if (const auto holder = holders.find(n); holder != holders.end()) {
                error(e.pinWhere, names.kind + " number " + std::to_string(n) + " is already taken by " + holder->second);
            }
            holders[n] = e.name.empty() ? "another " + names.kind : "'" + e.name + "'";
            numberer.take(n);
            e.number = n;
        }
        // Running out of numbers is reported once for the kind, at the first entity left over,
        // however many follow.
        bool reported = false;
        for (Entity& e : names.entities) {
            if (e.number >= 0) continue;
            const std::optional<int> n = numberer.next();
            if (!n) {
                if (!reported) error(e.where, tooMany);
                reported = true;
                e.number = low;
                continue;
            }
            e.number = *n;
            holders[*n] = e.name.empty() ? "another " + names.kind : "'" + e.name + "'";
        }
    }

    // Each kind has numbers of its own, so holders is cleared before the next one. Words come last
    // because a noun's number is derived from its object's.
    void number() {
        std::map<int, std::string> holders;
        Numberer locations(range(0, 251));
        numberKind(locations_, locations, 0, 251, "too many locations: at most 252 (0 to 251)", holders);

        holders.clear();
        Numberer objects(range(0, 64));
        numberKind(objects_, objects, 0, 64, "too many objects: a game holds at most 65", holders);

        holders.clear();
        // An attribute's number is its bit position in the mask, so 7 is the highest: 1 << 7 is
        // 128.
        Numberer attributes(range(0, 7));
        numberKind(attributes_, attributes, 0, 7, "too many attributes: the attribute byte has 8 bits", holders);

        // Flags: the fixed ones hold their numbers; the saved ones go first.
        holders.clear();
        // Fifteen numbers come before 21: these four and 9 to 19. Without pins, the sixteenth flag
        // the author adds gets 21 and draws the warning below.
        std::vector<int> flagOrder = {2, 5, 6, 7};
        for (int n = 9; n <= 19; ++n) flagOrder.push_back(n);
        for (int n = 21; n <= 255; ++n) flagOrder.push_back(n);
        Numberer flags(flagOrder);
        // Entering the fixed flags as holders lets a foreign pin be explained: pinning another
        // flag to 8 is reported as already taken by 'light'.
        for (const FixedName& f : fixedFlags) {
            flags.take(f.number);
            holders[f.number] = "'" + std::string(f.name) + "'";
        }
        numberKind(flags_, flags, 0, 255, "too many flags: at most 256", holders);
        for (const Entity& e : flags_.entities) {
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
            // The numbers of the fixed messages, 0 to 3 among them, are not handed out
            // automatically. A message can still get one of them through a pin.
            if (n != 14 && n != 21 && n != 22) messageOrder.push_back(n);
        }
        Numberer messages(messageOrder);
        for (Entity& e : messages_.entities) {
            const std::optional<int> fixed = fixedNumber(fixedMessages, e.name);
            if (!fixed) continue;
            if (e.pin && *e.pin != *fixed) {
                error(e.pinWhere, "message '" + e.name + "' is always number " + std::to_string(*fixed));
            }
            // The fixed number is treated as a pin from here on and replaces a wrong one after its
            // error, so numberKind handles clashes with it like any other.
            e.pin = *fixed;
        }
        numberKind(messages_, messages, 0, 255, "too many messages: at most 256", holders);

        numberWords();
    }

    // Directions and words draw on different ranges but share one number space with the object
    // nouns. holders therefore lives through the whole method and is not cleared between the two
    // kinds.
    void numberWords() {
        std::map<int, std::string> holders;
        // Object nouns are fixed by their objects.
        for (const auto& [name, info] : wordNames_) {
            if (info.kind != WordKind::NOUN) continue;
            // Object 0 is word 128 and object 64 is word 192, above the ranges from which
            // directions and words are numbered automatically.
            const int n = 128 + objects_.entities[info.entity].number;
            holders[n] = "the nouns of object '" + name + "'";
        }
        Numberer directions(range(0, 8));
        Numberer words(range(9, 127));
        for (const auto& [n, who] : holders) {
            directions.take(n);
            words.take(n);
        }
        // Pins of either kind reserve their number in both.
        for (Names* names : {&directions_, &words_}) {
            for (Entity& e : names->entities) {
                if (!e.pin) continue;
                // Pins may use 0 to 254, wider than the automatic ranges, so they are settled here
                // and not in numberKind, which would refuse a word pinned to 200. 255 is left out
                // because it is an end marker.
                if (*e.pin < 0 || *e.pin > 254) {
                    error(e.pinWhere, "word number " + std::to_string(*e.pin) + " is out of range 0 to 254");
                    e.number = 0;
                    continue;
                }
                const int n = static_cast<int>(*e.pin);
                if (const auto holder = holders.find(n); holder != holders.end()) {
                    error(e.pinWhere, "word number " + std::to_string(n) + " is already taken by " + holder->second);
                }
                holders[n] = "'" + e.name + "'";
                // Taken from both ranges: a direction pinned to 12 keeps 12 from being given to a
                // word.
                directions.take(n);
                words.take(n);
                e.number = n;
            }
        }
        // The pinned entities already have a number by now and are passed over, so these calls
        // only number the rest.
        numberKind(directions_, directions, 0, 8, "too many directions: at most 9 (words 0 to 8)", holders);
        numberKind(words_, words, 9, 127, "too many words: words are numbered 9 to 127", holders);
    }

    // ---- References ---------------------------------------------------------

    std::optional<int> numberRef(const Ref& r) {
        if (r.number > 255) {
            error(r.where, "number " + r.text + " is out of range 0 to 255");
            return std::nullopt;
        }
        return static_cast<int>(r.number);
    }

    // Returns the entity's number, so number() must have run. A written number is taken after the
    // byte check, without asking whether an entity has it.
    std::optional<int> named(Names& names, const Ref& r) {
        if (r.kind == Ref::NUMBER) return numberRef(r);
        if (r.kind != Ref::NAME) {
            error(r.where, "expected " + article(names.kind) + ", found " + shown(r));
            return std::nullopt;
        }
        if (Entity* e = names.find(r.text)) return e->number;
        error(r.where, "unknown " + names.kind + " '" + r.text + "'" + suggest(r.text, names.known()));
        return std::nullopt;
    }

    // A word of a rule or an exit: a word name, a number or '*'.
    std::optional<int> wordRef(const Ref& r, bool starAllowed) {
        if (r.kind == Ref::STAR) {
            if (starAllowed) return builder::anyWord;
            error(r.where, "an exit needs a word, not '*'");
            return std::nullopt;
        }
        if (r.kind == Ref::NUMBER) return numberRef(r);
        if (r.kind != Ref::NAME) {
            error(r.where, "expected a word, found " + shown(r));
            return std::nullopt;
        }
        // One lookup covers directions, words and object nouns, as wordNames_ holds all three.
        const auto known = wordNames_.find(r.text);
        if (known == wordNames_.end()) {
            std::vector<std::string> names;
            for (const auto& [name, info] : wordNames_) names.push_back(name);
            error(r.where, "unknown word '" + r.text + "'" + suggest(r.text, names));
            return std::nullopt;
        }
        return wordNumber(known->second);
    }

    // The noun case leaves the switch and is computed from the object: object 3 gives 131.
    int wordNumber(const WordInfo& w) {
        switch (w.kind) {
        case WordKind::DIRECTION: return directions_.entities[w.entity].number;
        case WordKind::WORD: return words_.entities[w.entity].number;
        case WordKind::NOUN: break;
        }
        return 128 + objects_.entities[w.entity].number;
    }

    // Combines the parts bit by bit: attributes 1 and 2 give 2 | 4 = 6. After a bad part the loop
    // continues to check the others, and the result is then empty.
    std::optional<int> mask(const Operand& op) {
        int value = 0;
        bool ok = true;
        for (const Ref& r : op.parts) {
            if (r.kind == Ref::NAME) {
                Entity* e = attributes_.find(r.text);
                if (!e) {
                    error(r.where, "unknown attribute '" + r.text + "'" +
                                       suggest(r.text, attributes_.known()));
                    ok = false;
                    continue;
                }
                value |= 1 << e->number;
            } else if (r.kind == Ref::NUMBER) {
                const std::optional<int> n = numberRef(r);
                if (!n) ok = false;
                value |= n.value_or(0);
            } else {
                error(r.where, "expected a mask of attribute names and numbers, found " + shown(r));
                ok = false;
            }
        }
        return ok ? std::optional<int>(value) : std::nullopt;
    }

    // One operand of the given kind, as its byte.
    std::optional<int> operand(Kind kind, const Operand& op, const Step& step) {
        // A mask is the one kind that may join several parts. For the other kinds a second part is
        // an error, reported at that part.
        if (kind == Kind::MASK) return mask(op);
        if (op.parts.size() > 1) {
            error(op.parts[1].where, "only a mask joins names with '|'; expected " + article(kindName(kind)));
            return std::nullopt;
        }
        const Ref& r = op.parts[0];
        switch (kind) {
        case Kind::LOCATION: return named(locations_, r);
        case Kind::OBJECT: return named(objects_, r);
        case Kind::FLAG: return named(flags_, r);
        case Kind::MESSAGE:
            if (r.kind == Ref::TEXT) return textMessage(r, step);
            return named(messages_, r);
        case Kind::CONDITION:
        case Kind::ACTION: {
            // A number is accepted as a code without a table lookup; a name is looked up in upper
            // case, so its case does not matter.
            if (r.kind == Ref::NUMBER) return numberRef(r);
            const bool condition = kind == Kind::CONDITION;
            const database::CodeInfo* info = r.kind == Ref::NAME ? (condition ? database::conditionNamed(upper(r.text))
                                                                              : database::actionNamed(upper(r.text)))
                                                                 : nullptr;
            if (info) return info->code;
            if (r.kind != Ref::NAME) {
                error(r.where, "expected " + article(kindName(kind)) + ", found " + shown(r));
                return std::nullopt;
            }
            // A name found in the opposite table is correctly spelled but of the wrong sort, so it
            // gets its own message and no spelling suggestion.
            if (condition ? database::actionNamed(upper(r.text)) : database::conditionNamed(upper(r.text))) {
                error(r.where, "'" + r.text + "' is " +
                                   (condition ? "an action, not a condition" : "a condition, not an action"));
                return std::nullopt;
            }
            std::vector<std::string> names;
            for (const database::CodeInfo& c : condition ? database::conditionCodes() : database::actionCodes()) {
                names.push_back(lower(std::string(c.name)));
            }
            error(r.where, "unknown " + kindName(kind) + " '" + r.text + "'" + diagnostics::suggestion(lower(r.text), names));
            return std::nullopt;
        }
        default:
            if (r.kind != Ref::NUMBER) {
                error(r.where, "expected a number, found " + shown(r));
                return std::nullopt;
            }
            return numberRef(r);
        }
    }

    // Relies on collect having entered this very step, by address, in inlineOf_. The steps of the
    // tree must not be copied or moved in between.
    std::optional<int> textMessage(const Ref& r, const Step& step) {
        const auto it = inlineOf_.find(&step);
        if (it == inlineOf_.end()) {
            error(r.where, "expected a message, found a text");
            return std::nullopt;
        }
        return messages_.entities[it->second].number;
    }

    // ---- Rules --------------------------------------------------------------

    static std::string operandList(const std::vector<Kind>& kinds) {
        std::string s;
        for (Kind k : kinds) s += (s.empty() ? "" : ", ") + kindName(k);
        return s;
    }

    // The bytes of one step, or nothing after an error.
    std::optional<std::vector<int>> step(const Step& s) {
        // 'raw' puts its numbers into the list without looking up a code or counting operands. It
        // stops at the first bad one, so a single step yields one error.
        if (s.raw) {
            if (s.operands.empty()) {
                error(s.where, "expected the bytes after 'raw'");
                return std::nullopt;
            }
            std::vector<int> bytes;
            for (const Operand& op : s.operands) {
                const std::optional<int> b = operand(Kind::BYTE, op, s);
                if (!b) return std::nullopt;
                bytes.push_back(*b);
            }
            return bytes;
        }
        // The step's name must be one the tables know, in the case they use, because the result of
        // the lookup is dereferenced at once.
        const database::CodeInfo& info =
            *(s.condition ? database::conditionNamed(s.name) : database::actionNamed(s.name));
        // Only the first operandCount entries describe real operands. The copy is a vector because
        // an inner code may add one more kind below.
        std::vector<Kind> kinds(info.operands.begin(), info.operands.begin() + info.operandCount);
        std::string title = lower(s.name);
        // A lone BYTE operand may be left out and is then written as 0, so the code still has its
        // full length in the list.
        bool optional = info.operandCount == 1 && info.operands[0] == Kind::BYTE;  // fail, pass, skip
        std::vector<int> bytes = {info.code};
        std::size_t first = 0;
        // An inner code: its own second operand follows when it takes one.
        if (info.code == (s.condition ? int(database::NOUN_IS) : int(database::NOUN_OBJECT)) && !s.operands.empty()) {
            // The inner code is resolved first, because it decides whether another operand must
            // follow and of which kind. Setting first to 1 keeps the loop below from resolving it
            // a second time.
            const std::optional<int> inner = operand(kinds[0], s.operands[0], s);
            if (!inner) return std::nullopt;
            bytes.push_back(*inner);
            first = 1;
            const bool more = s.condition ? database::innerConditionTakesOperand(*inner)
                                          : database::innerActionTakesOperand(*inner);
            if (more) {
                const database::CodeInfo* innerInfo =
                    s.condition ? database::conditionInfo(*inner) : database::actionInfo(*inner);
                // A number may stand for a code without a table entry; its operand is then taken
                // as a plain value.
                kinds.push_back(innerInfo ? innerInfo->operands[1] : Kind::VALUE);
                title += " " + s.operands[0].parts[0].text;
            }
        }
        const std::size_t given = s.operands.size();
        // Fewer operands than needed pass only when the single optional one is missing. Extra
        // operands are reported at the first one too many, missing ones at the step.
        if (given > kinds.size() || (given < kinds.size() && !(optional && given == 0))) {
            std::string expected = kinds.empty()           ? "no operand"
                                   : optional              ? "at most 1 operand (" + operandList(kinds) + ")"
                                   : kinds.size() == 1     ? "1 operand (" + operandList(kinds) + ")"
                                                           : std::to_string(kinds.size()) + " operands (" +
                                                             operandList(kinds) + ")";
            const Position where = given > kinds.size() ? s.operands[kinds.size()].where : s.where;
            error(where, "'" + title + "' takes " + expected + ", found " + std::to_string(given));
            return std::nullopt;
        }
        bool ok = true;
        // All the remaining operands are resolved even after a failure, so that one run reports
        // every bad operand of the step.
        for (std::size_t i = first; i < given; ++i) {
            const std::optional<int> b = operand(kinds[i], s.operands[i], s);
            if (!b) ok = false;
            bytes.push_back(b.value_or(0));
        }
        if (optional && given == 0) bytes.push_back(0);
        return ok ? std::optional<std::vector<int>>(bytes) : std::nullopt;
    }

    void rule(const Declaration& d) {
        builder::Rule r;
        // Both words are resolved before either result is tested, so a header with two bad words
        // gives two errors.
        const std::optional<int> verb = wordRef(d.verb, true);
        const std::optional<int> noun = wordRef(d.noun, true);
        if (verb && noun && *verb == 0 && *noun == 0) {
            error(d.where, "a rule for words 0 and 0 would end its table; one of them must be another word");
        }
        r.verb = verb.value_or(0);
        r.noun = noun.value_or(0);
        // inActions enforces that conditions precede actions, and ender remembers the first action
        // that ends the list. Both follow the steps in source order.
        bool inActions = false;
        const Step* ender = nullptr;
        bool warned = false;
        for (const Step& s : d.steps) {
            if (s.condition && inActions) {
                error(s.where, "conditions come before actions: this 'if' follows an action");
                // The misplaced condition is left out of the rule, but the steps after it are
                // still checked.
                continue;
            }
            if (!s.condition) {
                inActions = true;
                // Tested before ender is set for the current step, so an action that ends the list
                // is not reported as unreachable itself. One warning covers the rest of the rule.
                if (ender && !warned) {
                    problems_.warning(s.where, "unreachable",
                                      "'" + lower(s.raw ? "raw" : s.name) + "' after '" + lower(ender->name) +
                                          "' is never run: '" + lower(ender->name) + "' ends the list");
                    warned = true;
                }
                // Raw bytes are not examined for a code that ends the list, as a raw step has no
                // name to look up.
                if (!s.raw && !ender && database::actionNamed(s.name)->endsList) ender = &s;
            }
            const std::optional<std::vector<int>> bytes = step(s);
            if (!bytes) continue;
            std::vector<int>& list = s.condition ? r.conditions : r.actions;
            list.insert(list.end(), bytes->begin(), bytes->end());
        }
        // Gives "on get lamp" for a response, "every turn on get *" for a status with a verb, and
        // plain "every turn" when both words are '*'. The rule and its symbol are appended
        // together, so they have the same position in their lists.
        std::string name = d.everyTurn ? "every turn" : "";
        if (!d.everyTurn || d.verb.kind != Ref::STAR || d.noun.kind != Ref::STAR) {
            name += std::string(name.empty() ? "" : " ") + "on " + (d.verb.kind == Ref::STAR ? "*" : d.verb.text) + " " +
                    (d.noun.kind == Ref::STAR ? "*" : d.noun.text);
        }
        (d.everyTurn ? game_.statuses : game_.responses).push_back(r);
        (d.everyTurn ? symbols_.statuses : symbols_.responses).push_back({name, d.where});
    }

    // ---- The game -----------------------------------------------------------

    static int countOf(const Names& names) {
        // This is the highest number plus one, not how many entities there are: numbers 0 and 5
        // need six slots. An empty list gives 0.
        int count = 0;
        for (const Entity& e : names.entities) count = std::max(count, e.number + 1);
        return count;
    }

    // Both checks are made, so one text can draw two errors. The length is counted in bytes, and
    // 255 is still accepted.
    void text(const TextItem& t, const char* what) {
        if (t.bytes.size() > 255) {
            error(t.where, std::string(what) + " is " + std::to_string(t.bytes.size()) + " bytes long; a text holds at most 255");
        }
        if (t.bytes.find('\r') != std::string::npos) {
            error(t.where, std::string(what) + " holds byte 13 (\\x0D), which ends every text record");
        }
    }

    // Fills the tables by number, so it relies on number() having given every entity a number of 0
    // or more.
    void assemble(const Tree& tree) {
        const Position file{problems_.file};
        if (locations_.entities.empty()) error(file, "a game needs at least one location");
        if (objects_.entities.empty()) error(file, "a game needs at least one object");
        if (vocabulary_.empty()) {
            error(file, "a game needs at least one word with a text: the parser reads the first vocabulary entry "
                        "before any end test");
        }
        // What counts is that the number is in use, not the name: a message pinned to 14 satisfies
        // the need for 'opening' under any name.
        std::set<int> messageNumbers;
        for (const Entity& e : messages_.entities) messageNumbers.insert(e.number);
        for (const FixedName& f : fixedMessages) {
            if (!messageNumbers.count(f.number)) {
                error(file, "message '" + std::string(f.name) + "' (number " + std::to_string(f.number) +
                                ") is missing: the interpreter prints it itself");
            }
        }

        // Numbers left free between pins keep a slot with default contents, so an entity's number
        // is its index.
        game_.locations.assign(static_cast<std::size_t>(countOf(locations_)), {});
        for (const Entity& e : locations_.entities) {
            const Declaration& d = *e.declaration;
            builder::Location& l = game_.locations[static_cast<std::size_t>(e.number)];
            if (!d.texts.empty()) {
                text(d.texts[0], "a location's text");
                l.description = d.texts[0].bytes;
            }
            for (const ExitLine& x : d.exits) {
                const std::optional<int> w = wordRef(x.word, false);
                // A word written as the number 255 passes the byte check, so the end marker has to
                // be refused separately. An unresolved word is an empty optional, which does not
                // equal the marker.
                if (w == database::endMarker) error(x.word.where, "an exit for word 255 would end the exit list");
                const std::optional<int> to = named(locations_, x.destination);
                // The exit is kept only if both its word and its destination were resolved.
                if (w && to) l.exits.push_back({*w, *to});
            }
            symbols_.locations[e.number] = {e.name, e.where};
        }

        game_.objects.assign(static_cast<std::size_t>(countOf(objects_)), {});
        for (const Entity& e : objects_.entities) {
            const Declaration& d = *e.declaration;
            builder::Object& o = game_.objects[static_cast<std::size_t>(e.number)];
            if (!d.texts.empty()) {
                text(d.texts[0], "an object's text");
                o.description = d.texts[0].bytes;
            }
            switch (d.place) {
            case Place::NOWHERE: o.location = database::NOWHERE; break;
            case Place::CARRIED: o.location = database::CARRIED; break;
            case Place::WORN: o.location = database::WORN; break;
            case Place::AT: {
                const std::optional<int> at = named(locations_, d.placeAt);
                // A place written as a plain number can be any byte, so 255 gets through named and
                // must be caught here.
                if (at == database::endMarker) error(d.placeAt.where, "an object cannot start at 255: it would end the object table");
                o.location = at.value_or(0);
                break;
            }
            }
            if (d.attributes) {
                const std::optional<int> bits = mask(*d.attributes);
                // This happens when all eight attributes are joined, or when 255 is written as a
                // number.
                if (bits == 255) {
                    error(d.attributes->where, "an object's attribute byte cannot be 255: the save file stops at a byte 255");
                }
                o.attributes = bits.value_or(0);
            }
            symbols_.objects[e.number] = {e.name, e.where};
        }

        for (const VocabularyText& v : vocabulary_) {
            text({v.text, v.where}, "a word");
            // Entries keep their source order, and synonyms become separate entries with the same
            // number.
            game_.words.push_back({wordNumber({v.kind, v.entity}), v.text});
        }
        // One symbol per word name, not per text, with the position of its declaration; a noun's
        // symbol bears the object's name and position.
        for (const auto& [name, info] : wordNames_) {
            const Names& names = info.kind == WordKind::DIRECTION ? directions_
                                 : info.kind == WordKind::WORD    ? words_
                                                                  : objects_;
            symbols_.words[wordNumber(info)] = {name, names.entities[info.entity].where};
        }

        // Flag 1 counts the objects carried; unless the author gives it a value,
        // it starts with those that start carried.
        game_.flags[1] = static_cast<std::uint8_t>(std::count_if(
            game_.objects.begin(), game_.objects.end(), [](const builder::Object& o) { return o.location == database::CARRIED; }));
        for (const Entity& e : flags_.entities) {
            symbols_.flags[e.number] = {e.name, e.where};
            // A fixed flag that the source does not declare has no declaration, and a declared
            // flag need not have a value.
            if (!e.declaration || !e.declaration->value) continue;
            const Ref& v = *e.declaration->value;
            if (v.kind != Ref::NUMBER) {
                error(v.where, "expected the flag's value, a number 0 to 255, found " + shown(v));
                continue;
            }
            game_.flags[static_cast<std::size_t>(e.number)] = static_cast<std::uint8_t>(numberRef(v).value_or(0));
        }

        for (const Entity& e : attributes_.entities) symbols_.attributes[e.number] = {e.name, e.where};

        game_.messages.assign(static_cast<std::size_t>(countOf(messages_)), {});
        for (const Entity& e : messages_.entities) {
            // Messages come either from declare, which sets the declaration, or from an inline
            // text in a rule, which leaves it null.
            const bool inlined = e.declaration == nullptr;
            std::string bytes;
            if (!inlined && !e.declaration->texts.empty()) {
                text(e.declaration->texts[0], "a message");
                bytes = e.declaration->texts[0].bytes;
            }
            if (inlined) {
                bytes = e.inlineText;
                text({bytes, e.where}, "a message");
            }
            game_.messages[static_cast<std::size_t>(e.number)] = bytes;
            // A nameless message gets a made-up symbol: number 7 is listed as message_7.
            symbols_.messages[e.number] = {e.name.empty() ? "message_" + std::to_string(e.number) : e.name, e.where};
        }
        (void)tree;
    }
};

}  // namespace

// Each call builds a new Resolver, so no names or numbers carry over from one source to the next.
Resolved resolve(const Tree& tree, Problems& problems) { return Resolver(problems).run(tree); }

}  // namespace language
