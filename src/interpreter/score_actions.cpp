// Score, death, quitting and the quick save. Each finds C1 on the byte after
// its code and X = that byte.
#include <string>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace interpreter {

void printScore() {
    console::printLine("Your score is " + std::to_string(score) + " out of 250\nYou have taken " +
                       std::to_string(turns) + " turns\n");
}

// 3120 DIE: the score report, the death text and "another go". A yes restores
// the start-up snapshot (the save file is not offered for it) and starts a new
// game (1010); anything else ends the program (32767).
void state3120Die() {
    printScore();
    console::printLine("\nYou've become an Ex-adventurer.\nBetter luck next time.\n\n\n");
    console::showQuestion("another go");
    answerAnotherGo();
}

// The rest of 3120, once "another go?" is on screen.
void answerAnotherGo() {
    if (!console::readAnswer(answerLine, console::Awaiting::ANOTHER_GO)) return;
    if (!console::isYes(answerLine)) {
        gotoState(32767);
        return;
    }
    snapshotAddress = database::restartSnapshotAddress;
    savegame::restoreSnapshot();
    snapshotAddress = database::tapeBufferAddress;
    gotoState(1010);
}

// 3140 ASK_QUIT: a yes ends the program (32767); a no goes on with the byte
// after the code as the next code (1910).
void state3140AskQuit() {
    console::showQuestion("Are you sure you want to quit now");
    answerQuit();
}

// The rest of 3140, once its question is on screen.
void answerQuit() {
    if (!console::readAnswer(answerLine, console::Awaiting::QUIT)) return;
    gotoState(console::isYes(answerLine) ? 32767 : 1910);
}

// 3200 GAIN: an empty line, the points gained, and the score raised by X; next 3900.
void state3200Gain() {
    console::printLine("");
    console::printLine("You've just gained " + std::to_string(X) + " points!");
    score = addWrapping(score, X);
    gotoState(3900);
}

// 3210 LOSE: as GAIN, lowering the score (it may go below 0); next 3900.
void state3210Lose() {
    console::printLine("");
    console::printLine("You've just lost " + std::to_string(X) + " points!");
    score = addWrapping(score, -X);
    gotoState(3900);
}

// 3220 SHOW_SCORE: the score report; takes no operand (1910).
void state3220ShowScore() {
    printScore();
    gotoState(1910);
}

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
