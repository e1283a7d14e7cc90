// Coverage: the watch on play, and its three reports.
#include "transcript/coverage.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "console/console.h"
#include "database/database.h"
#include "dump/dump.h"
#include "fileio/fileio.h"
#include "interpreter/interpreter.h"
#include "language/library.h"
#include "loader/loader.h"
#include "transcript/transcript.h"

namespace coverage {

namespace {

// ---- The watch ------------------------------------------------------------
// Play calls plain functions, so the watch's counts and what it saw at the
// last read are program-wide, like the state of play they follow.

Counts* watched = nullptr;
// The place at the last read. A run's first read sets it to -1, so that the place the run starts
// in differs from it and is counted as entered.
int lastLocation = -1;
std::vector<int> lastObjects;

// Called as each rule fires, with the address of its entry. The table and the distance from its
// start give the rule's index, the same index the source map uses for that table, so the reports
// can pair the two without a lookup.
void countRule(database::Address entry) {
    // The entry is in the table that starts nearest below it.
    const database::Address responses = database::responseTable, statuses = database::statusTable;
    // Either table may come first in memory. With responses at 100 and statuses at 500, entry 620
    // is a status and 300 a response; with the two swapped, 620 fails both halves of the bracket
    // and is a response, while 300 is a status.
    const bool inStatuses = entry >= statuses && (statuses >= responses || entry < responses);
    const database::Address table = inStatuses ? statuses : responses;
    std::vector<std::uint64_t>& counts = inStatuses ? watched->statuses : watched->responses;
    // Whole division, so an address anywhere inside an entry gives that entry's index.
    const std::size_t n = static_cast<std::size_t>(entry - table) / database::ruleEntryWidth;
    // The vectors grow only as far as the highest rule that fired, so they may be shorter than
    // their tables. Readers go through countAt, which takes a missing slot as 0.
    if (n >= counts.size()) counts.resize(n + 1);
    ++counts[n];
}

void countMessage(int n) { ++watched->messages[n]; }

// At each read: what the command before it changed. The first read of a run
// takes the start as it is, its place entered.
void countChanges() {
    const int objects = database::objectCount();
    // No line obtained yet means a new run has begun. Without this reset, the way from the last
    // run's final state back to the start would count as moves. Objects take their present
    // locations as the baseline, so none counts as moved at this read.
    if (console::linesObtained() == 0) {
        lastLocation = -1;
        lastObjects.assign(static_cast<std::size_t>(objects), -1);
        for (int k = 0; k < objects; ++k) lastObjects[static_cast<std::size_t>(k)] = database::objectLocation(k);
    }
    // Only the places at two reads are compared: a place passed through within one command, or
    // left and come back to, adds nothing.
    if (interpreter::location != lastLocation) ++watched->places[interpreter::location];
    lastLocation = interpreter::location;
    // The count of objects is asked for at each read, so the list follows it. A slot added here
    // holds -1, and its object counts as moved in the loop below unless its location is -1 too.
    lastObjects.resize(static_cast<std::size_t>(objects), -1);
    for (int k = 0; k < objects; ++k) {
        const int now = database::objectLocation(k);
        if (now != lastObjects[static_cast<std::size_t>(k)]) ++watched->objects[k];
        lastObjects[static_cast<std::size_t>(k)] = now;
    }
}

// ---- The reports ------------------------------------------------------------

struct Tally {
    // add raises `all` on each call and `reached` only on a hit, so reached never passes all.
    std::size_t reached = 0, all = 0;
    void add(bool hit) {
        ++all;
        reached += hit;
    }
};

// An index past the end is a rule that never fired, as countRule grows the vector only on a
// firing.
std::uint64_t countAt(const std::vector<std::uint64_t>& counts, std::size_t n) {
    return n < counts.size() ? counts[n] : 0;
}

// Looks up with find, since [] would add an entry and cannot be used on a const map.
std::uint64_t countAt(const std::map<int, std::uint64_t>& counts, int n) {
    const auto it = counts.find(n);
    return it == counts.end() ? 0 : it->second;
}

// One row of the summary: 3 of 4 rules give "rules", padded to nine characters, then "3 of 4 fired
// (75.0%)". With nothing to reach the share is given as 100.0, which also keeps the division from
// a zero divisor.
std::string line(const char* what, const Tally& t, const char* verb) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-9s %zu of %zu %s (%.1f%%)\n", what, t.reached, t.all, verb,
                  t.all == 0 ? 100.0 : 100.0 * static_cast<double>(t.reached) / static_cast<double>(t.all));
    return text;
}

