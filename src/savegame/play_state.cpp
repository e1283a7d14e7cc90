/*
 * Copies the three modules' globals out as one value and back.
 */
#include "savegame/play_state.h"

#include <utility>

namespace savegame {

PlayState capture() { return PlayState{database::loaded, interpreter::variables, console::reading}; }

// Taken by value, so the moves below empty only this copy.
void restore(PlayState state) {
    database::loaded = state.loaded;
    interpreter::variables = std::move(state.variables);
    console::reading = std::move(state.reading);
    database::renewImageVersion();
}

}  // namespace savegame
