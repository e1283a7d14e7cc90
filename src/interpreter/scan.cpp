// Walking a rule table: the end-of-table test, matching an entry's words, and
// stepping through its condition and action lists.
#include <algorithm>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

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

// Whether a verb or noun byte of an entry fits the command's word: 255 fits
// anything.
bool fits(int byte, int word) { return byte == 255 || byte == word; }

// An entry that 1700 turns away takes two steps through the loop: 1610 names
// 1700, which moves P on by a whole entry and names 1610 again. Most entries
// of a scan are such, so while steps may be run on, they are passed over here
// at once, P and the stuck count moved on as those steps would have moved
// them. 1610 then goes on with the first entry that ends the table or fits.
void passUnfitEntries() {
    const Address start = P;
    // Only entries whose two word bytes lie in the image; the others are left
    // to the states themselves.
    if (start < imageStart || start >= imageEnd) return;
    const std::uint64_t inImage = (imageEnd - 1u - start) / ruleEntryWidth + 1;
    const std::uint64_t most = std::min(stepsToSpare() / 2, inImage);
    const std::uint8_t* entry = memoryImage.data() + (start - imageStart);
    std::uint64_t passed = 0;
    for (; passed < most; ++passed, entry += ruleEntryWidth) {
        // Most entries are turned away by their verb byte alone.
        const int verbByte = entry[0];
        if (verbByte != verb && verbByte != 255 && verbByte != 0) continue;
        if (verbByte == 0 && entry[1] == 0) break;
        if (fits(verbByte, verb) && fits(entry[1], noun)) break;
    }
    P = static_cast<Address>(start + ruleEntryWidth * passed);
    countStepsRunOn(2 * passed);
}

}  // namespace

// State 1610: the end-of-table test at P. An entry goes to 1700. At the end
// (verb and noun bytes both 0) the status table starts over (1300); when no
// entry has passed since the response scan began, "You can't " comes first,
// with "go in that direction" for the movement words 0 to 8 (and no verb).
// Entries 1700 would turn away are passed over first, when steps may run on.
void state1610EndOfTable() {
    passUnfitEntries();
    if (!isTableEnd(P)) {
        takeNextStep(1700, state1700MatchEntry);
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
    // Nearly every entry lies wholly in the image: its bytes read directly.
    if (P >= imageStart && P + ruleEntryWidth - 1 <= imageEnd) {
        const std::uint8_t* const entry = memoryImage.data() + (P - imageStart);
        if (!fits(entry[0], verb) || !fits(entry[1], noun)) {
            P += ruleEntryWidth;
            gotoState(1610);
            return;
        }
        C1 = static_cast<Address>(entry[2] + 256 * entry[3]);
        P += 4;
        state1800NextCondition();
        return;
    }
    if (!fits(peek(P), verb)) {
        P += ruleEntryWidth;
        gotoState(1610);
        return;
    }
    ++P;
    if (!fits(peek(P), noun)) {
        P += ruleEntryWidth - 1;
        gotoState(1610);
        return;
    }
    C1 = peekWord(P + 1);
    P += 3;
    state1800NextCondition();
}

// State 1800: reads the condition code at C1 into Z and its operand into X
// (C2 = location byte of object X), then names condition state 2000 + Z; at
// the end of the list (255) all have passed: 1900.
void state1800NextCondition() {
    Z = peek(C1);
    if (Z == endMarker) {
        gotoState(1900);
        return;
    }
    readOperand();
    gotoState(2000 + Z);
}

// State 2081: the condition passed: C1 on to the next code; next 1800.
void state2081Passed() {
    ++C1;
    takeNextStep(1800, state1800NextCondition);
}

// State 2080: the condition failed: P on to the next entry; next 1610.
void state2080Failed() {
    P += 2;
    takeNextStep(1610, state1610EndOfTable);
}

// State 1900: the entry passed. Sets matchedFlag, takes C1 = its action list,
// moves P to the next entry, and runs on into 1910.
void state1900TakeActions() {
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
    takeNextStep(1910, state1910NextAction);
}

}  // namespace interpreter
