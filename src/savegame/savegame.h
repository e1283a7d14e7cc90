// Saved games: the two state snapshots kept inside the image, and the save
// file that outlives a run.
//
// A snapshot holds what play changes: the location and attribute byte of every
// object (keeping the object table's stride of 4), the player's location, the
// score and turns as low and high bytes, and flags 0 to 20. Flags from 21 up
// are never saved.
#pragma once

#include <string_view>

#include "database/database.h"

namespace savegame {

inline constexpr std::string_view saveFileName = "GSAVE";

// Copy the game state into, or back from, the snapshot at `snapshotAddress`.
// At the quick save's snapshot each goes on into the save-file dialogue.
void saveSnapshot();
void restoreSnapshot();

// The "save to tape" and "restore from tape" dialogues.
void saveToFile();
void restoreFromFile();

}  // namespace savegame