// What is counted on each line of each file: the rule on its own line, else
// the message, place or object declared there.
using LineCounts = std::map<std::string, std::map<int, std::uint64_t>>;

// Works in two passes: the rules first, then messages, places and objects on the lines that no
// rule took.
LineCounts lineCounts(const MappedGame& game, const Counts& counts) {
    LineCounts lines;
    const auto note = [&lines](const language::SourceLine& at, std::uint64_t n) {
        if (at.line <= 0) return;
        auto& counted = lines[at.file];
        const auto [it, fresh] = counted.emplace(at.line, n);
        if (!fresh) it->second += n;
    };
    for (std::size_t i = 0; i < game.map.responses.size(); ++i)
        note(game.map.responses[i].rule, countAt(counts.responses, i));
    for (std::size_t i = 0; i < game.map.statuses.size(); ++i)
        note(game.map.statuses[i].rule, countAt(counts.statuses, i));
    // A rule's line is its own; a message written inside a rule is not
    // counted over it.
    LineCounts rules = lines;
    // Tests against the copy taken after the rules, not against `lines`, so two messages on one
    // line still add up instead of the first shutting out the second. The [] may add an empty file
    // entry, but only to the copy.
    const auto noteApart = [&](const std::map<int, language::SourceLine>& parts,
                               const std::map<int, std::uint64_t>& c) {
        for (const auto& [n, at] : parts) {
            if (!rules[at.file].contains(at.line)) note(at, countAt(c, n));
        }
    };
    noteApart(game.map.messages, counts.messages);
    noteApart(game.map.locations, counts.places);
    noteApart(game.map.objects, counts.objects);
    return lines;
}

// Appends one file to `out` in gcov's layout: count, line number, text. `counted` is keyed by line
// number from 1.
void annotate(const std::string& file, const std::string& text, const std::map<int, std::uint64_t>& counted,
              std::string& out) {
    out += "        -:    0:Source:" + file + "\n";
    int number = 0;
    std::size_t start = 0;
    // A newline at the very end starts no further line: "a\nb\n" gives two lines, as does "a\nb".
    // An empty text leaves just the header.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        const auto it = counted.find(number);
        // No entry means nothing counted is declared on the line; an entry of 0 means it is
        // declared but never happened.
        const std::string count = it == counted.end() ? "-" : it->second == 0 ? "#####" : std::to_string(it->second);
        char prefix[40];
        // Forty bytes hold the widest case: 20 digits of count, 10 of line number, two colons and
        // the closing zero.
        std::snprintf(prefix, sizeof prefix, "%9s:%5d:", count.c_str(), number);
        out += prefix;
        out.append(text, start, end - start);
        out += '\n';
        start = end + 1;
    }
}

}  // namespace

// Keeps only a pointer, so `counts` must outlive the watch. It is set before the hooks because
// they use it without a null check. The last place and objects need no reset here, as the first
// read of a run does that.
Watch::Watch(Counts& counts) {
    watched = &counts;
    interpreter::ruleFired = countRule;
    console::messagePrinted = countMessage;
    transcript::atRead = countChanges;
}

// Unhooks first and clears the pointer last, so that no hook is ever set while there is nothing to
// count into.
Watch::~Watch() {
    interpreter::ruleFired = nullptr;
    console::messagePrinted = nullptr;
    transcript::atRead = nullptr;
    watched = nullptr;
}

std::optional<MappedGame> loadMapped(const std::string& path, diagnostics::Report& report) {
    std::optional<loader::LoadedGame> loaded = loader::loadGame(path, report);
    if (!loaded || report.hasErrors()) return std::nullopt;
    MappedGame mapped;
    mapped.database = std::move(loaded->database);
    mapped.game = std::move(loaded->game);
    // A source is compiled again for its map; a database's map is that of
    // its dump, which compiles to a game that plays the same.
    std::string file = path;
    std::string text;
    if (loaded->fromSource) {
        std::string problem;
        text = fileio::readFile(path, loader::maxInputBytes, problem).value_or("");
    } else {
        file = path + ".dump.gloam";
        text = dump::decompile(mapped.database);
    }
    // Takes the messages of this second compile, so they never reach the caller's report. If it
    // fails the map stays empty and the load still succeeds.
    diagnostics::Report quiet;
    if (const std::optional<language::Compiled> compiled = language::compile(file, text, quiet)) {
        mapped.map = language::sourceMapOf(*compiled);
    }
    mapped.sources[file] = text;
    // Added whether or not the map points into it; annotated relies on finding it with at().
    mapped.sources[std::string(language::standardLibraryFile)] = std::string(language::standardLibrary());
    return mapped;
}

