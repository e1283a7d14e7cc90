// The source map, gathered from the places the compiler kept.
#include "language/source_map.h"

#include "language/library.h"

namespace language {

namespace {

// Turns the positions that a compile left in its symbol tables into lines of source, and writes
// those lines as text. sourceMapOf reduces each position to its file and line and drops the
// column. Rules stay in vectors, where the index serves as the rule's number, while messages,
// locations and objects are keyed by their own numbers. writeSourceMap reads nothing but the
// finished map, so the two steps can be used apart.
SourceLine lineOf(const diagnostics::Position& where) { return {where.file, where.line}; }

// Pairs parts[i] with lists[i], so both vectors must be in the same table order. A part beyond the
// end of lists uses its own position for conditions and actions.
std::vector<RuleLines> rulesOf(const std::vector<builder::Part>& parts, const std::vector<ListPlaces>& lists) {
    std::vector<RuleLines> rules;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        RuleLines r;
        r.name = parts[i].name;
        r.rule = lineOf(parts[i].where);
        // A rule always has its places; a game built without them (an
        // image) has no rules either.
        const ListPlaces places = i < lists.size() ? lists[i] : ListPlaces{parts[i].where, parts[i].where};
        r.conditions = lineOf(places.conditions);
        r.actions = lineOf(places.actions);
        rules.push_back(std::move(r));
    }
    return rules;
}

std::string placed(const SourceLine& line) { return line.file + ":" + std::to_string(line.line); }

}  // namespace

bool SourceLine::fromLibrary() const { return file == standardLibraryFile; }

SourceMap sourceMapOf(const Compiled& compiled) {
    SourceMap map;
    map.responses = rulesOf(compiled.symbols.responses, compiled.responseLists);
    map.statuses = rulesOf(compiled.symbols.statuses, compiled.statusLists);
    for (const auto& [n, part] : compiled.symbols.messages) map.messages[n] = lineOf(part.where);
    for (const auto& [n, part] : compiled.symbols.locations) map.locations[n] = lineOf(part.where);
    for (const auto& [n, part] : compiled.symbols.objects) map.objects[n] = lineOf(part.where);
    return map;
}

std::string writeSourceMap(const SourceMap& map) {
    std::string out;
    // The loop index is printed as the rule's number, so the first response reads "response 0" and
    // the statuses start again at 0.
    const auto rules = [&out](const char* kind, const std::vector<RuleLines>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            out += std::string(kind) + " " + std::to_string(i) + " " + placed(list[i].rule) + " conditions " +
                   placed(list[i].conditions) + " actions " + placed(list[i].actions) + "\n";
        }
    };
    // std::map iterates by ascending key, so the text comes out in number order whatever order the
    // entries were added in.
    const auto parts = [&out](const char* kind, const std::map<int, SourceLine>& list) {
        for (const auto& [n, line] : list)
            out += std::string(kind) + " " + std::to_string(n) + " " + placed(line) + "\n";
    };
    rules("response", map.responses);
    rules("status", map.statuses);
    parts("message", map.messages);
    parts("location", map.locations);
    parts("object", map.objects);
    return out;
}

}  // namespace language
