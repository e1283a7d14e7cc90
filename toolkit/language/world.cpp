// The forms that describe the world, lowered to the declarations an author
// would write by hand: a rule's block of cases to one rule per case, a
// description to an examine rule, an exit with a condition to the rules that
// move the player or refuse. What comes out is an ordinary tree, so the
// resolver, the budget and the decompiler know nothing of these forms.
#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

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
    d.rule->verb = std::move(verb);
    d.rule->noun = std::move(noun);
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
    for (Case& c : block.rule->cases) {
        Declaration d = ruleOf(c.where, block.rule->verb, block.rule->noun);
        d.part = block.part;
        d.rule->steps = block.rule->steps;
        const bool ended = endsItself(c.steps);
        std::move(c.steps.begin(), c.steps.end(), std::back_inserter(d.rule->steps));
        if (!ended) d.rule->steps.push_back(step(false, "STOP", c.where));
        into.push_back(std::move(d));
    }
}

// The dark places of a game, by name: while the player is in one, flag
// `dark` is set.
using DarkPlaces = std::set<std::string>;

// The flag's step before a move from one place to another (`from` empty when
// it may be any), or none when it keeps its value.
std::optional<Step> darkStep(const DarkPlaces& dark, const std::string& from, const std::string& to,
                             const Position& where) {
    if (dark.empty()) return std::nullopt;
    const bool into = dark.count(to) > 0;
    if (!from.empty() && into == (dark.count(from) > 0)) return std::nullopt;
    return step(false, into ? "SET_FLAG" : "CLEAR_FLAG", where, {named("dark", where)});
}

// A move as a rule makes it: the dark flag first, so that the place is
// described as it is, then the move and the description.
void addMove(std::vector<Step>& steps, const DarkPlaces& dark, const std::string& from, const Ref& to,
             const Position& where) {
    if (std::optional<Step> flag = darkStep(dark, from, to.text, where)) steps.push_back(std::move(*flag));
    steps.push_back(step(false, "SET_LOCATION", to.where, {to}));
    steps.push_back(step(false, "DESCRIBE", where));
}

// An exit with a condition: one rule moves the player when it passes, as the
// exit would; one answers with the refusal, when there is one, when not.
// An exit between a dark place and a lit one is the first rule alone.
void addExit(const Declaration& location, ExitLine& x, const DarkPlaces& dark, std::vector<Declaration>& into) {
    const Position& where = x.word.where;
    Declaration go = ruleOf(where, x.word, {Ref::STAR, "", 0, where});
    go.rule->steps.push_back(step(true, "AT", where, {named(location.name, location.nameWhere)}));
    if (x.condition) go.rule->steps.push_back(std::move(*x.condition));
    addMove(go.rule->steps, dark, location.name, x.destination, where);
    into.push_back(std::move(go));
    if (!x.refusal) return;
    Declaration no = ruleOf(x.refusal->where, x.word, {Ref::STAR, "", 0, where});
    no.rule->steps.push_back(step(true, "AT", where, {named(location.name, location.nameWhere)}));
    no.rule->steps.push_back(step(false, "MESSAGE", x.refusal->where, {*x.refusal}));
    no.rule->steps.push_back(step(false, "STOP", x.refusal->where));
    into.push_back(std::move(no));
}

// A description answers `examine` of the thing while it is here (scenery:
// while the player is at its place), before the library's own reply.
Declaration examineRule(const Declaration& owner, const Description& desc) {
    const bool scenery = owner.kind == DeclKind::LOCATION;
    Declaration d =
        ruleOf(desc.where, named("examine", desc.where), scenery ? *desc.word : named(owner.name, owner.nameWhere));
    d.rule->steps.push_back(step(true, scenery ? "AT" : "PRESENT", desc.where, {named(owner.name, owner.nameWhere)}));
    d.rule->steps.push_back(
        step(false, "MESSAGE", desc.text.where, {{Ref::TEXT, desc.text.bytes, 0, desc.text.where}}));
    d.rule->steps.push_back(step(false, "STOP", desc.where));
    d.rule->beforePart = "examine";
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
    for (std::vector<Step>& c : cases) block.rule->cases.push_back({door.where, false, std::move(c)});
    addCases(block, into);
}

