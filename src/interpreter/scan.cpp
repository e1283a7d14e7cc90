// Walking a rule table: the end-of-table test, matching an entry's words, and
// stepping through its condition and action lists. The states these name in
// fixed succession (1610 to 1700, 2081 to 1800, 2080 to 1610, ...) are taken
// as shortcuts when they may be (interpreter.h), and 1610 passes over the
// entries that cannot fit the command through the rule tables' index
// (rule_index.h).
#include <cstdint>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"
#include "interpreter/rule_index.h"

namespace interpreter {

using namespace database;

namespace {

// Reads the byte after the code at C1 as X, and the location byte of object X
// as C2, whatever X will turn out to mean.
inline void readOperand() {
    ++C1;
    X = peek(C1);
    C2 = objectLocation(X);
}

// The rest of 1700 for an entry whose words fit: C1 = its condition list,
// P = its action-list field, and on into 1800. (Inline: 1610 takes most
// entries through it, and a call of its own there cost 18 instructions a
// command.)
inline void takeEntry() {
    C1 = peekWord(P + 2);
    P += 4;
    state1800NextCondition();
}

}  // namespace

// State 1610: the end-of-table test at P. An entry goes to 1700. At the end
// (verb and noun bytes both 0) the status table starts over (1300); when no
// entry has passed since the response scan began, "You can't " comes first,
// with "go in that direction" for the movement words 0 to 8 (and no verb).
// When shortcuts may be taken, the entries 1700 would turn away are first
// passed over at once (rule_index.h), and an entry the pass found to fit
// goes straight on into the rest of 1700.
void state1610EndOfTable() {
    if (const std::uint64_t most = shortcutSteps() / 2; most != 0) {
        const PassedOver passed = passUnfitEntries(P, verb, noun, most);
        P = static_cast<Address>(P + ruleEntryWidth * passed.entries);
        countShortcutSteps(2 * std::uint64_t{passed.entries});
        if (passed.nextFits) {
            takeShortcut(1700, takeEntry);
            return;
        }
    }
    if (!isTableEnd(P)) {
        takeShortcut(1700, state1700MatchEntry);
        return;
    }
    if (!matchedFlag) {
        console::write("You can't ");
        if (verb < 9) console::write("go in that direction");
        console::write("\n");
        console::flush();
    }
    gotoState(1300);
}

// State 1700: an entry whose verb and noun bytes fit the command (255 fits
// anything) gets C1 = its condition list and P = its action-list field, and
// runs on into 1800; any other goes on to the next entry (1610).
void state1700MatchEntry() {
    if (!fits(peek(P), verb) || !fits(peek(P + 1), noun)) {
        P += ruleEntryWidth;
        gotoState(1610);
        return;
    }
    takeEntry();
}

// State 1800: reads the condition code at C1 into Z and its operand into X
// (C2 = location byte of object X), then names condition state 2000 + Z; at
// the end of the list (255) all have passed: 1900.
void state1800NextCondition() {
    Z = peek(C1);
    if (Z == endMarker) {
        takeShortcut(1900, state1900TakeActions);
        return;
    }
    readOperand();
    gotoState(2000 + Z);
}

// State 2081: the condition passed: C1 on to the next code; next 1800.
void state2081Passed() {
    ++C1;
    takeShortcut(1800, state1800NextCondition);
}

// State 2080: the condition failed: P on to the next entry; next 1610.
void state2080Failed() {
    P += 2;
    takeShortcut(1610, state1610EndOfTable);
}

// State 1900: the entry passed (P is on its action-list field). Sets
// matchedFlag, takes C1 = its action list, moves P to the next entry, and runs
// on into 1910.
void state1900TakeActions() {
    if (ruleFired) ruleFired(static_cast<Address>(P - 4));
    matchedFlag = true;
    C1 = peekWord(P);
    P += 2;
    state1910NextAction();
}

// State 1910: reads the action code at C1 into Z and its operand into X
// (C2 = location byte of object X), then names action state 3000 + 10 x Z; at
// the end of the list (255) the scan goes on with the next entry: 1610.
void state1910NextAction() {
    Z = peek(C1);
    if (Z == endMarker) {
        gotoState(1610);
        return;
    }
    readOperand();
    gotoState(3000 + 10 * Z);
}

// State 3900: steps over the operand at C1; next 1910. Action code 90, SKIP,
// lands here and does nothing else.
void state3900NextAction() {
    ++C1;
    takeShortcut(1910, state1910NextAction);
}

}  // namespace interpreter
