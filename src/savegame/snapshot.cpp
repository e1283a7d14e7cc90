#include "database/database.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace savegame {

using namespace database;
using interpreter::snapshotAddress;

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
    const long s = snapshotAddress;
    int k = 0;
    do {
        poke(s + 4 * k, objectLocation(k));
        poke(s + 4 * k + 1, objectAttributes(k));
        ++k;
    } while (isObject(k));  // entry 0 always, as objectCount counts
    const long state = s + 4 * k;
    poke(state, interpreter::location);
    pokeLowHigh(state + 1, interpreter::score);
    pokeLowHigh(state + 3, interpreter::turns);
    for (int j = 0; j < savedFlags; ++j) poke(state + 5 + j, flag(j));
    if (snapshotAddress == tapeBufferAddress) saveToFile();
}

void restoreSnapshot() {
    const long s = snapshotAddress;
    int k = 0;
    do {
        setObjectLocation(k, peek(s + 4 * k));
        setObjectAttributes(k, peek(s + 4 * k + 1));
        ++k;
    } while (isObject(k));  // entry 0 always, as objectCount counts
    const long state = s + 4 * k;
    interpreter::location = peek(state);
    interpreter::score = peekLowHigh(state + 1);
    interpreter::turns = peekLowHigh(state + 3);
    for (int j = 0; j < savedFlags; ++j) setFlag(j, peek(state + 5 + j));
    if (snapshotAddress == tapeBufferAddress) restoreFromFile();
}

}  // namespace savegame
