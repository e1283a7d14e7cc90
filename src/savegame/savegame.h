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
// A state file: "GLOAMSTATE", a format version, the game's identity, every
// member of PlayState but the identity, numbers low byte first, then (from
// format 2) the reply the game had shown at that state: a 4-byte length and
// its bytes. Format 1 files, which have no reply, are still read.

inline constexpr std::uint8_t stateFormatVersion = 2;
// A longer reply is kept by its end (keptReply).
inline constexpr std::size_t longestReply = 64 * 1024;

// A state as a front end keeps it: with the text the game printed since the
// command before (its question left out), to be shown again when play goes
// back to it.
struct KeptState {
    PlayState state;
    std::string reply;
};

std::string encodeState(const PlayState& state, std::string_view reply = {});

// The state held by the bytes, or nothing (with `problem` saying why) when
// they are not a state file of a version this one reads, for the game of
// this identity. decodeState gives the state alone.
std::optional<KeptState> decodeKeptState(std::string_view bytes, std::uint64_t identity, std::string& problem);
std::optional<PlayState> decodeState(std::string_view bytes, std::uint64_t identity, std::string& problem);

// The last longestReply bytes of a reply at most, from a line's start.
std::string keptReply(std::string_view reply);

}  // namespace savegame
