/*
 * Turns a game and its symbols into a Context that the play checks share, and gives those checks
 * their naming, placing and warning helpers. Making the context settles the file and the fallback
 * position first, then the vocabulary, then the rule views, since a rule with a wildcard noun
 * draws its possible objects from the vocabulary. The checks then run in a fixed order over that
 * one context, adding to one report and one pair of counters that limit how many warnings are
 * listed.
 */
#include "check/check.h"

#include "check/context.h"

namespace check {

namespace {

// The start of the earliest line of a source that declares a part, or the
// file alone.
diagnostics::Position startOf(const builder::Symbols& symbols, const std::string& file) {
    diagnostics::Position start{file};
    const auto consider = [&start](const builder::Part& part) {
        const diagnostics::Position& p = part.where;
        if (p.line > 0 &&
            (start.line == 0 || p.line < start.line || (p.line == start.line && p.column < start.column))) {
            start = p;
        }
    };
    for (const auto* kind : {&symbols.locations, &symbols.objects, &symbols.words, &symbols.flags, &symbols.messages,
                             &symbols.attributes}) {
        for (const auto& [number, part] : *kind) consider(part);
    }
    for (const auto* rules : {&symbols.responses, &symbols.statuses}) {
        for (const builder::Part& part : *rules) consider(part);
    }
    if (start.file.empty()) start.file = file;
    // The column found only settled ties within a line. The result stands for the whole line, so
    // it moves to column 1 and drops the end column of the part it came from.
    if (start.line > 0) start.column = 1;
    start.endColumn = 0;
    return start;
}

// The file the game came from, for problems that belong to no one part.
std::string fileOf(const builder::Symbols& symbols) {
    // Takes the first file name met in this order of kinds, not the one with the earliest line.
    // Empty when no part has one.
    for (const auto* kind : {&symbols.locations, &symbols.objects, &symbols.words, &symbols.flags, &symbols.messages,
                             &symbols.attributes}) {
        for (const auto& [number, part] : *kind) {
            if (!part.where.file.empty()) return part.where.file;
        }
    }
    for (const auto* rules : {&symbols.responses, &symbols.statuses}) {
        for (const builder::Part& part : *rules) {
            if (!part.where.file.empty()) return part.where.file;
        }
    }
    return "";
}

// Each view keeps a pointer into the rules given, so the game's rule lists must outlive the
// context and not be resized. The vocabulary must already be filled.
void addRules(Context& c, const std::vector<builder::Rule>& rules, bool status) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
        RuleView r;
        r.rule = &rules[i];
        r.status = status;
        r.index = static_cast<int>(i);
        r.verb = lists::byteOf(rules[i].verb);
        r.noun = lists::byteOf(rules[i].noun);
        r.conditions = walkConditions(rules[i].conditions);
        r.actions = walkActions(rules[i].actions);
        // A NOUN_IS condition passes only for a noun from 128 up, so with one
        // in the rule the smaller nouns cannot reach its actions.
        bool nounIs = false;
        for (const Step& s : r.conditions.steps) nounIs = nounIs || s.byNoun;
        if (r.noun != builder::anyWord) {
            // Noun 130 gives object 2. Noun 5 gives 133, or nothing when the rule has a NOUN_IS
            // condition.
            if (!nounIs || r.noun >= 128) r.nounObjects.push_back(r.noun ^ 128);
        } else {
            for (int w : c.vocabulary) {
                if (!nounIs || w >= 128) r.nounObjects.push_back(w ^ 128);
            }
        }
        c.rules.push_back(std::move(r));
    }
}

std::string header(const Context& c, const RuleView& r) {
    const std::string words = wordName(c, r.verb) + " " + wordName(c, r.noun);
    if (!r.status) return "on " + words;
    if (r.verb == builder::anyWord && r.noun == builder::anyWord) return "every turn";
    return "every turn on " + words;
}

}  // namespace

// The context refers to the game, symbols and report without copying them, so all three must
// outlive it.
Context makeContext(const builder::Game& game, const builder::Symbols& symbols, diagnostics::Report& report) {
    Context c{game, symbols, report, fileOf(symbols), {}, {}, {}, 0, 0};
    c.start = startOf(symbols, c.file);
    for (std::size_t i = 0; i < game.words.size(); ++i) {
        // A 255 ends the vocabulary; only the first entry is read before any end test.
        const int number = lists::byteOf(game.words[i].number);
        if (number == database::endMarker && i > 0) break;
        c.vocabulary.insert(number);
    }
    addRules(c, game.responses, false);
    addRules(c, game.statuses, true);
    return c;
}

std::string describe(const std::string& kind, const std::map<int, builder::Part>& names, int n) {
    std::string text = kind + " " + std::to_string(n);
    const auto part = names.find(n);
    if (part != names.end() && !part->second.name.empty()) text += " '" + part->second.name + "'";
    return text;
}

