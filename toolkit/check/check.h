// The static checker's play analysis: problems a game has even when its bytes
// are sound (unreachable places, unused parts, rules that never fire, flags
// that are set but never tested, a status table that never ends the turn).
#pragma once

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"

namespace check {

// Adds a warning to the report for every play problem, placed where the
// symbols say the part is (or at the rule that uses a number without an
// entry). Any game is accepted, with any byte anywhere. The warnings, by the
// name that "# allow NAME" silences:
//
//   unreachable-location  no exit or set_location leads there from location 0
//                         (a set_location counts from the place its rule's
//                         `at` names, or from anywhere without one; one run by
//                         noun_object, from every place the nouns can name)
//   missing-location      an exit or set_location to a number without an entry
//   shadowed-exit         a second exit by the same word: the first one wins
//   unknown-word          an exit or rule header word the vocabulary lacks
//   unused-message        a message nothing prints (0 to 3, 14, 21 and 22 are
//                         printed by the interpreter; noun_object message may
//                         print noun XOR 128 for any noun the rule can see)
//   missing-message       a message number without an entry
//   unused-object         no rule names the object and no rule reads its noun
//   missing-object        an object operand (or swap's partner) beyond the table
//   unused-word           no rule header or exit names the word; an object's
//                         noun counts as used once any rule uses noun_is or
//                         noun_object
//   shadowed-rule         an earlier entry of the same table matches every
//                         command this one does, passes whenever it would (each
//                         of its conditions follows from one of this entry's and
//                         tests nothing the entries between can change) and
//                         always leaves the scan (stop, describe, end_turn, die,
//                         inventory, end_game)
//   turn-never-ends       no status entry is sure to reach end_turn on every
//                         pass: one for any words, with no condition that can
//                         fail, whose actions reach end_turn with no get, drop,
//                         wear or remove before it (a refusal restarts the scan)
//   no-default-reply      no response entry for any words whose conditions
//                         always pass: some commands get the bare "You can't "
//                         (placed at the last response entry)
//   score-total           the gain operands do not add up to the 250 that the
//                         score report prints, while show_score or die can
//                         show it (placed at the first entry with a gain)
//   flag-never-tested     a flag set (or starting non-zero) that nothing tests
//   flag-never-set        a flag tested that nothing sets: always 0
//   flag-not-saved        a flag of 21 or above that a rule names
//   carried-flag-written  a direct write to flag 1, the count of objects carried
//   carried-flag-start    flag 1 does not start at the number of objects carried
//   count-flag-set        set_flag (255) on a countdown (3, 4) or the capacity (20)
//   capacity-zero         the capacity is 0 and stays so, or clear_flag makes it
//                         0, while a get or remove can run
//
// Flags 0, 1, 3, 4, 8 and 20 count as set and tested by the interpreter.
// Conditions and actions applied to the noun's object count only against a
// warning, never for one.
void playProblems(const builder::Game& game, const builder::Symbols& symbols, diagnostics::Report& report);

}  // namespace check
