// Plays one run in-process, like harness::play, but with bounds on the states
// run, so that every fuzz input ends quickly.
//
// The interpreter's own limit is 10,000,000 states without a line, which takes
// seconds under the sanitizers. A run here lowers that limit to
// `statesPerLine` for its own duration: a stuck game then ends as the binary's
// would, only sooner, with the stuck-play error naming the lower count and
// "ERROR". The whole run is also held to `states` in all: once the states
// counted at the lines read pass it, the next question gets no line and the
// game waits there, so the output is a prefix of the binary's own run.
//
// Runs without the line trace by default: under the sanitizers each trace line
// costs more than the state it names. A run with `trace` on counts a state
// for each line flushed instead. Either way the lines flushed are held to
// bounds too (with the trace on, the two above; with it off, `printedPerLine`
// and `states`): past one, the quit flag is set, and the run stops after the
// state under way, exactly where the binary would have gone on, so its output
// is a prefix of the binary's own (with "trace", when on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "database/database.h"
#include "savegame/play_state.h"

namespace fuzzing {

struct Bounds {
    // States without a line. The demo after a restore that puts the player at
    // a location it lacks walks some 29,000 for one command, and plays on; a
    // status table that counts a flag through its 256 values before it ends
    // the turn can take more.
    std::uint64_t statesPerLine = 50'000;
    std::uint64_t states = 400'000;  // states in the whole run
    // Lines printed without a line read, the trace off. A room listing of a
    // whole image of objects, some 3,300, fits three times over; no command
    // of a game prints more, and a game that does is looping.
    std::uint64_t printedPerLine = 10'000;
    bool trace = false;
};

// What a run keeps of its output.
enum class Keep {
    ALL,
    // The first and the last 64 bytes, with nothing between them when there
    // was more: enough to see how a run began and ended, without holding the
    // megabytes a looping game can print.
    ENDS,
};

struct BoundedRun {
    std::string output;  // as `Keep` says
    std::string errors;
    std::map<std::string, std::string> files;
    bool cut = false;  // a bound ended the run, not the game (nor the stuck-play rule)
};

// The one line on standard error that a run stuck for `statesPerLine` states
// gives.
std::string stuckError(const Bounds& bounds = {});

// Runs a game from its start; `files` holds glo1 and anything else the run
// may read.
BoundedRun boundedPlay(std::map<std::string, std::string> files, const std::string& input, Keep keep,
                       std::time_t now = 7, Bounds bounds = {});

// Resumes a game that waits for a line, from a copy of its whole state (see
// waitingGame), with `input` as the lines typed from there on.
BoundedRun boundedResume(const savegame::PlayState& waiting, std::map<std::string, std::string> files,
                         const std::string& input, Keep keep, std::time_t now = 7, Bounds bounds = {});

// A game started from `files` and run to its first question: what
// boundedResume starts from, so that inputs sharing a start share its cost.
savegame::PlayState waitingGame(std::map<std::string, std::string> files, std::time_t now = 7);

// The restore fuzzer's game, resumed from the demo's first question with the
// file to restore as GSAVE: it loads the file and plays on. Most location
// bytes name a location the demo lacks, whose exit list then lies outside
// the image: every command there walks it on round the address space and
// back into the image, some 29,000 states of one exit pair each, before play
// asks for the next. One such command shows all it does; from a location the
// demo has, the whole script takes some 4,000 states.
inline constexpr Bounds restoreBounds{.statesPerLine = 50'000, .states = 35'000};
inline constexpr std::string_view restoreScript =
    "load\ny\nlook\ni\nscore\nn\ne\nn\ntake cloak\nwear cloak\ns\nw\nw\nd\nw\nu\nup\ntake lamp\ndrop note\n"
    "save\ny\nload\ny\nquit\ny\n";

// The demo database, read once from the build tree.
const std::string& demoDatabase();

}  // namespace fuzzing
