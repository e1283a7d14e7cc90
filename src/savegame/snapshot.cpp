#include "console/console.h"
#include "database/database.h"
#include "interpreter/variables.h"
#include "savegame/savegame.h"

namespace savegame {

using namespace database;

namespace {

// Scores and turn counts are kept as low and high bytes, each the low 8 bits
// of a division truncating toward zero: -5 is kept as 251, 0.
void pokeLowHigh(long a, std::int32_t value) {
    poke(a, value % 256);
    poke(a + 1, value / 256);
}

std::int32_t peekLowHigh(long a) { return peek(a) + 256 * peek(a + 1); }

}  // namespace

void saveSnapshot() {
    const long s = interpreter::snapshotAddress;
    int k = 0;
    do {
        poke(s + snapshotObjectWidth * k, objectLocation(k));
        poke(s + snapshotObjectWidth * k + 1, objectAttributes(k));
        ++k;
    } while (isObject(k));  // entry 0 always, as objectCount counts
    const long tail = s + snapshotObjectWidth * k;
    poke(tail, interpreter::location);
    pokeLowHigh(tail + 1, interpreter::score);
    pokeLowHigh(tail + 3, interpreter::turns);
    for (int j = 0; j < savedFlags; ++j) poke(tail + 5 + j, flag(j));
    if (interpreter::snapshotAddress == tapeBufferAddress) {
        console::showQuestion("save to tape");
        answerSaveToTape();
    }
}

void restoreSnapshot() {
    const long s = interpreter::snapshotAddress;
    int k = 0;
    do {
        setObjectLocation(k, peek(s + snapshotObjectWidth * k));
        setObjectAttributes(k, peek(s + snapshotObjectWidth * k + 1));
        ++k;
    } while (isObject(k));  // entry 0 always, as objectCount counts
    const long tail = s + snapshotObjectWidth * k;
    interpreter::location = peek(tail);
    interpreter::score = peekLowHigh(tail + 1);
    interpreter::turns = peekLowHigh(tail + 3);
    for (int j = 0; j < savedFlags; ++j) setFlag(j, peek(tail + 5 + j));
    if (interpreter::snapshotAddress == tapeBufferAddress) {
        console::showQuestion("restore from tape");
        answerRestoreFromTape();
    }
}

}  // namespace savegame
