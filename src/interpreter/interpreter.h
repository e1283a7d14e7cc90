// The interpreter: the program entry, the numbered state machine, the turn
// cycle, the table scan with its conditions, and the actions.
//
// Play is a loop over numbered states. Each state is a handler with no
// arguments that works on the program-wide variables below and on the memory
// image, and names its successor through `gotoState` (or runs straight on into
// a fixed follower). Condition and action codes from the database select states
// by arithmetic: condition c is state 2000 + c, action a is state 3000 + 10 x a.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "input/input.h"
#include "interpreter/variables.h"

namespace interpreter {

// ---- Interpreter variables ----------------------------------------------
// Declared in variables.h, with the names the handlers use (P, C1, location,
// ...); the stuck-play count is `variables.idleSteps`.

// Not part of a game: whether every state named is printed ("trace").
extern bool lineTrace;

// After this many loop iterations in a row without a line read, play is taken
// to be stuck (a status table that never ends the turn) and ends in the error
// state. Real games rescan their tables a few thousand times at most. Only
// in-process runs that must end sooner (the fuzzers) lower it.
inline std::uint64_t stuckPlayLimit = 10'000'000;

// Told of each rule entry whose conditions have all passed (its first byte),
// as 1900 begins its actions, for a tool that watches play (coverage, the
// explorer); null in play, which only tests it there.
inline void (*ruleFired)(database::Address entry) = nullptr;

// ---- Entry and the state loop -------------------------------------------

// The program entry: "trace" among the arguments turns the line trace on.
// Always returns exit status 0.
int runProgram(const std::vector<std::string>& arguments);

// The start-up sequence, then the state loop until the quit flag is set.
void runInterpreter();

// The start-up sequence alone: a fresh state of play, the database loaded
// (a failure is reported and gives false), the start-up snapshot taken, and
// state 1010 next.
bool startGame();

// Runs the state loop until the game ends or waits for a line that its front
// end does not have yet (console::awaitingLine()). Called again once the line
// is there, it resumes at the question, naming no state and printing no trace
// line of its own; the count of steps without a line carries across.
void runStates();

// Writes the trace line "[n]"; only gotoState calls it.
void traceState(std::int32_t n);

// ---- Shortcuts ----------------------------------------------------------------
// Two ways a handler goes on to another state. It runs on into a fixed
// follower by calling its handler: that is part of its own step, names no
// state and prints no trace line (1600 runs on into 1610). Or it takes a
// shortcut: where it knows the states the next steps name (the scan passing
// over entries that cannot fit the command, the scan's fixed successions),
// it does their work at once instead of leaving them to the loop, naming each
// state as the loop would and counting each step for the stuck-play rule. A
// shortcut may take at most shortcutSteps() steps: none while the trace is
// on (every state named is printed), while console::fastPaths is off, or once
// the step under way has obtained a line, and never so many that the count
// would pass the limit inside them; the loop then takes the steps one by one.

// The fast paths' switch, kept with the lowest layer that has one.
using console::fastPaths;

// Whether the step under way, the trace aside, may take a shortcut.
inline bool mayTakeShortcut() {
    // A restored state may carry any count, even one past the limit.
    return fastPaths && console::linesObtained() == variables.linesAtStepStart && variables.idleSteps < stuckPlayLimit;
}

inline std::uint64_t shortcutSteps() {
    return lineTrace || !mayTakeShortcut() ? 0 : stuckPlayLimit - variables.idleSteps;
}

inline void countShortcutSteps(std::uint64_t steps) { variables.idleSteps += steps; }

// Names the next state (inline: every step of play calls it).
inline void gotoState(std::int32_t n) {
    if (lineTrace) traceState(n);
    stateNumber = n;
}

// Names state n, whose handler is `next`, and when a shortcut may be taken
// takes that next step at once instead of leaving it to the loop: the step
// under way is counted as the loop would count it, and `next` runs. Only the
// scan's fixed successions use it, and never in a circle (1610 into 1700,
// never 1700 into 1610), so that the calls nest a few deep at most.
inline void takeShortcut(std::int32_t n, void (*next)()) {
    // gotoState(n), then shortcutSteps() != 0, with the trace tested once.
    if (lineTrace) {
        traceState(n);
        stateNumber = n;
        return;
    }
    stateNumber = n;
    if (!mayTakeShortcut()) return;
    countShortcutSteps(1);
    next();
}

void setQuitFlag();

// The score and the turn count have no limit of their own: they wrap as
// 32-bit numbers instead of overflowing.
inline std::int32_t addWrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// ---- Handlers, one per state --------------------------------------------

// machine.cpp: the ends of play.
void state0Error();
void state32767End();

// turn.cpp: the frame of every turn.
void state1010Welcome();
void state1100Describe();
void state1300Rescan();
void state1350TurnUpdates();
void state1450ReadCommand();
void state1510TryConnection();
void state1600StartResponses();

// scan.cpp: walking a rule table and an entry's lists.
void state1610EndOfTable();
void state1700MatchEntry();
void state1800NextCondition();
void state1900TakeActions();
void state1910NextAction();
void state2080Failed();
void state2081Passed();
void state3900NextAction();

// conditions.cpp: the fifteen conditions.
void state2000At();
void state2001Present();
void state2002Chance();
void state2003Absent();
void state2004NotWorn();
void state2005FlagSet();
void state2006FlagEquals();
void state2007FlagClear();
void state2008Held();
void state2009AttributeAny();
void state2010AttributeNone();
void state2011NounObject();
void state2012FlagChance();
void state2013NotCarried();
void state2014NotAt();

// object_actions.cpp
void state3010Remove();
void state3012Carry();
void state3015SayOkPastOperand();
void state3020Get();
void state3030Drop();
void state3040Wear();
void state3110Swap();
void state3160Place();
void state3170Destroy();
void state3180AttributeOr();
void state3190AttributeAnd();
void state3230NounObject();
void state3260Inventory();
void state3261InventoryObject();
void state3268InventoryEnd();
void state3300ToNowhere();

// flow_actions.cpp
void state3000Stop();
void state3050Message();
void state3060Describe();
void state3070EndTurn();
void state3080SetLocation();
void state3090SetFlag();
void state3100ClearFlag();
void state3130SayOkNextCode();
void state3150LetFlag();
void state3240IncFlag();
void state3250DecFlag();
void state3290EndGame();

// score_actions.cpp
void state3200Gain();
void state3210Lose();
void state3220ShowScore();

// The score report shared by SHOW_SCORE and DIE.
void printScore();

// ending_actions.cpp
void state3120Die();
void state3140AskQuit();

// quick_save_actions.cpp
void state3270QuickSave();
void state3280QuickLoad();

// Where a game waiting for a line resumes, one for each question: the rest of
// the handler that asked it.
void readCommand();      // 1450
void answerAnotherGo();  // 3120
void answerQuit();       // 3140
void resumeQuickSave();  // 3270
void resumeQuickLoad();  // 3280

}  // namespace interpreter
