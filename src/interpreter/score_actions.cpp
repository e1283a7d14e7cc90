// The score: GAIN, LOSE and SHOW_SCORE, and the report DIE shares. Each finds
// C1 on the byte after its code and X = that byte.
#include <string>

#include "console/console.h"
#include "interpreter/interpreter.h"

namespace interpreter {

void printScore() {
    console::printLine("Your score is " + std::to_string(score) + " out of 250\nYou have taken " +
                       std::to_string(turns) + " turns\n");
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

}  // namespace interpreter
