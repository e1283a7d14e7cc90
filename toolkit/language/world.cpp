// The forms that describe the world, lowered to the declarations an author
// would write by hand: a rule's block of cases to one rule per case, a
// description to an examine rule, an exit with a condition to the rules that
// move the player or refuse. What comes out is an ordinary tree, so the
// resolver, the budget and the decompiler know nothing of these forms.
#include <algorithm>
#include <iterator>

#include "database/database.h"
#include "language/syntax.h"

namespace language {

namespace {

Ref named(std::string text, const Position& where) { return {Ref::NAME, std::move(text), 0, where}; }

Step step(bool condition, std::string name, const Position& where, std::vector<Ref> operands = {}) {
    Step s;
    s.condition = condition;
    s.name = std::move(name);
    s.where = where;
    for (Ref& r : operands) {
        const Position at = r.where;
        s.operands.push_back({{std::move(r)}, at});
    }
    return s;
}

Declaration ruleOf(const Position& where, Ref verb, Ref noun) {
    Declaration d;
    d.kind = DeclKind::RULE;
    d.where = where;
    d.verb = std::move(verb);
    d.noun = std::move(noun);
    return d;
}

// Whether the steps end their list themselves (`stop`, `describe`, `die`,
// ...), so that the scan goes no further.
bool endsItself(const std::vector<Step>& steps) {
    const auto last = std::find_if(steps.rbegin(), steps.rend(), [](const Step& s) { return !s.condition; });
    if (last == steps.rend() || last->raw) return false;
    const database::CodeInfo* info = database::actionNamed(last->name);
    return info && info->endsList;
}

// One rule for each case of a block: the head and the shared conditions,
// then the case's own, its actions, and `stop` unless they end the list
// already, so that the first case that passes is the only one run.
void addCases(Declaration& block, std::vector<Declaration>& into) {
    for (Case& c : block.cases) {
        Declaration d = ruleOf(c.where, block.verb, block.noun);
        d.part = block.part;
        d.steps = block.steps;
        const bool ended = endsItself(c.steps);
        std::move(c.steps.begin(), c.steps.end(), std::back_inserter(d.steps));
        if (!ended) d.steps.push_back(step(false, "STOP", c.where));
        into.push_back(std::move(d));
    }
}

// An exit with a condition: one rule moves the player when it passes, as the
// exit would; one answers with the refusal, when there is one, when not.
void addExit(const Declaration& location, ExitLine& x, std::vector<Declaration>& into) {
    const Position& where = x.word.where;
    Declaration go = ruleOf(where, x.word, {Ref::STAR, "", 0, where});
    go.steps.push_back(step(true, "AT", where, {named(location.name, location.nameWhere)}));
    go.steps.push_back(std::move(*x.condition));
    go.steps.push_back(step(false, "SET_LOCATION", x.destination.where, {x.destination}));
    go.steps.push_back(step(false, "DESCRIBE", where));
    into.push_back(std::move(go));
    if (!x.refusal) return;
    Declaration no = ruleOf(x.refusal->where, x.word, {Ref::STAR, "", 0, where});
    no.steps.push_back(step(true, "AT", where, {named(location.name, location.nameWhere)}));
    no.steps.push_back(step(false, "MESSAGE", x.refusal->where, {*x.refusal}));
    no.steps.push_back(step(false, "STOP", x.refusal->where));
    into.push_back(std::move(no));
}

// A description answers `examine` of the thing while it is here (scenery:
// while the player is at its place), before the library's own reply.
Declaration examineRule(const Declaration& owner, const Description& desc) {
    const bool scenery = owner.kind == DeclKind::LOCATION;
    Declaration d =
        ruleOf(desc.where, named("examine", desc.where), scenery ? *desc.word : named(owner.name, owner.nameWhere));
    d.steps.push_back(step(true, scenery ? "AT" : "PRESENT", desc.where, {named(owner.name, owner.nameWhere)}));
    d.steps.push_back(step(false, "MESSAGE", desc.text.where, {{Ref::TEXT, desc.text.bytes, 0, desc.text.where}}));
    d.steps.push_back(step(false, "STOP", desc.where));
    d.beforePart = "examine";
    return d;
}

}  // namespace

void lowerWorld(Tree& tree) {
    std::vector<Declaration> out, exits, examines;
    out.reserve(tree.declarations.size());
    for (Declaration& d : tree.declarations) {
        for (const Description& desc : d.descriptions) {
            if (!d.name.empty()) examines.push_back(examineRule(d, desc));
        }
        d.descriptions.clear();
        if (d.kind == DeclKind::LOCATION && !d.name.empty()) {
            for (ExitLine& x : d.exits) {
                if (x.condition) addExit(d, x, exits);
            }
            std::erase_if(d.exits, [](const ExitLine& x) { return x.condition.has_value(); });
        }
        if (d.kind == DeclKind::RULE && !d.cases.empty()) {
            addCases(d, out);
            continue;
        }
        out.push_back(std::move(d));
    }
    // The exits' rules before the game's first rule: they are tried first,
    // as the exits of the location table are.
    const auto firstRule =
        std::find_if(out.begin(), out.end(), [](const Declaration& d) { return d.kind == DeclKind::RULE; });
    out.insert(firstRule, std::make_move_iterator(exits.begin()), std::make_move_iterator(exits.end()));
    std::move(examines.begin(), examines.end(), std::back_inserter(out));
    tree.declarations = std::move(out);
}

}  // namespace language