// A door: an object out of play (the places' texts tell of it) whose
// attributes `opened` and `locked` are its state; its exits are rules that
// are refused while it is shut, and `open`, `close`, `unlock` and `lock` of
// it have rules after the game's own, each reply a message of the library.
void addDoor(Declaration& d, const DarkPlaces& dark, std::vector<Declaration>& rules, std::vector<Declaration>& exits) {
    const Door& door = *d.object->door;
    const Position& at = d.nameWhere;
    std::vector<std::string> places;
    for (const DoorSide& side : door.sides) {
        if (std::find(places.begin(), places.end(), side.from.text) == places.end()) places.push_back(side.from.text);
        Declaration go = ruleOf(side.word.where, side.word, {Ref::STAR, "", 0, at});
        go.rule->steps.push_back(step(true, "AT", side.from.where, {side.from}));
        go.rule->steps.push_back(attributeStep(true, "ATTR_ANY", d, "opened"));
        addMove(go.rule->steps, dark, side.from.text, side.to, side.word.where);
        exits.push_back(std::move(go));
        Declaration no = ruleOf(side.word.where, side.word, {Ref::STAR, "", 0, at});
        no.rule->steps.push_back(step(true, "AT", side.from.where, {side.from}));
        no.rule->steps.push_back(say("door_shut", side.word.where));
        no.rule->steps.push_back(step(false, "STOP", side.word.where));
        exits.push_back(std::move(no));
    }
    Declaration away = ruleOf(d.where, {Ref::STAR, "", 0, at}, named(d.name, at));
    for (const std::string& place : places) away.rule->steps.push_back(step(true, "NOT_AT", at, {named(place, at)}));
    away.rule->steps.push_back(say("not_here", at));
    away.rule->steps.push_back(step(false, "STOP", at));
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
        e.rule->steps.push_back(
            step(false, "MESSAGE", desc.text.where, {{Ref::TEXT, desc.text.bytes, 0, desc.text.where}}));
        e.rule->steps.push_back(step(false, "STOP", desc.where));
        rules.push_back(std::move(e));
    }
    d.descriptions.clear();
    Declaration rest = ruleOf(d.where, {Ref::STAR, "", 0, at}, named(d.name, at));
    rest.rule->steps.push_back(say("door_only", at));
    rest.rule->steps.push_back(step(false, "STOP", at));
    rules.push_back(std::move(rest));
    // Its start: out of play, shut or open, locked or not.
    d.object->place = Place::NOWHERE;
    Operand state{{}, at};
    if (door.open) state.parts.push_back(named("opened", at));
    if (door.locked) state.parts.push_back(named("locked", at));
    if (!state.parts.empty()) d.object->attributes = std::move(state);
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

// What gives light: an object while it is held and its attribute (or the
// flag) named in `light when NAME` is set.
struct LightSource {
    std::string object;
    Ref lit;
    bool attribute = true;
};

Step litTest(const LightSource& l) {
    Step s = step(true, l.attribute ? "ATTR_ANY" : "FLAG_SET", l.lit.where,
                  {l.attribute ? named(l.object, l.lit.where) : l.lit});
    if (l.attribute) s.operands.push_back({{l.lit}, l.lit.where});
    return s;
}

// Flag `light` at the head of the status table: cleared, then set for each
// source lit and held, so that it is right before the game's own every-turn
// rules and before the next command.
void addLight(const std::vector<LightSource>& sources, std::vector<Declaration>& into) {
    const Position& where = sources.front().lit.where;
    Declaration off = ruleOf(where, {Ref::STAR, "", 0, where}, {Ref::STAR, "", 0, where});
    off.rule->everyTurn = true;
    off.rule->steps.push_back(step(false, "CLEAR_FLAG", where, {named("light", where)}));
    into.push_back(std::move(off));
    for (const LightSource& l : sources) {
        Declaration on = ruleOf(l.lit.where, {Ref::STAR, "", 0, where}, {Ref::STAR, "", 0, where});
        on.rule->everyTurn = true;
        on.rule->steps.push_back(step(true, "HELD", l.lit.where, {named(l.object, l.lit.where)}));
        on.rule->steps.push_back(litTest(l));
        on.rule->steps.push_back(step(false, "SET_FLAG", l.lit.where, {named("light", l.lit.where)}));
        into.push_back(std::move(on));
    }
}

