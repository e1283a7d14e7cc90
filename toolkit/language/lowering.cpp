// Lowering: a numbered tree to the builder's game: every exit, place, mask
// and rule as bytes, each operand checked against its kind.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "database/database.h"
#include "language/library.h"
#include "language/resolver.h"

namespace language {

namespace {

using Kind = database::Operand;

class Lowering {
public:
    // The names and settings are held by reference, not copied, so both must outlive this object.
    // The resolver shares the same Numbered as n_.
    Lowering(Problems& problems, Numbered& names, const Settings& settings)
        : problems_(problems), n_(names), settings_(settings), refs_(problems, names) {}

    // Works once per object, since the finished members are moved out at the end. tree_ has to be
    // set before assemble, which looks through it for places to report what the game lacks.
    Resolved run(const Tree& tree) {
        tree_ = &tree;
        for (const Declaration& d : tree.declarations) {
            // Leaving the loop drops the later rules only; the tables are still assembled and
            // checked.
            if (problems_.pastLimit(d.where.line)) break;
            if (d.kind == DeclKind::RULE) rule(d);
        }
        assemble();
        Resolved out;
        out.game = std::move(game_);
        out.symbols = std::move(symbols_);
        out.origins = std::move(origins_);
        out.responseLists = std::move(responseLists_);
        out.statusLists = std::move(statusLists_);
        return out;
    }

private:
    Problems& problems_;
    Numbered& n_;
    const Settings& settings_;
    // Turns references into numbers and reports the ones it cannot resolve; an empty result from
    // it therefore needs no second error here.
    References refs_;
    builder::Game game_;
    builder::Symbols symbols_;
    const Tree* tree_ = nullptr;
    // Says for each rule, word and message whether it came from the library, and for words also
    // whether it is an added case form. The rule and word lists are filled in step with the
    // game's, so a push to one needs a push to the other.
    Origins origins_;
    std::vector<ListPlaces> responseLists_, statusLists_;

    void error(const Position& p, const std::string& m) { problems_.error(p, m); }

    // ---- Rules --------------------------------------------------------------

    static std::string operandList(const std::vector<Kind>& kinds) {
        std::string s;
        for (Kind k : kinds) s += (s.empty() ? "" : ", ") + References::kindName(k);
        return s;
    }