diagnostics::Position placeOf(const Context& c, const std::map<int, builder::Part>& names, int n) {
    const auto part = names.find(n);
    if (part == names.end()) return c.start;
    diagnostics::Position where = part->second.where;
    // A database part has no line but does have an address, and keeps its own place. Only a
    // position with neither falls back to the start.
    if (where.line == 0 && !where.address) return c.start;
    if (where.file.empty()) where.file = c.file;
    return where;
}

std::string describeLocation(const Context& c, int n) { return describe("location", c.symbols.locations, n); }
std::string describeObject(const Context& c, int n) { return describe("object", c.symbols.objects, n); }
std::string describeWord(const Context& c, int n) { return describe("word", c.symbols.words, n); }
std::string describeFlag(const Context& c, int n) { return describe("flag", c.symbols.flags, n); }
std::string describeMessage(const Context& c, int n) { return describe("message", c.symbols.messages, n); }

// Lowers ASCII capitals only, so SET_FLAG becomes set_flag. A code without an entry is shown by
// its number.
std::string codeName(bool action, int code) {
    const database::CodeInfo* info = action ? database::actionInfo(code) : database::conditionInfo(code);
    std::string name(info ? info->name : "code " + std::to_string(code));
    for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return name;
}

std::string wordName(const Context& c, int n) {
    if (n == builder::anyWord) return "*";
    const auto part = c.symbols.words.find(n);
    if (part != c.symbols.words.end() && !part->second.name.empty()) return part->second.name;
    return std::to_string(n);
}

std::string describeRule(const Context& c, const RuleView& r) {
    const std::vector<builder::Part>& names = r.status ? c.symbols.statuses : c.symbols.responses;
    std::string text = (r.status ? "status " : "response ") + std::to_string(r.index);
    const auto i = static_cast<std::size_t>(r.index);
    // The symbols may name fewer rules than the table holds, so the index is checked before use.
    // An unnamed rule is told by its words instead, as in "response 3 (on take lamp)".
    if (i < names.size() && !names[i].name.empty()) return text + " '" + names[i].name + "'";
    return text + " (" + header(c, r) + ")";
}

diagnostics::Position placeOf(const Context& c, const RuleView& r) {
    const std::vector<builder::Part>& names = r.status ? c.symbols.statuses : c.symbols.responses;
    const auto i = static_cast<std::size_t>(r.index);
    if (i >= names.size()) return c.start;
    diagnostics::Position where = names[i].where;
    if (where.file.empty()) where.file = c.file;
    return where;
}

void warn(Context& c, const diagnostics::Position& where, const std::string& id, std::string message,
          std::vector<diagnostics::Note> notes) {
    if (c.warned >= maxWarnings) {
        ++c.unlisted;
        return;
    }
    const int before = c.report.warnings();
    c.report.warning(where, id, std::move(message), std::move(notes));
    // The difference is 0 when the report silences the warning, so silenced ones use up none of
    // the 100 places.
    c.warned += c.report.warnings() - before;  // an allowed warning is not counted
}

// A false result has already counted the warning, so calling warn after it would count the same
// one twice.
bool roomFor(Context& c) {
    if (c.warned < maxWarnings) return true;
    ++c.unlisted;
    return false;
}

bool hasWarning(const Context& c, const diagnostics::Position& where, const std::string& id) {
    for (const diagnostics::Diagnostic& d : c.report.items()) {
        if (d.id == id && d.where.file == where.file && d.where.line == where.line && d.where.column == where.column &&
            d.where.address == where.address) {
            return true;
        }
    }
    return false;
}

// Visits responses before statuses, and a rule's conditions before its actions. The Use lasts only
// for the call, but its rule and step belong to the context, so a check may keep their addresses
// while the rule list is unchanged.
void forEachUse(const Context& c, const std::function<void(const Use&)>& f) {
    for (const RuleView& r : c.rules) {
        for (const bool action : {false, true}) {
            for (const Step& s : (action ? r.actions : r.conditions).steps) {
                const database::CodeInfo* info = s.info;
                if (!info || info->operandCount == 0) continue;
                const database::Operand kind = info->operands[0];
                if (!s.byNoun) {
                    f({r, s, action, kind, s.x, true});
                    continue;
                }
                // One call for each candidate: a wildcard noun with 60 vocabulary words gives up
                // to 60 calls, and a rule with no candidates gives none.
                for (int n : r.nounObjects) f({r, s, action, kind, n, false});
            }
        }
    }
}

void playProblems(const builder::Game& game, const builder::Symbols& symbols, diagnostics::Report& report) {
    Context c = makeContext(game, symbols, report);
    checkPlaces(c);
    checkParts(c);
    checkRules(c);
    checkFlags(c);
    if (c.unlisted > 0) {
        // Goes straight to the report, because the limit has been reached here and warn would only
        // count it. With 130 warnings met and 100 listed, it tells of 30 more.
        c.report.warning(c.start, "more-warnings",
                         std::to_string(c.unlisted) + " more play warnings are not listed (the first " +
                             std::to_string(maxWarnings) + " are)");
    }
}

}  // namespace check
