// The whole state of play as one value: everything a game in progress can
// change, gathered from the three modules that hold it. Front ends copy it
// for undo, keep it in slots and state files, and make it the game in
// progress again, each in one statement.
#pragma once

#include "console/console.h"
#include "database/database.h"
#include "interpreter/variables.h"

namespace savegame {

struct PlayState {
    database::LoadedImage loaded;      // the image, its table addresses, the game's identity
    interpreter::Variables variables;  // the interpreter's, the scan registers among them
    console::Reading reading;          // what reading has met, and the question on screen

    bool operator==(const PlayState&) const = default;
};

// A copy of the game in progress.
PlayState capture();

// Makes a state the game in progress. The image's version is renewed, so that
// no index built for the contents it replaces is used again.
void restore(PlayState state);

}  // namespace savegame
