// The source map: for each part of a compiled game (each rule entry and its
// two lists, each message, location and object) the line of the source it
// came from, the standard library's own lines among them. Tools that watch
// play (coverage, the explorer, the checker's search) take it in memory;
// `gloam build --map-out FILE` writes it as text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "language/language.h"

namespace language {

struct SourceLine {
    std::string file;
    int line = 0;
    bool operator==(const SourceLine&) const = default;
    bool fromLibrary() const;  // one of the standard library's lines
};

struct RuleLines {
    std::string name;  // as the checker names it: "on take lantern", "every turn"
    SourceLine rule, conditions, actions;
};

struct SourceMap {
    std::vector<RuleLines> responses, statuses;              // in table order
    std::map<int, SourceLine> messages, locations, objects;  // by number
};

SourceMap sourceMapOf(const Compiled& compiled);

// The map as text, one part a line, "KIND NUMBER FILE:LINE", a rule's with
// the lines of its two lists after its own:
//   response 0 game.gloam:12 conditions game.gloam:13 actions game.gloam:15
std::string writeSourceMap(const SourceMap& map);

}  // namespace language
