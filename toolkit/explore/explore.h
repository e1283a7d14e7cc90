// The explorer: plays every way through a game, breadth-first over its
// distinct states, to find the highest score and the shortest route to it,
// every way the game ends, what is never reached, and the points of no
// return: states from which the highest score can no longer be reached.
//
// From each state it tries every command that can matter: each direction,
// each verb alone, each verb with the noun of each object here, carried or
// worn, and with each other word some rule names for it, one word the game
// does not know, one verb no rule names; and at every other question (quit,
// another go, the save file's two) yes and no. Each is tried with each clock
// asked for. docs/exploring.md tells how to read the report.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

#include "transcript/coverage.h"
#include "transcript/transcript.h"

namespace explore {

struct Options {
    std::vector<std::time_t> clocks{0};
    std::size_t maxStates = 2'000'000;
    double maxSeconds = 600;
    std::size_t maxBytes = std::size_t{4} << 30;  // what the states may take
    int jobs = 1;                                 // worker processes
    std::ostream* progress = nullptr;             // the progress line goes here
    bool noReturn = true;                         // look for points of no return
    bool guided = true;                           // beyond the budget, chain gains of score
};

// A route: the lines to type from the start, each with its clock.
using Route = std::vector<transcript::Step>;

enum class EndingKind { WIN, DEATH, QUIT, ERROR };

struct Ending {
    EndingKind kind = EndingKind::WIN;
    int rule = -1;  // the last rule fired (responses, then statuses), -1 none
    int score = 0;
    Route route;
};

struct NoReturn {
    Route route;  // into the first state past it; its last line is the command
    int rule = -1;
    int score = 0;
    std::size_t states = 0;  // states past it, made so by the same command and rule
};

// A leg of the guided search: breadth-first from a state to the first that
// scores more.
struct Leg {
    std::size_t startsAfter = 0;     // commands of the route to its start
    int fromScore = 0, toScore = 0;  // toScore 0 and commands 0: no gain found
    std::size_t commands = 0, states = 0;
    bool exhaustive = false;  // its search ended with no state left to see
};

struct Report {
    // The breadth-first search from the start.
    std::size_t states = 0, tried = 0;
    double seconds = 0;
    int jobs = 1;
    std::vector<std::time_t> clocks;
    bool exhaustive = false;
    std::string stoppedBy;             // the budget that stopped it, when not exhaustive
    std::vector<std::size_t> byDepth;  // new states found at each depth
    std::size_t bytes = 0;             // kept for the states
    int bestScore = 0;
    Route bestRoute;
    std::vector<Ending> endings;  // one per kind and rule, the shortest
    std::vector<int> placesNever, objectsNever, rulesNever, messagesNever;
    bool noReturnSearched = false;
    std::vector<NoReturn> noReturn;  // of the breadth-first search
    int noReturnScore = 0;           // the best score it reached, which they leave out of reach
    bool guided = false;             // a guided search followed it
    std::vector<Leg> legs;
    std::size_t allTried = 0;  // everything, the backward pass and the legs included
    double allSeconds = 0;
};

// Explores the game; its source map names the rules and messages.
Report explore(const coverage::MappedGame& game, const Options& options);

// The report as text (names and lines from the map) and as JSON.
std::string text(const Report& report, const coverage::MappedGame& game, const std::string& path);
std::string json(const Report& report, const coverage::MappedGame& game, const std::string& path);

// A route played and written as a transcript of the game at `gamePath`,
// which `gloam test` passes.
std::string routeTranscript(const coverage::MappedGame& game, const std::string& gamePath, const Route& route);

// The score a route reaches, played from the start.
int scoreOf(const coverage::MappedGame& game, const Route& route);

}  // namespace explore
