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

// The library's part that gives doors their attributes and replies.
constexpr std::string_view doorsPart = "doors";

Operand maskOf(const char* attribute, const Position& where, bool inverted = false) {
    Operand op{{named(attribute, where)}, where, inverted};
    return op;
}

Step attributeStep(bool condition, const char* code, const Declaration& door, const char* attribute,
                   bool inverted = false) {
    Step s = step(condition, code, door.nameWhere, {named(door.name, door.nameWhere)});
    s.operands.push_back(maskOf(attribute, door.nameWhere, inverted));
    return s;
}

Step say(const std::string& message, const Position& where) {
    return step(false, "MESSAGE", where, {named(message, where)});
}

// A block of cases for one command on the door, as the author would write it.
void addDoorRule(const Declaration& door, const char* verb, std::vector<std::vector<Step>> cases,
                 std::vector<Declaration>& into) {
    Declaration block = ruleOf(door.where, named(verb, door.where), named(door.name, door.nameWhere));
    for (std::vector<Step>& c : cases) block.cases.push_back({door.where, false, std::move(c)});
    addCases(block, into);
}

// A door: an object out of play (the places' texts tell of it) whose
// attributes `opened` and `locked` are its state; its exits are rules that
// are refused while it is shut, and `open`, `close`, `unlock` and `lock` of
// it have rules after the game's own, each reply a message of the library.
void addDoor(Declaration& d, std::vector<Declaration>& rules, std::vector<Declaration>& exits) {
    const Door& door = *d.door;
    const Position& at = d.nameWhere;
    std::vector<std::string> places;
    for (const DoorSide& side : door.sides) {
        if (std::find(places.begin(), places.end(), side.from.text) == places.end()) places.push_back(side.from.text);
        Declaration go = ruleOf(side.word.where, side.word, {Ref::STAR, "", 0, at});
        go.steps.push_back(step(true, "AT", side.from.where, {side.from}));
        go.steps.push_back(attributeStep(true, "ATTR_ANY", d, "opened"));
        go.steps.push_back(step(false, "SET_LOCATION", side.to.where, {side.to}));
        go.steps.push_back(step(false, "DESCRIBE", side.word.where));
        exits.push_back(std::move(go));
        Declaration no = ruleOf(side.word.where, side.word, {Ref::STAR, "", 0, at});
        no.steps.push_back(step(true, "AT", side.from.where, {side.from}));
        no.steps.push_back(say("door_shut", side.word.where));
        no.steps.push_back(step(false, "STOP", side.word.where));
        exits.push_back(std::move(no));
    }
    Declaration away = ruleOf(d.where, {Ref::STAR, "", 0, at}, named(d.name, at));
    for (const std::string& place : places) away.steps.push_back(step(true, "NOT_AT", at, {named(place, at)}));
    away.steps.push_back(say("not_here", at));
    away.steps.push_back(step(false, "STOP", at));
    rules.push_back(std::move(away));
    addDoorRule(d, "open",
                {{attributeStep(true, "ATTR_ANY", d, "opened"), say("door_is_open", at)},
                 {attributeStep(true, "ATTR_ANY", d, "locked"), say("door_locked", at)},
                 {attributeStep(false, "ATTR_OR", d, "opened"), say("door_opens", at)}},
                rules);
    addDoorRule(d, "close",
                {{attributeStep(true, "ATTR_NONE", d, "opened"), say("door_is_shut", at)},
                 {attributeStep(false, "ATTR_AND", d, "opened", true), say("door_closes", at)}},
                rules);
    if (door.key) {
        const Ref& key = *door.key;
        addDoorRule(d, "unlock",
                    {{attributeStep(true, "ATTR_NONE", d, "locked"), say("door_not_locked", at)},
                     {step(true, "NOT_CARRIED", key.where, {key}), say("door_no_key", at)},
                     {attributeStep(false, "ATTR_AND", d, "locked", true), say("door_unlocks", at)}},
                    rules);
        addDoorRule(d, "lock",
                    {{attributeStep(true, "ATTR_ANY", d, "locked"), say("door_is_locked", at)},
                     {attributeStep(true, "ATTR_ANY", d, "opened"), say("door_open_first", at)},
                     {step(true, "NOT_CARRIED", key.where, {key}), say("door_no_key", at)},
                     {attributeStep(false, "ATTR_OR", d, "locked"), say("door_locks", at)}},
                    rules);
    }
    for (const Description& desc : d.descriptions) {
        Declaration e = ruleOf(desc.where, named("examine", desc.where), named(d.name, at));
        e.steps.push_back(step(false, "MESSAGE", desc.text.where, {{Ref::TEXT, desc.text.bytes, 0, desc.text.where}}));
        e.steps.push_back(step(false, "STOP", desc.where));
        rules.push_back(std::move(e));
    }
    d.descriptions.clear();
    Declaration rest = ruleOf(d.where, {Ref::STAR, "", 0, at}, named(d.name, at));
    rest.steps.push_back(say("door_only", at));
    rest.steps.push_back(step(false, "STOP", at));
    rules.push_back(std::move(rest));
    // Its start: out of play, shut or open, locked or not.
    d.place = Place::NOWHERE;
    Operand state{{}, at};
    if (door.open) state.parts.push_back(named("opened", at));
    if (door.locked) state.parts.push_back(named("locked", at));
    if (!state.parts.empty()) d.attributes = std::move(state);
}