bool names(const Operand& op, const std::string& name) {
    return std::any_of(op.parts.begin(), op.parts.end(),
                       [&](const Ref& r) { return r.kind == Ref::NAME && r.text == name; });
}

// A rule's own moves keep the dark flag as the exits do (`set_location` into
// a dark place sets it, into any other clears it); a light source lit by a
// rule gives light at once, so that a `describe` after it shows the place.
void keepFlags(Declaration& rule, const DarkPlaces& dark, const std::vector<LightSource>& sources) {
    std::vector<Step> steps;
    for (Step& s : rule.rule->steps) {
        const bool move =
            !s.raw && s.name == "SET_LOCATION" && s.operands.size() == 1 && s.operands[0].parts.size() == 1;
        if (move) {
            if (std::optional<Step> flag = darkStep(dark, "", s.operands[0].parts[0].text, s.where))
                steps.push_back(std::move(*flag));
        }
        bool lights = false;
        for (const LightSource& l : sources) {
            if (s.raw || s.operands.empty()) continue;
            if (l.attribute && s.name == "ATTR_OR" && s.operands.size() == 2 && names(s.operands[0], l.object) &&
                names(s.operands[1], l.lit.text))
                lights = true;
            if (!l.attribute && s.name == "SET_FLAG" && names(s.operands[0], l.lit.text)) lights = true;
        }
        const Position where = s.where;
        steps.push_back(std::move(s));
        if (lights) steps.push_back(step(false, "SET_FLAG", where, {named("light", where)}));
    }
    rule.rule->steps = std::move(steps);
}

// Whether the tree declares a name of the kind.
bool declares(const std::vector<Declaration>& declarations, DeclKind kind, const std::string& name) {
    return std::any_of(declarations.begin(), declarations.end(),
                       [&](const Declaration& d) { return d.kind == kind && d.name == name; });
}

// A game that starts in a dark place starts with the flag set.
void startInTheDark(const DarkPlaces& dark, std::vector<Declaration>& out) {
    const Declaration* start = nullptr;
    for (const Declaration& d : out) {
        if (d.kind != DeclKind::LOCATION) continue;
        if (d.pin == 0) {
            start = &d;
            break;
        }
        if (!start && !d.pin) start = &d;
    }
    if (!start || !dark.count(start->name)) return;
    for (Declaration& d : out) {
        if (d.kind == DeclKind::FLAG && d.name == "dark") {
            if (!d.value) d.value = Ref{Ref::NUMBER, "255", 255, d.nameWhere};
            return;
        }
    }
    Declaration flag;
    flag.kind = DeclKind::FLAG;
    flag.name = "dark";
    flag.where = flag.nameWhere = start->where;
    flag.value = Ref{Ref::NUMBER, "255", 255, start->where};
    out.push_back(std::move(flag));
}

}  // namespace

// Declarations that go into the tree at `at`: before the declaration there,
// or in its place (a block's rules for its rule).
struct Insertion {
    std::size_t at;
    std::vector<Declaration> declarations;
    bool replaces;
};

// Makes every insertion (in the order of `at`) in one pass from the end,
// each declaration moved once, within the room the parser left: a source of
// 4 MiB may hold a third of a million declarations, and two vectors of them
// would not fit the compiler's bound.
void splice(std::vector<Declaration>& all, std::vector<Insertion>& insertions) {
    std::size_t grown = all.size();
    for (const Insertion& i : insertions) grown += i.declarations.size() - (i.replaces ? 1 : 0);
    std::size_t read = all.size();
    all.resize(grown);
    std::size_t write = grown;
    for (auto i = insertions.rbegin(); i != insertions.rend(); ++i) {
        const std::size_t kept = i->at + (i->replaces ? 1 : 0);
        for (; read > kept; --read, --write) {
            if (write != read) all[write - 1] = std::move(all[read - 1]);
        }
        if (i->replaces) --read;
        for (auto d = i->declarations.rbegin(); d != i->declarations.rend(); ++d) all[--write] = std::move(*d);
    }
}

