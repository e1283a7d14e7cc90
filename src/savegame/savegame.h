// Saved games: the two state snapshots kept inside the image, the save file
// that outlives a run, and the whole state of play as bytes.
//
// The snapshots and the save file hold what a player saves (the layout is
// named in database.h); a state file holds everything, so that a front end can
// undo, keep slots and resume a game exactly where it stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/database.h"
#include "savegame/play_state.h"

namespace savegame {

inline constexpr std::string_view saveFileName = "GSAVE";
// What restoring from tape says of a save file too short for the game; the
// file is then left unread.
inline constexpr std::string_view saveFileTooShort = "The file GSAVE is too short!";

// Copy the game state into, or back from, the snapshot at `snapshotAddress`.
// At the quick save's snapshot each goes on into the save-file dialogue.
void saveSnapshot();
void restoreSnapshot();

// The rest of those dialogues, once "save to tape?" or "restore from tape?"
// is on screen: a game waiting for the answer resumes here.
void answerSaveToTape();
void answerRestoreFromTape();

// ---- The state of play as bytes ------------------------------------------
// A state file: "GLOAMSTATE", a format version, the game's identity, then
// every member of PlayState but the identity, numbers low byte first.

inline constexpr std::uint8_t stateFormatVersion = 1;

std::string encodeState(const PlayState& state);

// The state held by the bytes, or nothing (with `problem` saying why) when
// they are not a state file of this version for the game of this identity.
std::optional<PlayState> decodeState(std::string_view bytes, std::uint64_t identity, std::string& problem);

}  // namespace savegame
