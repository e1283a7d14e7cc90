// References: the names, numbers and texts of operands as their bytes, each
// checked against the kind its operand takes.
#include "language/resolver.h"

#include <algorithm>
#include <cctype>

namespace language {

namespace {

using Kind = database::Operand;

// Chooses by the first letter alone: "object" gives "an object", "flag" gives "a flag". The hints
// in named and wordRef compare against these exact strings, so a change of wording here would
// switch them off.
std::string article(const std::string& word) {
    return (std::string("aeiou").find(word[0]) != std::string::npos ? "an " : "a ") + word;
}

// Keeps the first 40 bytes and marks the cut with three dots; a text of exactly 40 bytes is shown
// whole.
std::string quotedText(const std::string& bytes) {
    return "\"" + (bytes.size() > 40 ? bytes.substr(0, 40) + "..." : bytes) + "\"";
}

}  // namespace

// Kinds without a case here read as "number", which matches operand: its default branch accepts a
// written number and nothing else.
std::string References::kindName(Kind kind) {
    switch (kind) {
        case Kind::LOCATION:
            return "location";
        case Kind::OBJECT:
            return "object";
        case Kind::FLAG:
            return "flag";
        case Kind::MESSAGE:
            return "message";
        case Kind::MASK:
            return "mask";
        case Kind::CONDITION:
            return "condition";
        case Kind::ACTION:
            return "action";
        default:
            return "number";
    }
}

std::string References::shown(const Ref& r) {
    switch (r.kind) {
        case Ref::TEXT:
            return "a text";
        case Ref::STAR:
            return "'*'";
        case Ref::NUMBER:
            return "the number " + r.text;
        case Ref::NAME:
            break;
    }
    return "'" + r.text + "'";
}

// 255 passes and 256 is refused. The error is reported here, so a caller that gets nothing back
// need not report it again.
std::optional<int> References::numberRef(const Ref& r) {
    if (r.number > 255) {
        error(r.where, "number " + numberAsWritten(r.text) + " is out of range 0 to 255");
        return std::nullopt;
    }
    return static_cast<int>(r.number);
}

// Looks for exactly this name among the other kinds. They are tried in the listed order and the
// first hit wins, so a name shared by an object and a flag is reported as "an object".
std::string References::otherKind(const std::string& name, const std::string& expected) const {
    for (const Names* names :
         {&n_.objects, &n_.locations, &n_.flags, &n_.messages, &n_.attributes, &n_.words, &n_.directions}) {
        if (names->kind != expected && names->index.count(name)) return article(names->kind);
    }
    return "";
}

// nearest_ is keyed by the list's address and the name sought. A fresh key starts as an empty
// string and is then filled, and a search that finds nothing is remembered too. Names added to a
// list after a search would not change the remembered answer.
const std::string& References::nearestOf(const Names& names, const std::string& name) const {
    const auto [it, fresh] = nearest_.try_emplace({&names, name});
    if (fresh) it->second = names.nearest(name);
    return it->second;
}

// Shares nearest_ with nearestOf; the address of wordNames in the key keeps these answers apart
// from those for the list of plain words.
const std::string& References::nearestWord(const std::string& name) const {
    const auto [it, fresh] = nearest_.try_emplace({&n_.wordNames, name});
    if (fresh) {
        diagnostics::Nearest near(name);
        for (const auto& [known, info] : n_.wordNames) near.offer(known);
        it->second = near.best();
    }
    return it->second;
}

std::pair<std::string, std::string> References::nearOther(const std::string& name, const std::string& expected) const {
    for (const Names* names :
         {&n_.objects, &n_.locations, &n_.flags, &n_.messages, &n_.attributes, &n_.words, &n_.directions}) {
        // A direction is itself a valid word, so when a word is expected a near direction must not
        // be presented as a thing of the wrong kind.
        if (names->kind == expected || (expected == "word" && names->kind == "direction")) continue;
        if (const std::string meant = nearestOf(*names, name); !meant.empty()) {
            return {article(names->kind), meant};
        }
    }
    return {};
}

// Compares without regard to case and returns the first match in vocabulary order. The size test
// comes first, so std::equal cannot read past the end of wanted.
const VocabularyText* References::textNamed(const std::string& name) const {
    const std::string wanted = lower(name);
    const auto same = [](char c, char w) {
        // std::tolower is undefined for negative values other than EOF, so a byte above 127 has to
        // pass through unsigned char.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c))) == w;
    };
    for (const VocabularyText& v : n_.vocabulary) {
        if (v.text.size() == wanted.size() && std::equal(v.text.begin(), v.text.end(), wanted.begin(), same)) return &v;
    }
    return nullptr;
}

// The entity index is meaningful only together with its kind. For a noun it points into the
// objects, so the noun "lantern" of object 'lamp' yields the word name 'lamp'.
std::string References::wordName(const VocabularyText& v) const {
    const Names& names = v.kind == WordKind::DIRECTION ? n_.directions
                         : v.kind == WordKind::WORD    ? n_.words
                                                       : n_.objects;
    return names.entities[v.entity].name;
}

// A written number passes after the byte check alone, whether or not anything carries it. An
// unknown name gets at most one error, trying the surest explanation first: the same name in
// another kind, then a noun's text, then a near name. step may be null and serves only the hint
// for AT.
std::optional<int> References::named(Names& names, const Ref& r, const Step* step) {
    if (r.kind == Ref::NUMBER) return numberRef(r);
    if (r.kind != Ref::NAME) {
        error(r.where, "expected " + article(names.kind) + ", found " + shown(r));
        return std::nullopt;
    }
    if (Entity* e = names.find(r.text)) return e->number;
    if (n_.skippedNames.count(r.text)) return std::nullopt;  // its declaration is already in error
    if (!suggesting()) {
        error(r.where, "unknown " + names.kind + " '" + r.text + "'");
        return std::nullopt;
    }
    const std::string meant = nearestOf(names, r.text);
    if (const std::string other = otherKind(r.text, names.kind); !other.empty()) {
        std::string hint;
        // Rewrites the whole condition: for 'at lamp', where lamp is an object, the hint offers
        // 'if present lamp', and for 'not_at lamp' it offers 'if absent lamp'.
        if (step && step->condition && (step->name == "AT" || step->name == "NOT_AT") && other == "an object") {
            hint = ": 'if " + std::string(step->name == "AT" ? "present " : "absent ") + r.text +
                   "' tests whether it is here";
        } else if (names.kind == "flag" && other == "an attribute") {
            hint = ": an object's attribute is tested with 'attr_any OBJECT " + r.text + "'";
        }
        problems_.error(
            r.where,
            "'" + r.text + "' is " + other + ", not " + article(names.kind) + hint + diagnostics::didYouMean(meant),
            meant);
        return std::nullopt;
    }
    if (const VocabularyText* v = textNamed(r.text); v && v->kind == WordKind::NOUN && names.kind == "object") {
        const std::string object = wordName(*v);
        problems_.error(r.where,
                        "unknown object '" + r.text + "': " + quotedText(v->text) + " is a noun of object '" + object +
                            "'" + diagnostics::didYouMean(object),
                        object);
        return std::nullopt;
    }
    // A near name of the right kind has priority, so this branch needs meant to be empty;
    // otherwise the last error below offers meant.
    if (const auto [kind, other] = nearOther(r.text, names.kind); meant.empty() && !other.empty()) {
        problems_.error(
            r.where, "unknown " + names.kind + " '" + r.text + "'; '" + other + "' is near, but it is " + kind, other);
        return std::nullopt;
    }
    problems_.error(r.where, "unknown " + names.kind + " '" + r.text + "'" + diagnostics::didYouMean(meant), meant);
    return std::nullopt;
}

// When rule is given, r must be that rule's own verb or noun and not a copy, because the corrected
// header is built by comparing addresses. With a null rule the example is the word alone.
std::optional<int> References::wordRef(const Ref& r, bool starAllowed, const Declaration* rule) {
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
    const auto known = n_.wordNames.find(r.text);
    if (known != n_.wordNames.end()) return wordNumber(known->second);
    if (n_.skippedNames.count(r.text)) return std::nullopt;  // its declaration is already in error
    if (!suggesting()) {
        error(r.where, "unknown word '" + r.text + "'");
        return std::nullopt;
    }
    // A text the player types, written where the word's name belongs.
    if (const VocabularyText* v = textNamed(r.text)) {
        const std::string word = wordName(*v);
        // The rule's header as it should read, or the word alone in an exit.
        // Built by appending: g++ 12 at -O3 takes "x" + a temporary for an
        // overlapping copy (-Wrestrict).
        std::string example = word;
        if (rule) {
            // Replaces the part being reported by its identity, not its text: in 'on lantern
            // lantern' just the one at fault is exchanged and the other stays as written.
            const auto side = [&](const Ref& x) { return &x == &r ? word : x.kind == Ref::STAR ? "*" : x.text; };
            const bool noNoun = rule->rule->noun.kind == Ref::STAR && rule->rule->noun.where.line == 0;
            example = rule->rule->everyTurn ? "every turn on " : "on ";
            // For 'on get lantern', with "lantern" a noun of object 'lamp', the pieces are "on ",
            // "get" and " lamp", giving 'on get lamp'.
            example += side(rule->rule->verb);
            if (!noNoun) example.append(" ").append(side(rule->rule->noun));
        }
        std::string what = v->kind == WordKind::NOUN ? "a noun of object '" : "a text of ";
        if (v->kind != WordKind::NOUN) what.append(v->kind == WordKind::WORD ? "word '" : "direction '");
        what.append(word).append(v->kind == WordKind::NOUN ? "', whose word has the object's name" : "'");
        problems_.error(
            r.where,
            "unknown word '" + r.text + "': " + quotedText(v->text) + " is " + what + ": write '" + example + "'",
            word);
        return std::nullopt;
    }
    const std::string meant = nearestWord(r.text);
    if (const std::string other = otherKind(r.text, "word"); !other.empty()) {
        const std::string hint =
            other == "an object" ? ": a noun line (noun \"" + r.text + "\") under the object makes a word of that name"
                                 : "";
        problems_.error(r.where,
                        "'" + r.text + "' is " + other + ", not a word" + hint + diagnostics::didYouMean(meant), meant);
        return std::nullopt;
    }
    if (const auto [kind, other] = nearOther(r.text, "word"); meant.empty() && !other.empty()) {
        const std::string hint = kind == "an object" ? " without nouns: a noun line (noun \"" + other +
                                                           "\") under it makes a word of that name"
                                                     : "";
        problems_.error(r.where, "unknown word '" + r.text + "'; '" + other + "' is near, but it is " + kind + hint,
                        other);
        return std::nullopt;
    }
    problems_.error(r.where, "unknown word '" + r.text + "'" + diagnostics::didYouMean(meant), meant);
    return std::nullopt;
}

// A noun has no number of its own: it is 128 plus the object's number, so object 3 is word 131.
// The entities must have their numbers by now.
int References::wordNumber(const WordInfo& w) const {
    switch (w.kind) {
        case WordKind::DIRECTION:
            return n_.directions.entities[w.entity].number;
        case WordKind::WORD:
            return n_.words.entities[w.entity].number;
        case WordKind::NOUN:
            break;
    }
    return 128 + n_.objects.entities[w.entity].number;
}

// Attribute n contributes bit n and a number contributes its own bits: attributes 0 and 3 joined
// with 4 give 1 | 8 | 4 = 13. A bad part clears ok but the loop goes on, so that the remaining
// parts are checked too.
std::optional<int> References::mask(const Operand& op) {
    int value = 0;
    bool ok = true;
    for (const Ref& r : op.parts) {
        if (r.kind == Ref::NAME) {
            Entity* e = n_.attributes.find(r.text);
            if (!e) {
                // Called for its error message alone; find has just failed, so the result is known
                // to be empty.
                named(n_.attributes, r);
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
    // Inverts the joined value, not each part: 13 becomes 242. The 255 drops the higher bits that
    // ~ sets in an int.
    if (op.inverted) value = 255 & ~value;
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Masks are handled first because they alone may have several parts. The operand must have at
// least one part, since the first is read without a test.
std::optional<int> References::operand(Kind kind, const Operand& op, const Step& step) {
    if (kind == Kind::MASK) return mask(op);
    if (op.parts.size() > 1) {
        error(op.parts[1].where, "only a mask joins names with '|'; expected " + article(kindName(kind)));
        return std::nullopt;
    }
    const Ref& r = op.parts[0];
    switch (kind) {
        case Kind::LOCATION:
            return named(n_.locations, r, &step);
        case Kind::OBJECT:
            return named(n_.objects, r, &step);
        case Kind::FLAG:
            return named(n_.flags, r, &step);
        case Kind::MESSAGE:
            if (r.kind == Ref::TEXT) return textMessage(r, step);
            return named(n_.messages, r, &step);
        case Kind::CONDITION:
        case Kind::ACTION: {
            // A code written as a number is passed on without being looked up, so the table does
            // not limit it.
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
            // Tries the opposite table before any spelling search: a correctly spelled name of the
            // wrong sort needs a different message from a misspelled one.
            if (condition ? database::actionNamed(upper(r.text)) : database::conditionNamed(upper(r.text))) {
                error(r.where, "'" + r.text + "' is " +
                                   (condition ? "an action, not a condition" : "a condition, not an action"));
                return std::nullopt;
            }
            std::vector<std::string> names;
            for (const database::CodeInfo& c : condition ? database::conditionCodes() : database::actionCodes()) {
                names.push_back(lower(std::string(c.name)));
            }
            // Both sides are in lower case, so a difference of case does not count against a
            // candidate.
            const std::string meant = diagnostics::nearest(lower(r.text), names);
            problems_.error(r.where, "unknown " + kindName(kind) + " '" + r.text + "'" + diagnostics::didYouMean(meant),
                            meant);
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

// The message is found by the step's address, so the steps must stay where they were when inlineOf
// was filled.
std::optional<int> References::textMessage(const Ref& r, const Step& step) {
    const auto it = n_.inlineOf.find(&step);
    if (it == n_.inlineOf.end()) {
        error(r.where, "expected a message, found a text");
        return std::nullopt;
    }
    return n_.messages.entities[it->second].number;
}

}  // namespace language
