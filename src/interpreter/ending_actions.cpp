// Death and quitting: DIE and ASK_QUIT, each with the answer to its question.
// Each finds C1 on the byte after its code and X = that byte.
#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace interpreter {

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

}  // namespace interpreter
