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
//   image version, and so does every whole assignment of the state (undo, a
//   restore, a new run) (Shortcuts.ARuleTableWrittenDuringPlayIsScannedAsItNowReads).
// - A table's address never changes without a new image version: the header
//   is read only after loading, and a state with other tables comes in whole
//   (FastPaths.GamesOfOtherLayoutsPlayedInTurnScanAlike).
// - The cursor that lets one pass go on from where the last stopped is keyed
//   by the entry after that stop, the image version and the verb; the noun is
//   tested entry by entry and is no part of it. Past a table's end marker it
//   is dropped, since the other table may start there
//   (FastPaths.EveryTranscriptPlaysAlikeWithTheFastPathsOff).
// - A table whose end marker does not lie in the image is not indexed: its
//   entries are passed over one by one while both their word bytes lie in
//   the image, and the rest are left to the states
//   (RuleIndex.ATableRunningOffTheImageIsPassedAsThePlainLoopPassesIt).
// - The pass matches what 1700 does for every entry, verb and noun, -1 and
//   255 and the end marker's 0 included (RuleIndex.PassesExactlyTheEntriesThePlainLoopTurnsAway).
// With input::fastPaths off the pass is never used, and every test of play
// can be run both ways (FastPaths.*).
#pragma once

#include <cstdint>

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

// Passes over at most `most` entries from p that do not fit `verb` and
// `noun`, stopping before the first that fits or ends the table. Changes no
// register: the caller moves P and counts the steps.
PassedOver passUnfitEntries(database::Address p, int verb, int noun, std::uint64_t most);

}  // namespace interpreter
