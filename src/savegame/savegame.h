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

// The quick save's snapshot, inside the file's range; the database keeps it free.
inline constexpr database::Address tapeBufferAddress = 0x58E0;
// The start-up snapshot, taken once and restored by "another go".
inline constexpr database::Address restartSnapshotAddress = database::headerAddress + 0x32E0;

inline constexpr int savedFlags = 21;
inline constexpr std::string_view saveFileName = "GSAVE";

// Copy the game state into, or back from, the snapshot at `snapshotAddress`.
// At the quick save's snapshot each goes on into the save-file dialogue.
void saveSnapshot();
void restoreSnapshot();

// The "save to tape" and "restore from tape" dialogues.
void saveToFile();
void restoreFromFile();

}  // namespace savegame
