// What the checks of a game share: the game with each rule's lists already
// walked, the word numbers the vocabulary holds, and how a part is named and
// placed in a message. Internal to the checker.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"
#include "lists/lists.h"

namespace check {

using lists::End;
using lists::Step;
using lists::Walk;
using lists::walkActions;
using lists::walkConditions;

struct RuleView {
    const builder::Rule* rule = nullptr;
    bool status = false;  // of the statusTable, else the responseTable
    int index = 0;        // in its table
    int verb = 0, noun = 0;
    Walk conditions, actions;
    // The object numbers a NOUN_IS or NOUN_OBJECT step of this rule can be
    // given: the rule's own noun, or any noun of the vocabulary, as noun XOR 128.
    std::vector<int> nounObjects;
};

struct Context {
    const builder::Game& game;
    const builder::Symbols& symbols;
    diagnostics::Report& report;
    std::string file;  // for problems of the whole game
    // Where those are placed: a source's first declaration, so that they too
    // have a line (and "# allow" there silences them); a database's file.
    diagnostics::Position start;
    std::set<int> vocabulary;     // the word numbers the parser can produce
    std::vector<RuleView> rules;  // the responses, then the statuses
    int warned;                   // play warnings added to the report
    int unlisted;                 // play warnings left out past the limit
};

// Past this many play warnings, more say nothing new: a database of garbage
// bytes would give tens of thousands.
inline constexpr int maxWarnings = 100;

// Adds a play warning, or counts it once the limit is reached.
void warn(Context& c, const diagnostics::Position& where, const std::string& id, std::string message,
          std::vector<diagnostics::Note> notes = {});
// Whether another play warning is listed; when it is not, it is counted
// here. The checks call warn only when it is, so that the tens of thousands
// past the limit cost no place and no message made.
bool roomFor(Context& c);

Context makeContext(const builder::Game& game, const builder::Symbols& symbols, diagnostics::Report& report);

// "message 12 'bell_rings'", or "message 12" without a name.
std::string describe(const std::string& kind, const std::map<int, builder::Part>& names, int n);
// Where a part is declared, or the whole file when the symbols do not say.
diagnostics::Position placeOf(const Context& c, const std::map<int, builder::Part>& names, int n);

std::string describeLocation(const Context& c, int n);
std::string describeObject(const Context& c, int n);
std::string describeWord(const Context& c, int n);
std::string describeFlag(const Context& c, int n);
std::string describeMessage(const Context& c, int n);
// "response 3 'on take lamp'" (or the words when it has no name).
std::string describeRule(const Context& c, const RuleView& r);
diagnostics::Position placeOf(const Context& c, const RuleView& r);
// A condition's or action's name as the language writes it ("set_flag").
std::string codeName(bool action, int code);
// A word in a rule's header: its name, or "*" for any word.
std::string wordName(const Context& c, int n);

// Whether the report already holds a warning of this name at this place: the
// compiler warns about a flag of 21 or above in a source too.
bool hasWarning(const Context& c, const diagnostics::Position& where, const std::string& id);

// Every first operand of every step of every rule, with its kind and the
// values it can take: the byte itself, or each of the rule's noun objects for a
// step applied to the noun's object (then `definite` is false).
struct Use {
    const RuleView& rule;
    const Step& step;
    bool action;
    database::Operand kind;
    int value;
    bool definite;
};
void forEachUse(const Context& c, const std::function<void(const Use&)>& f);

// The checks, each adding its warnings in a fixed order.
void checkPlaces(Context& c);  // reachability, missing locations, exits
void checkParts(Context& c);   // unused and missing messages, objects, words
void checkRules(Context& c);   // rules that never fire, a status table that never ends the turn,
                               // no reply for every command, a score that is not out of 250
void checkFlags(Context& c);   // set/tested balance, unsaved flags, the interpreter's own flags

}  // namespace check