void lowerWorld(Tree& tree, Problems& problems) {
    DarkPlaces dark;
    std::vector<LightSource> sources;
    for (const Declaration& d : tree.declarations) {
        if (d.kind == DeclKind::LOCATION && d.dark && !d.name.empty()) dark.insert(d.name);
        if (d.kind != DeclKind::OBJECT || !d.object->lightWhen || d.name.empty()) continue;
        const bool attribute = declares(tree.declarations, DeclKind::ATTRIBUTE, d.object->lightWhen->text);
        if (!attribute && !declares(tree.declarations, DeclKind::FLAG, d.object->lightWhen->text)) {
            problems.error(d.object->lightWhen->where, "unknown attribute or flag '" + d.object->lightWhen->text +
                                                           "': a light source gives light while it is set");
            continue;
        }
        sources.push_back({d.name, *d.object->lightWhen, attribute});
    }
    std::vector<Declaration>& all = tree.declarations;
    std::vector<Declaration> exits, examines, doors;
    std::vector<Insertion> insertions;
    std::optional<std::size_t> firstRule, firstStatus;
    std::optional<Position> firstDoor;
    for (std::size_t i = 0; i < all.size(); ++i) {
        Declaration& d = all[i];
        if (std::as_const(d).object->door && !d.name.empty()) {
            if (!takesPart(tree, doorsPart)) {
                problems.error(d.where,
                               "a door needs the standard library's part 'doors' (its replies and the "
                               "attributes 'opened' and 'locked'): take the library with 'use standard'" +
                                   std::string(tree.settings.library ? ", without leaving 'doors' out" : ""));
            } else if (d.object->nouns.empty()) {
                problems.error(d.nameWhere,
                               "door '" + d.name + "' needs a noun line for the player to name it: " + "noun \"door\"");
            } else {
                if (!firstDoor) firstDoor = d.where;
                addDoor(d, dark, doors, exits);
            }
        }
        for (const Description& desc : d.descriptions) {
            if (!d.name.empty()) examines.push_back(examineRule(d, desc));
        }
        d.descriptions.clear();
        if (d.kind == DeclKind::LOCATION && !d.name.empty()) {
            // Exits with a condition, and those between the dark and the
            // lit, are rules.
            const auto asRule = [&](const ExitLine& x) {
                return x.condition ||
                       (x.destination.kind == Ref::NAME && darkStep(dark, d.name, x.destination.text, d.where));
            };
            for (ExitLine& x : d.exits) {
                if (asRule(x)) addExit(d, x, dark, exits);
            }
            std::erase_if(d.exits, asRule);
        }
        if (d.kind != DeclKind::RULE) continue;
        if (!firstRule) firstRule = i;
        if (d.rule->everyTurn && !firstStatus) firstStatus = i;
        if (!d.rule->cases.empty()) {
            Insertion block{i, {}, true};
            addCases(d, block.declarations);
            for (Declaration& r : block.declarations) keepFlags(r, dark, sources);
            insertions.push_back(std::move(block));
            continue;
        }
        keepFlags(d, dark, sources);
    }
    // The exits' rules before the game's first rule: they are tried first,
    // as the exits of the location table are. The light's rules before the
    // first status rule, after the exits when that is the first rule.
    std::vector<Insertion> before;
    if (!exits.empty()) before.push_back({firstRule.value_or(all.size()), std::move(exits), false});
    if (!sources.empty()) {
        Insertion light{firstStatus.value_or(all.size()), {}, false};
        addLight(sources, light.declarations);
        before.push_back(std::move(light));
    }
    // Each list is in the order of the source; at one place, what goes
    // before a declaration comes ahead of a block that replaces it.
    std::vector<Insertion> ordered;
    std::merge(std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()),
               std::make_move_iterator(insertions.begin()), std::make_move_iterator(insertions.end()),
               std::back_inserter(ordered), [](const Insertion& a, const Insertion& b) { return a.at < b.at; });
    splice(all, ordered);
    startInTheDark(dark, all);
    if (firstDoor) addDoorWords(all, *firstDoor);
    std::move(doors.begin(), doors.end(), std::back_inserter(all));
    std::move(examines.begin(), examines.end(), std::back_inserter(all));
}

}  // namespace language
