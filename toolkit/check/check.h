// The static checker's play analysis: problems a game has even when its bytes
// are sound (unreachable places, unused parts, rules that never fire, flags
// that are set but never tested, a status table that never ends the turn).
#pragma once

#include "builder/builder.h"
#include "diagnostics/diagnostics.h"

namespace check {

// Adds a warning to the report for every play problem, placed where the
// symbols say the part is.
void playProblems(const builder::Game& game, const builder::Symbols& symbols, diagnostics::Report& report);

}  // namespace check
