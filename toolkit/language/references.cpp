// References: the names, numbers and texts of operands as their bytes, each
// checked against the kind its operand takes.
#include "language/resolver.h"

namespace language {

namespace {

using Kind = database::Operand;

// "Did you mean": the author's names are case-sensitive, so a name that
// differs only in case is the likeliest meaning.
std::string suggest(const std::string& name, const std::vector<std::string>& known) {
    for (const std::string& k : known) {
        if (k.size() == name.size() && lower(k) == lower(name)) return " (did you mean '" + k + "'?)";
    }
    return diagnostics::suggestion(name, known);
}

std::string article(const std::string& word) {
    return (std::string("aeiou").find(word[0]) != std::string::npos ? "an " : "a ") + word;
}

}  // namespace

std::string References::kindName(Kind kind) {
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

std::string References::shown(const Ref& r) {
    switch (r.kind) {
    case Ref::TEXT: return "a text";
    case Ref::STAR: return "'*'";
    case Ref::NUMBER: return "the number " + r.text;
    case Ref::NAME: break;
    }
    return "'" + r.text + "'";
}

std::optional<int> References::numberRef(const Ref& r) {
    if (r.number > 255) {
        error(r.where, "number " + numberAsWritten(r.text) + " is out of range 0 to 255");
        return std::nullopt;
    }
    return static_cast<int>(r.number);
}

std::optional<int> References::named(Names& names, const Ref& r) {
    if (r.kind == Ref::NUMBER) return numberRef(r);
    if (r.kind != Ref::NAME) {
        error(r.where, "expected " + article(names.kind) + ", found " + shown(r));
        return std::nullopt;
    }
    if (Entity* e = names.find(r.text)) return e->number;
    error(r.where, "unknown " + names.kind + " '" + r.text + "'" + suggest(r.text, names.known()));
    return std::nullopt;
}

std::optional<int> References::wordRef(const Ref& r, bool starAllowed) {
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
    if (known == n_.wordNames.end()) {
        std::vector<std::string> names;
        for (const auto& [name, info] : n_.wordNames) names.push_back(name);
        error(r.where, "unknown word '" + r.text + "'" + suggest(r.text, names));
        return std::nullopt;
    }
    return wordNumber(known->second);
}

int References::wordNumber(const WordInfo& w) const {
    switch (w.kind) {
    case WordKind::DIRECTION: return n_.directions.entities[w.entity].number;
    case WordKind::WORD: return n_.words.entities[w.entity].number;
    case WordKind::NOUN: break;
    }
    return 128 + n_.objects.entities[w.entity].number;
}

std::optional<int> References::mask(const Operand& op) {
    int value = 0;
    bool ok = true;
    for (const Ref& r : op.parts) {
        if (r.kind == Ref::NAME) {
            Entity* e = n_.attributes.find(r.text);
            if (!e) {
                error(r.where, "unknown attribute '" + r.text + "'" +
                                   suggest(r.text, n_.attributes.known()));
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

std::optional<int> References::operand(Kind kind, const Operand& op, const Step& step) {
    if (kind == Kind::MASK) return mask(op);
    if (op.parts.size() > 1) {
        error(op.parts[1].where, "only a mask joins names with '|'; expected " + article(kindName(kind)));
        return std::nullopt;
    }
    const Ref& r = op.parts[0];
    switch (kind) {
    case Kind::LOCATION: return named(n_.locations, r);
    case Kind::OBJECT: return named(n_.objects, r);
    case Kind::FLAG: return named(n_.flags, r);
    case Kind::MESSAGE:
        if (r.kind == Ref::TEXT) return textMessage(r, step);
        return named(n_.messages, r);
    case Kind::CONDITION:
    case Kind::ACTION: {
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

std::optional<int> References::textMessage(const Ref& r, const Step& step) {
    const auto it = n_.inlineOf.find(&step);
    if (it == n_.inlineOf.end()) {
        error(r.where, "expected a message, found a text");
        return std::nullopt;
    }
    return n_.messages.entities[it->second].number;
}

}  // namespace language
