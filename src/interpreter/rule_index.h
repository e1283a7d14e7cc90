// The rule tables' index, and the pass over entries that cannot fit the
// command: the scan's fast path through a table (state 1610 uses it).
//
// Plain scanning turns an entry away in two steps of the loop: 1610 names
// 1700, and 1700 finds a verb or noun byte that does not fit the command,
// moves P on by one entry (6 bytes) and names 1610 again. Nothing else
// changes: no output, no other register, nothing read from the console. So
// k such entries in a row are k times (P += 6, two steps counted), and the
// pass does that at once: it counts the entries from P that 1700 would turn
// away and stops at the first that fits or ends the table. 1610 then moves P
// and the stuck-play count as the 2k steps would have, and goes on from the
// entry the pass stopped at exactly as plain play would.
//
// What this rests on, and the test that guards each:
// - The pass passes over no more than the steps left before the stuck-play
//   limit allow (`most`, half of shortcutSteps()), so the stuck-play error
//   comes at the same step, also for a state restored near or past the limit
//   (Shortcuts.TheStuckPlayLimitStopsAtTheSameStepAmongEntriesPassedOver,
//   Shortcuts.AStateRestoredNearOrPastTheLimitStopsAtTheSameStep), and no
//   shortcut is taken once the step under way has obtained a line
//   (Shortcuts.AWaitingGameCountsTheStepsBeforeItsQuestionAlike).
// - The index is exact for the bytes it was built from: the verb and noun
//   bytes of every entry up to the end marker, for one image version and one
//   table address. Those bytes are watched, so a poke into them renews the
//   image version, and so does every whole restore of the state (undo, a
//   slot, a new run: savegame::restore)
//   (Shortcuts.ARuleTableWrittenDuringPlayIsScannedAsItNowReads).
// - A table's address never changes without a new image version: the header
//   is read only after loading, and a state with other tables comes in whole
//   (FastPaths.GamesOfOtherLayoutsPlayedInTurnScanAlike).
// - The cursor that lets one pass go on from where the last stopped is keyed
//   by the entry after that stop, the image version and the verb; the noun is
//   tested entry by entry and is no part of it
//   (RuleIndex.PassesExactlyTheEntriesThePlainLoopTurnsAway, which also
//   goes on from each stop). Past a table's end marker it is dropped, since
//   the other table may start there
//   (FastPaths.AStatusTableJustPastTheResponseTablesEndScansAlike).
// - A table whose end marker does not lie in the image is not indexed: its
//   entries are passed over one by one while both their word bytes lie in
//   the image, and the rest are left to the states
//   (RuleIndex.ATableRunningOffTheImageIsPassedAsThePlainLoopPassesIt).
// - The pass matches what 1700 does for every entry, verb and noun, -1 and
//   255 and the end marker's 0 included (RuleIndex.PassesExactlyTheEntriesThePlainLoopTurnsAway).
// With console::fastPaths off the pass is never used, and every test of play
// can be run both ways (FastPaths.*).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "database/database.h"

namespace interpreter {

// Whether a verb or noun byte of an entry fits the command's word: 255 fits
// anything. The one rule of 1700, which the pass applies too.
constexpr bool fits(int byte, int word) { return byte == 255 || byte == word; }

// What a pass did: the entries it passed over, each one 1700 would turn
// away, and whether the entry after them is known to fit the command. When
// it is not, 1610 tests that entry as usual: it may end the table, fit, or
// lie where the pass had to stop.
struct PassedOver {
    std::uint32_t entries = 0;
    bool nextFits = false;
};

// ---- The index ------------------------------------------------------------
// Declared here with the pass below, which is defined here, static, so that
// 1610's one call of it is inlined (the compiler inlines a function called
// once only when it is local to its file): the pass runs about nine times a
// command, and a call of its own cost some 100 instructions a command.

// A scan passes over most of a table's entries, nearly all turned away by
// their verb byte alone: only entries whose verb byte is the command's verb,
// 255 or 0 (which may end the table) need a look. The index finds the next
// of those at once: for each entry the next from it on whose verb byte is 0
// or 255, and the next after it with the same verb byte.
struct RuleIndex {
    std::uint64_t version = 0;  // 0: never built
    database::Address table = 0;
    bool indexed = false;  // the end marker lies in the image
    const std::uint8_t* entries = nullptr;
    std::uint32_t count = 0;                  // entries before the end marker
    std::vector<std::uint16_t> nextWild;      // count + 1 of them; count for none
    std::vector<std::uint16_t> nextSameVerb;  // count + 1 of them; count for none
    std::array<std::uint16_t, 256> firstOfVerb{};
};

// The index holding the entry at p, and its number, or nullptr: the response
// table's or the status table's, built again first when its bytes may have
// changed.
const RuleIndex* indexHolding(database::Address p, std::uint32_t& n);

// Where the last pass stopped, for the next to go on from: the entry after
// the one it stopped at, and the verb's next entry it had found. A version of
// 0 is none: an image's versions start at 1.
struct PassCursor {
    std::uint64_t version = 0;
    database::Address next = 0;
    int verb = 0;
    const RuleIndex* index = nullptr;
    std::uint32_t n = 0;
    std::uint32_t verbEntry = 0;  // the verb's first entry from some earlier n on
};

inline PassCursor passCursor;

// The pass without the index: only the entries whose two word bytes lie in
// the image; the others are left to the states themselves.
PassedOver passUnindexed(database::Address p, int commandVerb, int commandNoun, std::uint64_t most);

// Passes over at most `most` entries from p that do not fit `commandVerb` and
// `commandNoun`, stopping before the first that fits or ends the table. Changes no
// register: the caller moves P and counts the steps.
static inline PassedOver passUnfitEntries(database::Address p, int commandVerb, int commandNoun, std::uint64_t most) {
    const RuleIndex* index = passCursor.index;
    std::uint32_t n = passCursor.n;
    std::uint32_t verbEntry = passCursor.verbEntry;
    if (passCursor.next != p || passCursor.version != database::imageVersion || passCursor.verb != commandVerb) {
        index = indexHolding(p, n);
        if (index == nullptr) return passUnindexed(p, commandVerb, commandNoun, most);
        // Verbs 0 and 255 have their entries among nextWild's; no verb (-1) none.
        verbEntry = commandVerb > 0 && commandVerb < 255 ? index->firstOfVerb[static_cast<std::size_t>(commandVerb)]
                                                         : index->count;
    }
    // Only the entries whose verb byte is the verb, 255 or 0 are looked at,
    // up to the last that `most` allows.
    const std::uint32_t first = n;
    const std::uint32_t stop = most > index->count - first ? index->count : first + static_cast<std::uint32_t>(most);
    for (;;) {
        while (verbEntry < n) verbEntry = index->nextSameVerb[verbEntry];
        n = std::min<std::uint32_t>({index->nextWild[n], verbEntry, stop});
        if (n == stop) break;
        const std::uint8_t* const entry = index->entries + database::ruleEntryWidth * n;
        if (fits(entry[0], commandVerb) && fits(entry[1], commandNoun)) break;
        ++n;
    }
    // Past the end marker the cursor is none: the other table may start there.
    passCursor.version = n < index->count ? index->version : 0;
    passCursor.next = static_cast<database::Address>(p + database::ruleEntryWidth * (n - first + 1));
    passCursor.verb = commandVerb;
    passCursor.index = index;
    passCursor.n = n + 1;
    passCursor.verbEntry = verbEntry;
    return {n - first, n < stop};
}

}  // namespace interpreter
