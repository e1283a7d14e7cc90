// The program entry, the interpreter variables, the state loop with its trace,
// and the ends of play.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace interpreter {

bool lineTrace = false;

namespace {

// ---- The state table ----------------------------------------------------
// Every state number and its handler, in ascending order. A number with no row
// takes the no-state path; codes 80, 81 and 90 land on 2080, 2081 and 3900
// because condition and action states share this one numbering.

struct StateRow {
    std::int32_t number;
    void (*handler)();
};

constexpr std::array stateTable{
    StateRow{0, state0Error},
    StateRow{1010, state1010Welcome},
    StateRow{1100, state1100Describe},
    StateRow{1300, state1300Rescan},
    StateRow{1350, state1350TurnUpdates},
    StateRow{1450, state1450ReadCommand},
    StateRow{1510, state1510TryConnection},
    StateRow{1600, state1600StartResponses},
    StateRow{1610, state1610EndOfTable},
    StateRow{1700, state1700MatchEntry},
    StateRow{1800, state1800NextCondition},
    StateRow{1900, state1900TakeActions},
    StateRow{1910, state1910NextAction},
    StateRow{2000, state2000At},
    StateRow{2001, state2001Present},
    StateRow{2002, state2002Chance},
    StateRow{2003, state2003Absent},
    StateRow{2004, state2004NotWorn},
    StateRow{2005, state2005FlagSet},
    StateRow{2006, state2006FlagEquals},
    StateRow{2007, state2007FlagClear},
    StateRow{2008, state2008Held},
    StateRow{2009, state2009AttributeAny},
    StateRow{2010, state2010AttributeNone},
    StateRow{2011, state2011NounObject},
    StateRow{2012, state2012FlagChance},
    StateRow{2013, state2013NotCarried},
    StateRow{2014, state2014NotAt},
    StateRow{2080, state2080Failed},
    StateRow{2081, state2081Passed},
    StateRow{3000, state3000Stop},
    StateRow{3010, state3010Remove},
    StateRow{3012, state3012Carry},
    StateRow{3015, state3015SayOkPastOperand},
    StateRow{3020, state3020Get},
    StateRow{3030, state3030Drop},
    StateRow{3040, state3040Wear},
    StateRow{3050, state3050Message},
    StateRow{3060, state3060Describe},
    StateRow{3070, state3070EndTurn},
    StateRow{3080, state3080SetLocation},
    StateRow{3090, state3090SetFlag},
    StateRow{3100, state3100ClearFlag},
    StateRow{3110, state3110Swap},
    StateRow{3120, state3120Die},
    StateRow{3130, state3130SayOkNextCode},
    StateRow{3140, state3140AskQuit},
    StateRow{3150, state3150LetFlag},
    StateRow{3160, state3160Place},
    StateRow{3170, state3170Destroy},
    StateRow{3180, state3180AttributeOr},
    StateRow{3190, state3190AttributeAnd},
    StateRow{3200, state3200Gain},
    StateRow{3210, state3210Lose},
    StateRow{3220, state3220ShowScore},
    StateRow{3230, state3230NounObject},
    StateRow{3240, state3240IncFlag},
    StateRow{3250, state3250DecFlag},
    StateRow{3260, state3260Inventory},
    StateRow{3261, state3261InventoryObject},
    StateRow{3268, state3268InventoryEnd},
    StateRow{3270, state3270QuickSave},
    StateRow{3280, state3280QuickLoad},
    StateRow{3290, state3290EndGame},
    StateRow{3300, state3300ToNowhere},
    StateRow{3900, state3900NextAction},
    StateRow{32767, state32767End},
};

constexpr bool ascendingAndUnique() {
    for (std::size_t i = 1; i < stateTable.size(); ++i) {
        if (stateTable[i - 1].number >= stateTable[i].number) return false;
    }
    return true;
}
static_assert(ascendingAndUnique(), "state numbers must ascend and be unique");

// A number that no state carries: only a database's condition or action code
// can produce one.
void noState() {
    console::printLine("cantfindline");
    gotoState(0);
}

// The loop looks a state up once for every step of play, so the numbers below
// 4000 (all but 32767) find their row by direct index, in a table of row
// numbers made from the one above at compile time. Row numbers, not handlers:
// a table of 4,000 addresses would be 4,000 relocations for the loader to
// apply, and 32 KB to copy, at every start.
constexpr std::int32_t directRange = 4000;
constexpr std::uint8_t noRow = 255;
static_assert(stateTable.size() < noRow);

constexpr std::array<std::uint8_t, directRange> directRows = [] {
    std::array<std::uint8_t, directRange> rows{};
    rows.fill(noRow);
    for (std::size_t i = 0; i < stateTable.size(); ++i) {
        if (stateTable[i].number < directRange)
            rows[static_cast<std::size_t>(stateTable[i].number)] = static_cast<std::uint8_t>(i);
    }
    return rows;
}();

using Handler = void (*)();

// The numbers from 4000 up. A function of its own: the search takes the
// number by reference, and a local whose address is taken costs the direct
// path a guarded stack frame under the address sanitizer.
Handler findFarHandler(std::int32_t n) {
    const auto row = std::lower_bound(stateTable.begin(), stateTable.end(), n,
                                      [](const StateRow& r, std::int32_t key) { return r.number < key; });
    return row != stateTable.end() && row->number == n ? row->handler : noState;
}

Handler findHandler(std::int32_t n) {
    if (static_cast<std::uint32_t>(n) >= directRange) return findFarHandler(n);
    const std::uint8_t row = directRows[static_cast<std::size_t>(n)];
    return row != noRow ? stateTable[row].handler : noState;
}

// The question a waiting game resumes at, and the rest of the handler that
// asked it.
struct ResumeRow {
    console::Awaiting question;
    void (*resume)();
};

constexpr std::array resumeTable{
    ResumeRow{console::Awaiting::COMMAND, readCommand},
    ResumeRow{console::Awaiting::ANOTHER_GO, answerAnotherGo},
    ResumeRow{console::Awaiting::QUIT, answerQuit},
    ResumeRow{console::Awaiting::SAVE_TO_TAPE, resumeQuickSave},
    ResumeRow{console::Awaiting::RESTORE_FROM_TAPE, resumeQuickLoad},
};

// The stuck game: reported, and play goes on in the error state.
void stuck() {
    console::printError("error: the game ran " + std::to_string(stuckPlayLimit) + " steps without asking for input\n");
    gotoState(0);
    variables.idleSteps = 0;
}

// After a step: false when play stops there (the game ended, or waits for a
// line); otherwise the step is counted for the stuck-play rule. A step that
// obtained a line starts the count again, and the next step starts from the
// lines obtained now; after any other step linesAtStepStart is right as it is.
inline bool endStep() {
    if (quitFlag || console::awaitingLine()) return false;
    if (console::linesObtained() != variables.linesAtStepStart) {
        variables.idleSteps = 0;
        variables.linesAtStepStart = console::linesObtained();
    } else if (++variables.idleSteps > stuckPlayLimit) {
        stuck();
    }
    return true;
}

void resumeAtQuestion() {
    for (const ResumeRow& row : resumeTable) {
        if (row.question == console::reading.awaiting) return row.resume();
    }
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
    lineTrace = std::find(arguments.begin(), arguments.end(), "trace") != arguments.end();
    runInterpreter();
    return 0;
}

void runInterpreter() {
    if (startGame()) runStates();
}

bool startGame() {
    // A new run in the same process starts from nothing.
    savegame::restore({});

    console::printLine("PLEASE WAIT FOR THE SECOND PART TO LOAD");
    switch (database::loadDatabase(
        console::readFile(std::string(database::databaseFileName), database::databaseFileSize))) {
        case database::LoadResult::CANNOT_OPEN:
            console::printError("error: unable to open input file: GLO1 !\n");
            return false;
        case database::LoadResult::WRONG_SIZE:
            console::printError("The file GLO1 is the wrong size!\n");
            return false;
        case database::LoadResult::LOADED:
            break;
    }
    database::readHeader();

    snapshotAddress = database::restartSnapshotAddress;
    savegame::saveSnapshot();
    snapshotAddress = database::tapeBufferAddress;

    stateNumber = 1010;  // set directly: no trace line for the first state
    return true;
}

void runStates() {
    // A step that waited for a line goes on where it stopped, and is counted
    // once, as if it had never stopped.
    if (console::awaitingLine()) {
        resumeAtQuestion();
        if (!endStep()) return;
    }
    variables.linesAtStepStart = console::linesObtained();
    while (!quitFlag) {
        findHandler(stateNumber)();
        if (!endStep()) return;
    }
}

void traceState(std::int32_t n) {
    // Built in place: the trace runs to millions of lines, so none allocates.
    std::array<char, 16> line{'['};
    char* const end = std::to_chars(line.data() + 1, line.data() + line.size() - 1, n).ptr;
    *end = ']';
    console::printLine(std::string_view(line.data(), static_cast<std::size_t>(end + 1 - line.data())));
}

void setQuitFlag() { quitFlag = true; }

// State 0: the error state. Prints "ERROR" and ends the process. In-process
// the end only stops the loop, so the quit flag is set behind it.
void state0Error() {
    console::printLine("ERROR");
    console::endProcess();
    setQuitFlag();
}

// State 32767: the normal end. Prints "BYE" and sets the quit flag.
void state32767End() {
    console::printLine("BYE");
    setQuitFlag();
}

}  // namespace interpreter
