// Walking a rule table: the end-of-table test, matching an entry's words, and
// stepping through its condition and action lists.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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

// ---- The rule tables' index ---------------------------------------------------
// A scan passes over most of a table's entries, nearly all turned away by
// their verb byte alone: only entries whose verb byte is the command's verb,
// 255 or 0 (which may end the table) need a look. The index finds the next
// of those at once: for each entry the next from it on whose verb byte is 0
// or 255, and the next after it with the same verb byte. It is built for one
// version of the image and one table address, from the verb and noun bytes
// of every entry up to the end marker, which are watched, so that a poke into
// them, like any whole restore of the state, has it built again. A table
// whose end marker does not lie in the image is not indexed.

struct RuleIndex {
    std::uint64_t version = 0;  // 0: never built
    Address table = 0;
    bool indexed = false;  // the end marker lies in the image
    const std::uint8_t* entries = nullptr;
    std::uint32_t count = 0;                  // entries before the end marker
    std::vector<std::uint16_t> nextWild;      // count + 1 of them; count for none
    std::vector<std::uint16_t> nextSameVerb;  // count + 1 of them; count for none
    std::array<std::uint16_t, 256> firstOfVerb{};
};

// The response table's and the status table's.
std::array<RuleIndex, 2> ruleIndexes;

void buildRuleIndex(RuleIndex& index, Address table) {
    index.version = imageVersion;
    index.table = table;
    index.indexed = false;
    // Entries whose two word bytes lie in the image, up to the end marker.
    if (table < imageStart) return;
    const std::uint8_t* const entries = memoryImage.data() + (table - imageStart);
    std::uint32_t count = 0;
    for (;; ++count) {
        if (std::uint32_t{table} + ruleEntryWidth * count + 1 > imageEnd) return;
        const std::uint8_t* const entry = entries + ruleEntryWidth * count;
        if (entry[0] == 0 && entry[1] == 0) break;
    }
    for (std::uint32_t n = 0; n <= count; ++n) watchBytes(table + ruleEntryWidth * static_cast<long>(n), 2);
    index.entries = entries;
    index.count = count;
    const auto none = static_cast<std::uint16_t>(count);
    index.nextWild.assign(count + 1, none);
    index.nextSameVerb.assign(count + 1, none);
    index.firstOfVerb.fill(none);
    for (std::uint32_t n = count; n-- > 0;) {
        const std::uint8_t verbByte = entries[ruleEntryWidth * n];
        index.nextWild[n] = verbByte == 0 || verbByte == 255 ? static_cast<std::uint16_t>(n) : index.nextWild[n + 1];
        index.nextSameVerb[n] = index.firstOfVerb[verbByte];
        index.firstOfVerb[verbByte] = static_cast<std::uint16_t>(n);
    }
    index.indexed = true;
}

// The index holding the entry at p, and its number, or nullptr: the response
// table's or the status table's, built again first when its bytes may have
// changed.
const RuleIndex* indexHolding(Address p, std::uint32_t& n) {
    for (std::size_t t = 0; t < ruleIndexes.size(); ++t) {
        RuleIndex& index = ruleIndexes[t];
        const Address table = t == 0 ? responseTable : statusTable;
        if (index.version != imageVersion || index.table != table) buildRuleIndex(index, table);
        if (!index.indexed) continue;
        const std::uint32_t offset = static_cast<Address>(p - table);
        if (offset % ruleEntryWidth != 0 || offset / ruleEntryWidth > index.count) continue;
        n = offset / ruleEntryWidth;
        return &index;
    }
    return nullptr;
}

// Where the last pass left off, for the next to go on from: the entry after
// the one it stopped at, and the verb's next entry it had found. A version of
// 0 is none: an image's versions start at 1.
struct PassCursor {
    std::uint64_t version = 0;
    Address next = 0;
    int verb = 0;
    const RuleIndex* index = nullptr;
    std::uint32_t n = 0;
    std::uint32_t verbEntry = 0;  // the verb's first entry from some earlier n on
};

PassCursor passCursor;

// Passes over the entries from P without the index: only those whose two
// word bytes lie in the image; the others are left to the states themselves.
void passUnfitUnindexed(std::uint64_t spare) {
    const Address start = P;
    if (start < imageStart || start >= imageEnd) return;
    const std::uint64_t inImage = (imageEnd - 1u - start) / ruleEntryWidth + 1;
    const std::uint64_t most = std::min(spare, inImage);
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

// An entry that 1700 turns away takes two steps through the loop: 1610 names
// 1700, which moves P on by a whole entry and names 1610 again. Most entries
// of a scan are such, so while steps may be run on, they are passed over here
// at once, P and the stuck count moved on as those steps would have moved
// them. 1610 then goes on with the first entry that ends the table or fits;
// true when the pass knows P to be an entry that fits (and so no end).
bool passUnfitEntries() {
    const std::uint64_t spare = stepsToSpare() / 2;
    if (spare == 0) return false;
    const int v = verb;
    const RuleIndex* index = passCursor.index;
    std::uint32_t n = passCursor.n;
    std::uint32_t verbEntry = passCursor.verbEntry;
    if (passCursor.next != P || passCursor.version != imageVersion || passCursor.verb != v) {
        index = indexHolding(P, n);
        if (index == nullptr) {
            passUnfitUnindexed(spare);
            return false;
        }
        // Verbs 0 and 255 have their entries among nextWild's; no verb (-1) none.
        verbEntry = v > 0 && v < 255 ? index->firstOfVerb[static_cast<std::size_t>(v)] : index->count;
    }
    // Only the entries whose verb byte is the verb, 255 or 0 are looked at,
    // up to the last that steps may run on to.
    const int w = noun;
    const std::uint32_t first = n;
    const std::uint32_t stop = spare > index->count - first ? index->count : first + static_cast<std::uint32_t>(spare);
    for (;;) {
        while (verbEntry < n) verbEntry = index->nextSameVerb[verbEntry];
        n = std::min<std::uint32_t>({index->nextWild[n], verbEntry, stop});
        if (n == stop) break;
        const std::uint8_t* const entry = index->entries + ruleEntryWidth * n;
        if (fits(entry[0], v) && fits(entry[1], w)) break;
        ++n;
    }
    P = static_cast<Address>(P + ruleEntryWidth * (n - first));
    countStepsRunOn(2 * std::uint64_t{n - first});
    // Past the end marker the cursor is none: the next table may start there.
    passCursor.version = n < index->count ? index->version : 0;
    passCursor.next = static_cast<Address>(P + ruleEntryWidth);
    passCursor.verb = v;
    passCursor.index = index;
    passCursor.n = n + 1;
    passCursor.verbEntry = verbEntry;
    return n < stop;
}

// State 1700 for an entry the pass has found to fit: C1 = its condition
// list, P = its action-list field, and on into 1800.
void takeFittingEntry() {
    C1 = peekWord(P + 2);
    P += 4;
    state1800NextCondition();
}

}  // namespace

// State 1610: the end-of-table test at P. An entry goes to 1700. At the end
// (verb and noun bytes both 0) the status table starts over (1300); when no
// entry has passed since the response scan began, "You can't " comes first,
// with "go in that direction" for the movement words 0 to 8 (and no verb).
// Entries 1700 would turn away are passed over first, when steps may run on.
void state1610EndOfTable() {
    if (passUnfitEntries()) {
        takeNextStep(1700, takeFittingEntry);
        return;
    }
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
        takeNextStep(1900, state1900TakeActions);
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