// The words of the doors' commands, after the game's declarations, unless it
// declares them itself.
void addDoorWords(std::vector<Declaration>& declarations, const Position& where) {
    const std::vector<std::vector<std::string_view>> words = {
        {"open", "open"}, {"close", "close", "shut"}, {"unlock", "unlock"}, {"lock", "lock"}};
    for (const std::vector<std::string_view>& word : words) {
        const std::string name(word[0]);
        if (std::any_of(declarations.begin(), declarations.end(), [&](const Declaration& d) {
                return (d.kind == DeclKind::WORD || d.kind == DeclKind::DIRECTION) && d.name == name;
            })) {
            continue;
        }
        Declaration d;
        d.kind = DeclKind::WORD;
        d.name = name;
        d.where = d.nameWhere = where;
        for (std::size_t t = 1; t < word.size(); ++t) d.texts.push_back({std::string(word[t]), where});
        declarations.push_back(std::move(d));
    }
}

// Whether the game takes the library's part of that name.
bool takesPart(const Tree& tree, std::string_view part) {
    return tree.settings.library && std::none_of(tree.settings.leftOut.begin(), tree.settings.leftOut.end(),
                                                 [&](const Ref& r) { return r.text == part; });
}

}  // namespace

void lowerWorld(Tree& tree, Problems& problems) {
    std::vector<Declaration> out, exits, examines, doors;
    out.reserve(tree.declarations.size());
    std::optional<Position> firstDoor;
    for (Declaration& d : tree.declarations) {
        if (d.door && !d.name.empty()) {
            if (!takesPart(tree, doorsPart)) {
                problems.error(d.where,
                               "a door needs the standard library's part 'doors' (its replies and the "
                               "attributes 'opened' and 'locked'): take the library with 'use standard'" +
                                   std::string(tree.settings.library ? ", without leaving 'doors' out" : ""));
            } else if (d.nouns.empty()) {
                problems.error(d.nameWhere,
                               "door '" + d.name + "' needs a noun line for the player to name it: " + "noun \"door\"");
            } else {
                if (!firstDoor) firstDoor = d.where;
                addDoor(d, doors, exits);
            }
        }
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
    if (firstDoor) addDoorWords(out, *firstDoor);
    std::move(doors.begin(), doors.end(), std::back_inserter(out));
    std::move(examines.begin(), examines.end(), std::back_inserter(out));
    tree.declarations = std::move(out);
}

}  // namespace language
