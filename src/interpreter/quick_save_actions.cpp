// The quick save: QUICK_SAVE and QUICK_LOAD, each with the answer to its offer
// of the save file. Each finds C1 on the byte after its code and X = that byte.
#include "console/console.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace interpreter {

// 3270 QUICK_SAVE: the game state into the quick-save snapshot, then the offer
// to write the save file; takes no operand (1910).
void state3270QuickSave() {
    savegame::saveSnapshot();
    if (!console::awaitingLine()) gotoState(1910);
}

// The rest of 3270, once "save to tape?" is on screen.
void resumeQuickSave() {
    savegame::answerSaveToTape();
    if (!console::awaitingLine()) gotoState(1910);
}

// 3280 QUICK_LOAD: the game state back from the quick-save snapshot, then the
// offer to read the save file; nothing is described; takes no operand (1910).
void state3280QuickLoad() {
    savegame::restoreSnapshot();
    if (!console::awaitingLine()) gotoState(1910);
}

// The rest of 3280, once "restore from tape?" is on screen.
void resumeQuickLoad() {
    savegame::answerRestoreFromTape();
    if (!console::awaitingLine()) gotoState(1910);
}

}  // namespace interpreter