    // The bytes of one step, or nothing after an error.
    std::optional<std::vector<int>> step(const Step& s) {
        // Raw bytes carry no code of their own and are held to no operand count: 'raw 1 2 3' gives
        // exactly the bytes 1, 2, 3. The first operand that fails gives up the whole step.
        if (s.raw) {
            if (s.operands.empty()) {
                error(s.where, "expected the bytes after 'raw'");
                return std::nullopt;
            }
            std::vector<int> bytes;
            for (const Operand& op : s.operands) {
                const std::optional<int> b = refs_.operand(Kind::BYTE, op, s);
                if (!b) return std::nullopt;
                bytes.push_back(*b);
            }
            return bytes;
        }
        // The lookup is dereferenced at once, so a step that is not raw must arrive here with a
        // name the condition or action table knows. The rule loop relies on the same for actions.
        const database::CodeInfo& info =
            *(s.condition ? database::conditionNamed(s.name) : database::actionNamed(s.name));
        const database::ListKind list = s.condition ? database::ListKind::CONDITIONS : database::ListKind::ACTIONS;
        // The operand kinds can depend on the value of an inner code, and -1 asks for them before
        // any inner code is known. The fixed array is cut to its count, so that the size of the
        // vector is the number of operands expected.
        auto kindsOf = [&](int inner) {
            const database::Operands o = database::operandsOf(list, info, inner);
            return std::vector<Kind>(o.kinds.begin(), o.kinds.begin() + o.count);
        };
        std::vector<Kind> kinds = kindsOf(-1);
        std::string title = lower(s.name);
        // An operand may be omitted only when it is the single one and a plain byte; a 0 is then
        // written for it below, so the code is still followed by its operand.
        bool optional = info.operandCount == 1 && info.operands[0] == Kind::BYTE;  // fail, pass, skip
        std::vector<int> bytes = {info.code};
        std::size_t first = 0;
        // An inner code: its own second operand follows when it takes one.
        if (info.code == (s.condition ? int(database::NOUN_IS) : int(database::NOUN_OBJECT)) && !s.operands.empty()) {
            // Resolved ahead of the count check because its value decides how many operands are
            // right. With first set to 1, the loop below does not write it a second time.
            const std::optional<int> inner = refs_.operand(kinds[0], s.operands[0], s);
            if (!inner) return std::nullopt;
            bytes.push_back(*inner);
            first = 1;
            const std::vector<Kind> withInner = kindsOf(*inner);
            // Say one kind was expected and the inner code brings it to two: a step with one
            // operand is now refused as taking 2, and the title names the inner code too, so the
            // message shows which form wants the extra operand.
            if (withInner.size() > kinds.size()) {
                kinds = withInner;
                title += " " + s.operands[0].parts[0].text;
            }
        }
        const std::size_t given = s.operands.size();
        // Past this test there are never more operands than kinds, which the indexing in the loop
        // below depends on.
        if (given > kinds.size() || (given < kinds.size() && !(optional && given == 0))) {
            std::string expected = kinds.empty() ? "no operand"
                                   : optional    ? "at most 1 operand (" + operandList(kinds) + ")"
                                   : kinds.size() == 1
                                       ? "1 operand (" + operandList(kinds) + ")"
                                       : std::to_string(kinds.size()) + " operands (" + operandList(kinds) + ")";
            // A surplus is reported at the first operand too many: with 2 expected and 3 given, at
            // the third. A shortage has no operand to point at, so it is reported at the step.
            const Position where = given > kinds.size() ? s.operands[kinds.size()].where : s.where;
            error(where, "'" + title + "' takes " + expected + ", found " + std::to_string(given));
            return std::nullopt;
        }
        // A bad operand does not end the loop, so that one pass reports all the bad operands of
        // the step. The 0 written in its place never reaches the game, because the bytes are
        // discarded when ok is false.
        bool ok = true;
        for (std::size_t i = first; i < given; ++i) {
            const std::optional<int> b = refs_.operand(kinds[i], s.operands[i], s);
            if (!b) ok = false;
            bytes.push_back(b.value_or(0));
        }
        if (optional && given == 0) bytes.push_back(0);
        return ok ? std::optional<std::vector<int>>(bytes) : std::nullopt;
    }

    // Gathers the condition bytes and the action bytes in two separate lists. The rule is appended
    // even after errors, to the game, the origins, the symbols and the list places alike, so that
    // one index means the same rule in all four.
    void rule(const Declaration& d) {
        builder::Rule r;
        const std::optional<int> verb = refs_.wordRef(d.rule->verb, true, &d);
        const std::optional<int> noun = refs_.wordRef(d.rule->noun, true, &d);
        // Tested on the optionals, before value_or below turns an unresolved word into 0;
        // otherwise two words that failed to resolve would bring this error as well.
        if (verb && noun && *verb == 0 && *noun == 0) {
            error(d.where, "a rule for words 0 and 0 would end its table; one of them must be another word");
        }
        r.verb = verb.value_or(0);
        r.noun = noun.value_or(0);
        bool inActions = false;
        const Step* ender = nullptr;
        bool warned = false;
        for (const Step& s : d.rule->steps) {
            // The late condition is skipped without being lowered. The two lists are stored apart,
            // so adding it would move it ahead of the actions it was written after.
            if (s.condition && inActions) {
                error(s.where, "conditions come before actions: this 'if' follows an action");
                continue;
            }
            if (!s.condition) {
                inActions = true;
                // Checked before ender is set below, so the ending action does not warn about
                // itself. With an ending action second of four, the third is warned about and the
                // fourth is not: one warning per rule. The unreachable actions are still lowered,
                // and so still checked.
                if (ender && !warned) {
                    const std::string late = lower(s.raw ? "raw" : s.name), end = lower(ender->name);
                    problems_.warning(s.where, "unreachable",
                                      "'" + late + "' after '" + end + "' is never run: '" + end + "' ends the list");
                    warned = true;
                }
                // A raw step is never taken as the end of the list, whatever its bytes, since it
                // has no name to look up.
                if (!s.raw && !ender && database::actionNamed(s.name)->endsList) ender = &s;
            }
            const std::optional<std::vector<int>> bytes = step(s);
            // The failed step is left out of its list, and the loop goes on to check the ones
            // after it.
            if (!bytes) continue;
            std::vector<int>& list = s.condition ? r.conditions : r.actions;
            list.insert(list.end(), bytes->begin(), bytes->end());
        }
        // The label uses the words as the source spells them, not their numbers: 'on get lamp',
        // 'every turn on get *', or just 'every turn' when both words are stars.
        std::string name = d.rule->everyTurn ? "every turn" : "";
        if (!d.rule->everyTurn || d.rule->verb.kind != Ref::STAR || d.rule->noun.kind != Ref::STAR) {
            name += std::string(name.empty() ? "" : " ") + "on " +
                    (d.rule->verb.kind == Ref::STAR ? "*" : d.rule->verb.text) + " " +
                    (d.rule->noun.kind == Ref::STAR ? "*" : d.rule->noun.text);
        }
        (d.rule->everyTurn ? game_.statuses : game_.responses).push_back(r);
        (d.rule->everyTurn ? origins_.statuses : origins_.responses).push_back(d.part >= 0);
        (d.rule->everyTurn ? symbols_.statuses : symbols_.responses).push_back({name, d.where});
        (d.rule->everyTurn ? statusLists_ : responseLists_).push_back(listPlaces(d));
    }

