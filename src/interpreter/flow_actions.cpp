// The actions that steer play and change plain values. Each finds C1 on its
// operand byte, X = that byte. Ending through 3900 consumes the operand;
// naming 1910 consumes nothing; any other state leaves the list.
#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

namespace interpreter {

using namespace database;

// 3000 STOP: abandons the list and the scan; the status table starts over (1300).
void state3000Stop() { gotoState(1300); }

// 3050 MESSAGE: prints message X; next 3900.
void state3050Message() {
    console::printMessage(X);
    gotoState(3900);
}

// 3060 DESCRIBE: abandons the list; the location is described again (1100).
void state3060Describe() { gotoState(1100); }

// 3070 END_TURN: abandons the list and the scan; the turn ends and the next
// command is read (1350).
void state3070EndTurn() { gotoState(1350); }

// 3080 SET_LOCATION: the player is now at X, silently; next 3900.
void state3080SetLocation() {
    location = X;
    gotoState(3900);
}

// 3090 SET_FLAG: flag X becomes 255; next 3900.
void state3090SetFlag() {
    setFlag(X, 255);
    gotoState(3900);
}

// 3100 CLEAR_FLAG: flag X becomes 0; next 3900.
void state3100ClearFlag() {
    setFlag(X, 0);
    gotoState(3900);
}

// 3130 SAY_OK: prints "O.K."; takes no operand, so the byte after the code is
// the next code (1910).
void state3130SayOkNextCode() {
    console::printLine("O.K.");
    gotoState(1910);
}

// 3150 LET_FLAG: flag X becomes the second operand byte; next 3900.
void state3150LetFlag() {
    ++C1;
    setFlag(X, peek(C1));
    gotoState(3900);
}

// 3240 INC_FLAG: flag X plus 1, 255 wrapping to 0; next 3900.
void state3240IncFlag() {
    setFlag(X, flag(X) + 1);
    gotoState(3900);
}

// 3250 DEC_FLAG: flag X minus 1, 0 wrapping to 255; next 3900.
void state3250DecFlag() {
    setFlag(X, flag(X) - 1);
    gotoState(3900);
}

// 3290 END_GAME: the program ends (32767).
void state3290EndGame() { gotoState(32767); }

}  // namespace interpreter
