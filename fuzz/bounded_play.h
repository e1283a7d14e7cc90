// Plays one run in-process, like harness::play, but with a bound on the states
// run between two lines read, so that every fuzz input ends quickly.
//
// The interpreter's own limit is 10,000,000 states without a line, which takes
// seconds under the sanitizers. The run here has the line trace on, so each
// state named flushes one line; the binding counts the flushes since the last
// line obtained and, past the bound, sets the quit flag. The loop then stops
// after the state under way, exactly where the binary would have gone on: the
// output is always a prefix of the binary's own run with "trace".
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace fuzzing {

struct Bounds {
    std::uint64_t statesPerLine = 50'000;  // flushes since the last line read
    std::uint64_t states = 400'000;        // flushes in the whole run
};

struct BoundedRun {
    std::string output;  // kept only when asked for
    std::string errors;
    std::map<std::string, std::string> files;
    bool cut = false;  // the bound ended the run, not the game
};

// Runs with "trace" on; `files` holds glo1 and anything else the run may read.
BoundedRun boundedPlay(std::map<std::string, std::string> files, const std::string& input, bool keepOutput,
                       std::time_t now = 7, Bounds bounds = {});

// The demo database, read once from the build tree.
const std::string& demoDatabase();

}  // namespace fuzzing