// Rules and messages are tallied over the source map, places and objects over the game itself.
// With an empty map, then, rules read "0 of 0" while places and objects are still counted in full.
std::string summary(const MappedGame& game, const Counts& counts, const ReportOptions& options) {
    Tally rules, libraryRules, messages, libraryMessages, places, objects;
    const auto tallyRules = [&](const std::vector<language::RuleLines>& map, const std::vector<std::uint64_t>& c) {
        for (std::size_t i = 0; i < map.size(); ++i) {
            (map[i].rule.fromLibrary() ? libraryRules : rules).add(countAt(c, i) > 0);
        }
    };
    tallyRules(game.map.responses, counts.responses);
    tallyRules(game.map.statuses, counts.statuses);
    for (const auto& [n, at] : game.map.messages) {
        (at.fromLibrary() ? libraryMessages : messages).add(countAt(counts.messages, n) > 0);
    }
    for (std::size_t n = 0; n < game.game.locations.size(); ++n)
        places.add(countAt(counts.places, static_cast<int>(n)) > 0);
    for (std::size_t n = 0; n < game.game.objects.size(); ++n)
        objects.add(countAt(counts.objects, static_cast<int>(n)) > 0);
    std::string out = line("rules", rules, "fired") + line("messages", messages, "printed") +
                      line("places", places, "entered") + line("objects", objects, "moved");
    if (options.library && libraryRules.all + libraryMessages.all > 0) {
        out += "  the standard library's own:\n" + line("rules", libraryRules, "fired") +
               line("messages", libraryMessages, "printed");
    }
    return out;
}

std::string annotated(const MappedGame& game, const Counts& counts, const ReportOptions& options) {
    const LineCounts lines = lineCounts(game, counts);
    std::string out;
    for (const auto& [file, text] : game.sources) {
        // Left out here so that the library can come last, whatever its name sorts as.
        if (file == language::standardLibraryFile) continue;
        // A file with no counted lines is still written out, with "-" on every line.
        annotate(file, text, lines.contains(file) ? lines.at(file) : std::map<int, std::uint64_t>{}, out);
    }
    const std::string library(language::standardLibraryFile);
    if (options.library && lines.contains(library)) annotate(library, game.sources.at(library), lines.at(library), out);
    return out;
}

std::string json(const std::string& path, const MappedGame& game, const Counts& counts) {
    using nlohmann::json;
    const auto at = [](const language::SourceLine& l) { return json{{"file", l.file}, {"line", l.line}}; };
    // Made an array at once: a default json value is null, and a game without rules would be
    // written as null instead of [].
    json rules = json::array();
    const auto addRules = [&](const char* table, const std::vector<language::RuleLines>& map,
                              const std::vector<std::uint64_t>& c) {
        for (std::size_t i = 0; i < map.size(); ++i) {
            json r = at(map[i].rule);
            r["table"] = table;
            // The index starts at 0 in each table, so it takes "table" and "index" together to
            // tell a rule apart.
            r["index"] = i;
            r["name"] = map[i].name;
            r["library"] = map[i].rule.fromLibrary();
            r["fired"] = countAt(c, i);
            rules.push_back(std::move(r));
        }
    };
    addRules("response", game.map.responses, counts.responses);
    addRules("status", game.map.statuses, counts.statuses);
    // Makes the list for messages, places or objects. `key` names the count field, and entries
    // come in number order since the map is sorted.
    const auto parts = [&](const std::map<int, language::SourceLine>& map, const std::map<int, std::uint64_t>& c,
                           const char* key) {
        json list = json::array();
        for (const auto& [n, l] : map) {
            json p = at(l);
            p["number"] = n;
            p["library"] = l.fromLibrary();
            p[key] = countAt(c, n);
            list.push_back(std::move(p));
        }
        return list;
    };
    const json out{{"game", path},
                   {"rules", rules},
                   {"messages", parts(game.map.messages, counts.messages, "printed")},
                   {"places", parts(game.map.locations, counts.places, "entered")},
                   {"objects", parts(game.map.objects, counts.objects, "moved")}};
    return out.dump(2);
}

}  // namespace coverage