    // Both places start as the rule's own, so a rule without conditions, or without actions, still
    // has a place to show for that list.
    static ListPlaces listPlaces(const Declaration& d) {
        ListPlaces places{d.where, d.where};
        const auto firstOf = [&d](bool condition) {
            return std::find_if(d.rule->steps.begin(), d.rule->steps.end(),
                                [condition](const Step& s) { return s.condition == condition; });
        };
        if (const auto c = firstOf(true); c != d.rule->steps.end()) places.conditions = c->where;
        if (const auto a = firstOf(false); a != d.rule->steps.end()) places.actions = a->where;
        return places;
    }

    // ---- The game -----------------------------------------------------------

    static int countOf(const Names& names) {
        // The size a table needs to be indexed by number, not the number of entities: numbers 0, 1
        // and 5 give 6, and no entities give 0.
        int count = 0;
        for (const Entity& e : names.entities) count = std::max(count, e.number + 1);
        return count;
    }

    // Only reports; the caller stores the text either way. The length is in bytes, so a character
    // of several bytes counts several times, and a text of exactly the maximum length passes.
    void text(const TextItem& t, const char* what) {
        if (t.bytes.size() > database::maxTextLength) {
            error(t.where, std::string(what) + " is " + std::to_string(t.bytes.size()) +
                               " bytes long; a text holds at most 255");
        }
        if (t.bytes.find('\r') != std::string::npos) {
            error(t.where, std::string(what) + " holds byte 13 (\\x0D), which ends every text record");
        }
    }

    // A message's or location's text broken to the game's width (the
    // library's own texts to the library's when the game sets none), with a
    // warning for a word of the author's that cannot fit. `first` columns are
    // taken already.
    std::string wrapped(const std::string& bytes, const Position& where, int first) {
        // With a width of 40 set, author and library texts both wrap at 40. With none set, library
        // texts wrap at 64 and the author's come back unchanged.
        const std::optional<int> width = fromLibrary(where) ? settings_.wrap.value_or(libraryWrap) : settings_.wrap;
        if (!width) return bytes;
        std::vector<std::string> tooLong;
        // The library's own long words are no warning: the author cannot
        // change them there.
        std::string out = wrapText(bytes, *width, first, fromLibrary(where) ? nullptr : &tooLong);
        // One warning per text, about its first long word, of which at most 40 bytes are quoted.
        if (!tooLong.empty()) {
            // Appended, not "'" + a temporary: GCC 12 at -O3 warns falsely on that.
            std::string message = "'";
            message.append(tooLong[0], 0, 40).append("' is longer than the width of ");
            message.append(std::to_string(*width)).append(": its line runs over");
            problems_.warning(where, "long-word", message);
        }
        return out;
    }

