// Coverage: what transcripts reach of a game. Over every transcript played,
// how often each rule fired (its conditions all passed), each message was
// printed, each place entered and each object moved, reported against the
// source map: as a summary, as a copy of the source with a count before each
// line that declares a rule, message, place or object ("#####" where it never
// happened, as gcov marks a line never run), and as JSON.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"
#include "language/source_map.h"

namespace coverage {

// A game with the source its map points into. A database has the lines of
// its dump (named "FILE.dump.gloam"); one the language cannot say has no
// rules in its map.
struct MappedGame {
    std::string database;  // the 13,056 bytes played
    builder::Game game;
    language::SourceMap map;
    std::map<std::string, std::string> sources;  // the text of each file the map names
};

std::optional<MappedGame> loadMapped(const std::string& path, diagnostics::Report& report);

struct Counts {
    std::vector<std::uint64_t> responses, statuses;  // firings, by the rule's place in its table
    std::map<int, std::uint64_t> messages;           // prints, by number
    std::map<int, std::uint64_t> places;             // entries, by location
    std::map<int, std::uint64_t> objects;            // moves, by object
};

// Counts what play does while it lives: the rules and messages of the
// database loaded as they happen, the places and objects from what changed
// between two reads (a command's effect). One at a time.
class Watch {
public:
    explicit Watch(Counts& counts);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

// What the summary and the annotated copy take in: the game's own parts, or
// with `library` the standard library's rules (and messages) too, counted
// apart.
struct ReportOptions {
    bool library = false;
};

std::string summary(const MappedGame& game, const Counts& counts, const ReportOptions& options);

// The game's source (and, with `library`, the library's after it) with a
// count column: "   12:   40:on take lantern", "#####" for none, "-" for a
// line that declares nothing counted.
std::string annotated(const MappedGame& game, const Counts& counts, const ReportOptions& options);

// Every rule, message, place and object with its line and count, as one
// JSON object (`gloam test` writes an array of them, one a game).
std::string json(const std::string& path, const MappedGame& game, const Counts& counts);

}  // namespace coverage
