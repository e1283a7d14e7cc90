// The save file: the object table's bytes, four per object, then location,
// score and turns (low byte first) and flags 0 to 20. No header and no check
// value; it belongs to the database it was saved from.
#include <string>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/variables.h"
#include "savegame/savegame.h"

namespace savegame {

using namespace database;

namespace {

// The object part is always four whole bytes per object, counted as the
// snapshots count them, so that a byte 255 that play has put into an attribute
// cannot make the writer and the reader disagree on its length.
std::size_t objectPartSize() { return snapshotObjectWidth * static_cast<std::size_t>(objectCount()); }

void appendLowHigh(std::string& bytes, std::int32_t value) {
    bytes.push_back(static_cast<char>(value % 256));
    bytes.push_back(static_cast<char>(value / 256));
}

}  // namespace

void answerSaveToTape() {
    if (!console::readAnswer(interpreter::answerLine, console::Awaiting::SAVE_TO_TAPE)) return;
    if (!console::isYes(interpreter::answerLine)) return;

    const std::size_t objectBytes = objectPartSize();
    std::string bytes;
    for (std::size_t i = 0; i < objectBytes; ++i) bytes.push_back(static_cast<char>(peek(objectTable + long(i))));
    bytes.push_back(static_cast<char>(interpreter::location));
    appendLowHigh(bytes, interpreter::score);
    appendLowHigh(bytes, interpreter::turns);
    for (int j = 0; j < savedFlags; ++j) bytes.push_back(static_cast<char>(flag(j)));

    if (!console::replaceFile(std::string(saveFileName), bytes)) console::printLine("Cannot create file for saving!");
}

void answerRestoreFromTape() {
    if (!console::readAnswer(interpreter::answerLine, console::Awaiting::RESTORE_FROM_TAPE)) return;
    if (!console::isYes(interpreter::answerLine)) return;

    const std::size_t objectBytes = objectPartSize();
    const std::size_t needed = objectBytes + snapshotTailSize;
    const auto file = console::readFile(std::string(saveFileName), needed);
    if (!file) {
        console::printLine("\nFile not found!\n");
        return;
    }
    if (file->size() < needed) {
        // Nothing is taken from a file that cannot supply every byte.
        console::printLine(saveFileTooShort);
        return;
    }
    auto next = [&file, at = std::size_t{0}]() mutable { return static_cast<unsigned char>((*file)[at++]); };
    for (std::size_t i = 0; i < objectBytes; ++i) poke(objectTable + long(i), next());
    interpreter::location = next();
    interpreter::score = next();
    interpreter::score += 256 * next();
    interpreter::turns = next();
    interpreter::turns += 256 * next();
    for (int j = 0; j < savedFlags; ++j) setFlag(j, next());
}

}  // namespace savegame