    // Where something the game lacks belongs: after the last declaration of
    // its kind, or at the first declaration of the source (its first line
    // when it has none).
    Position whereToAdd(DeclKind kind) const {
        // Library declarations are passed over in this search, as the author has no way to add a
        // line beside them.
        const Declaration* last = nullptr;
        for (const Declaration& d : tree_->declarations) {
            if (d.kind == kind && !fromLibrary(d.where)) last = &d;
        }
        if (last) return last->where;
        if (!tree_->declarations.empty()) return tree_->declarations.front().where;
        return problems_.at(1, 1);
    }

    // The interpreter's own messages that the game lacks, as one error. A
    // declared name close to a missing one is likely meant as it: that one
    // is named where it stands.
    void missingMessages() {
        // Presence goes by number, not by name: a message that holds the right number under
        // another name is not missing.
        std::set<int> messageNumbers;
        for (const Entity& e : n_.messages.entities) messageNumbers.insert(e.number);
        // Lets a declared message be blamed for one missing name only; a second missing name that
        // resembles it has to find another or join the common error.
        std::set<const Entity*> claimed;
        std::vector<const FixedName*> missing;
        for (const FixedName& f : fixedMessages) {
            const std::string name(f.name);
            // Names in skippedNames are not called missing, even though no entity holds their
            // number.
            if (messageNumbers.count(f.number) || n_.skippedNames.count(name)) continue;
            const Entity* near = nullptr;
            // Messages that bear a fixed name themselves are no candidates, as they are already
            // meant as something else. The loop has no early exit, so of several close names the
            // last one is taken.
            for (const Entity& e : n_.messages.entities) {
                const bool fixed = std::any_of(std::begin(fixedMessages), std::end(fixedMessages),
                                               [&e](const FixedName& g) { return g.name == e.name; });
                if (!fixed && !claimed.count(&e) && diagnostics::nearest(e.name, {name}) == name) near = &e;
            }
            if (!near) {
                missing.push_back(&f);
                continue;
            }
            claimed.insert(near);
            problems_.gameError(near->where,
                                "message '" + name + "' (number " + std::to_string(f.number) + "), which the " +
                                    "interpreter prints " + std::string(f.when) +
                                    ", is missing, and this one is not it" + diagnostics::didYouMean(name),
                                name);
        }
        if (missing.empty()) return;
        const FixedName& first = *missing[0];
        std::string what;
        if (missing.size() == 1) {
            what = "message '" + std::string(first.name) + "' (number " + std::to_string(first.number) +
                   "), which the interpreter prints " + std::string(first.when) + ", is missing";
        } else {
            what = "messages";
            // Joins the names as a sentence does: 'a' (1), 'b' (2) and 'c' (3).
            for (std::size_t k = 0; k < missing.size(); ++k) {
                const FixedName& f = *missing[k];
                what += std::string(k == 0                    ? " '"
                                    : k + 1 == missing.size() ? " and '"
                                                              : ", '") +
                        std::string(f.name) + "' (" + std::to_string(f.number) + ")";
            }
            what += ", which the interpreter prints itself, are missing";
        }
        const std::string where = messageNumbers.empty() ? "" : " beside the other messages";
        problems_.gameError(whereToAdd(DeclKind::MESSAGE), what + ": declare " + (missing.size() == 1 ? "it" : "each") +
                                                               where + ", for example: message " +
                                                               std::string(first.name) + " \"TEXT\"");
    }

    // An empty table is reported but does not end the work, so the rest is still checked. The
    // objects must be filled in before the flags, because the starting value of flag 1 is counted
    // from them.
    void assemble() {
        if (n_.locations.entities.empty()) {
            problems_.gameError(whereToAdd(DeclKind::LOCATION),
                                "a game needs at least one location: declare one, for example "
                                "'location start \"in a small room._\"'");
        }
        if (n_.objects.entities.empty()) {
            problems_.gameError(whereToAdd(DeclKind::OBJECT),
                                "a game needs at least one object: declare one, for example "
                                "'object stone \"a smooth stone\" at start'");
        }
        if (n_.vocabulary.empty()) {
            problems_.gameError(whereToAdd(DeclKind::WORD),
                                "a game needs at least one word with a text: the parser reads the first vocabulary "
                                "entry before any end test; declare one, for example 'word look \"look\"'");
        }
        missingMessages();

        // Sized by the highest number, so that each entity's number is a valid index; numbers that
        // no entity has keep an empty entry. Objects and messages are laid out the same way.
        game_.locations.assign(static_cast<std::size_t>(countOf(n_.locations)), {});
        for (const Entity& e : n_.locations.entities) {
            const Declaration& d = *e.declaration;
            builder::Location& l = game_.locations[static_cast<std::size_t>(e.number)];
            if (!d.texts.empty()) {
                // The interpreter prints "You are " before it.
                l.description = wrapped(d.texts[0].bytes, d.texts[0].where, 8);
                // The check sees the wrapped text, which has the same length as the written one:
                // wrapping turns a blank into '_' and never adds a byte.
                text({l.description, d.texts[0].where}, "a location's text");
            }
            for (const ExitLine& x : d.exits) {
                const std::optional<int> w = refs_.wordRef(x.word, false);
                // An unresolved word is an empty optional, which equals no number, so it cannot
                // set off this error too. The tests for 255 on places and attributes work the same
                // way.
                if (w == database::endMarker) error(x.word.where, "an exit for word 255 would end the exit list");
                const std::optional<int> to = refs_.named(n_.locations, x.destination);
                // An exit needs both halves; if either is unresolved, it is dropped and the
                // location's other exits stay.
                if (w && to) l.exits.push_back({*w, *to});
            }
            symbols_.locations[e.number] = {e.name, e.where};
        }

        game_.objects.assign(static_cast<std::size_t>(countOf(n_.objects)), {});
        for (const Entity& e : n_.objects.entities) {
            const Declaration& d = *e.declaration;
            builder::Object& o = game_.objects[static_cast<std::size_t>(e.number)];
            // Unlike the texts of locations and messages, an object's text is stored as written,
            // without wrapping.
            if (!d.texts.empty()) {
                text(d.texts[0], "an object's text");
                o.description = d.texts[0].bytes;
            }
            switch (d.object->place) {
                case Place::NOWHERE:
                    o.location = database::NOWHERE;
                    break;
                case Place::CARRIED:
                    o.location = database::CARRIED;
                    break;
                case Place::WORN:
                    o.location = database::WORN;
                    break;
                case Place::AT: {
                    const std::optional<int> at = refs_.named(n_.locations, d.object->placeAt);
                    if (at == database::endMarker)
                        error(d.object->placeAt.where, "an object cannot start at 255: it would end the object table");
                    // 0 only fills the field after a failed lookup, which has been reported by
                    // then.
                    o.location = at.value_or(0);
                    break;
                }
            }
            if (d.object->attributes) {
                const std::optional<int> bits = refs_.mask(*d.object->attributes);
                if (bits == 255) {
                    error(d.object->attributes->where,
                          "an object's attribute byte cannot be 255: the save file stops at a byte 255");
                }
                o.attributes = bits.value_or(0);
            }
            symbols_.objects[e.number] = {e.name, e.where};
        }

        // Keeps the vocabulary's order, in which the added case forms follow every written text.
        // The three lists grow together, so position i in each is the same word.
        for (const VocabularyText& v : n_.vocabulary) {
            text({v.text, v.where}, "a word");
            game_.words.push_back({refs_.wordNumber({v.kind, v.entity}), v.text});
            origins_.libraryWords.push_back(fromLibrary(v.where));
            origins_.caseWords.push_back(v.caseForm);
        }
        // A word can be declared as a direction, as a plain word or through an object's nouns; the
        // kind tells which list info.entity indexes.
        for (const auto& [name, info] : n_.wordNames) {
            const Names& names = info.kind == WordKind::DIRECTION ? n_.directions
                                 : info.kind == WordKind::WORD    ? n_.words
                                                                  : n_.objects;
            symbols_.words[refs_.wordNumber(info)] = {name, names.entities[info.entity].where};
        }

        // Flag 1 counts the objects carried; unless the author gives it a value,
        // it starts with those that start carried.
        game_.flags[1] = static_cast<std::uint8_t>(
            std::count_if(game_.objects.begin(), game_.objects.end(),
                          [](const builder::Object& o) { return o.location == database::CARRIED; }));
        // Has to follow the count above, so that a declared value replaces it: with three objects
        // carried flag 1 starts at 3, but a declared value of 0 makes it 0.
        for (const Entity& e : n_.flags.entities) {
            symbols_.flags[e.number] = {e.name, e.where};
            // A flag without a declaration or a value keeps what it holds, which for flag 1 is the
            // carried count.
            if (!e.declaration || !e.declaration->value) continue;
            const Ref& v = *e.declaration->value;
            if (v.kind != Ref::NUMBER) {
                error(v.where, "expected the flag's value, a number 0 to 255, found " + References::shown(v));
                continue;
            }
            game_.flags[static_cast<std::size_t>(e.number)] = static_cast<std::uint8_t>(refs_.numberRef(v).value_or(0));
        }

        for (const Entity& e : n_.attributes.entities) symbols_.attributes[e.number] = {e.name, e.where};

        game_.messages.assign(static_cast<std::size_t>(countOf(n_.messages)), {});
        origins_.messages.assign(game_.messages.size(), false);
        for (const Entity& e : n_.messages.entities) {
            // A message without a declaration has its text in the entity itself, and is wrapped
            // and checked at the entity's place. A declared one uses the place of its text, which
            // also decides whether the library's width applies.
            const bool inlined = e.declaration == nullptr;
            std::string bytes;
            if (!inlined && !e.declaration->texts.empty()) {
                const TextItem& t = e.declaration->texts[0];
                bytes = wrapped(t.bytes, t.where, 0);
                text({bytes, t.where}, "a message");
            }
            if (inlined) {
                bytes = wrapped(e.inlineText, e.where, 0);
                text({bytes, e.where}, "a message");
            }
            game_.messages[static_cast<std::size_t>(e.number)] = bytes;
            origins_.messages[static_cast<std::size_t>(e.number)] = fromLibrary(e.where);
            // A message without a name is labelled by its number, such as message_12, so each
            // message entity has a symbol.
            symbols_.messages[e.number] = {e.name.empty() ? "message_" + std::to_string(e.number) : e.name, e.where};
        }
    }
};

// An image source is its bytes, and nothing else.
bool rawImage(const Tree& tree, Problems& problems, Resolved& out) {
    // Without an image the result is false and nothing has been touched, so the caller goes on
    // with the ordinary lowering.
    const auto image = std::find_if(tree.declarations.begin(), tree.declarations.end(),
                                    [](const Declaration& d) { return d.kind == DeclKind::IMAGE; });
    if (image == tree.declarations.end()) return false;
    for (const Declaration& d : tree.declarations) {
        // Compared by address, so that a second image is still caught even if its contents are
        // equal to the first's.
        if (&d == &*image) continue;
        problems.error(d.where, d.kind == DeclKind::IMAGE ? "a source holds at most one image"
                                                          : "a source with an image holds nothing else");
        break;
    }
    // Reached after an error as well: a source with an image is never lowered as a game, and only
    // the first extra declaration is reported.
    out.rawImage = image->bytes;
    return true;
}

}  // namespace

// The image test comes first, since such a source has no names to number. Case forms are added
// between numbering and lowering: they are made from the numbered vocabulary, and lowering copies
// that vocabulary into the game. The names live only in this function, and the result takes what
// it needs from them.
Resolved resolve(const Tree& tree, Problems& problems) {
    Resolved out;
    if (rawImage(tree, problems, out)) return out;
    Numbered names = number(tree, problems);
    if (tree.settings.anyCase.value_or(false)) addCaseForms(names);
    return Lowering(problems, names, tree.settings).run(tree);
}

}  // namespace language
