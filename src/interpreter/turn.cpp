// The frame of every turn: the welcome, the description of the location, the
// per-turn updates, reading a command, movement, and the start of each scan.
#include <cstdint>

#include "console/console.h"
#include "database/database.h"
#include "input/input.h"
#include "interpreter/interpreter.h"

namespace interpreter {

using namespace database;

namespace {

// Dark while flag 0 is set, unless flag 8 gives light.
bool isDark() { return flag(0) != 0 && flag(8) == 0; }

// One object of the place's list, the first after "You can see ".
void listObject(int n) {
    if (!listedFlag) console::write("You can see ");
    listedFlag = true;
    console::printObjectDescription(objectDescriptionField(n));
}

}  // namespace

// State 1010: the welcome at the start of every game: the title line, an empty
// line and message 14. Runs on into 1100.
void state1010Welcome() {
    console::printLine("WELCOME TO GLOAMDEEP");
    console::printLine("");
    console::printMessage(14);
    state1100Describe();
}

// State 1100: an empty line, then (unless it is dark) the location and the
// objects lying there, the first continuing "You can see ". Starts a scan of
// the status table: P = its first entry, next 1610.
void state1100Describe() {
    console::printLine("");
    if (!isDark()) {
        console::describeLocation(location);
        listedFlag = false;
        if (fastPaths && inImage(objectTable)) {
            // The usual case, read directly (a fast path): the entries from the table's
            // start until the end marker, or until one lies past the image.
            const std::uint8_t* const table = memoryImage.data() + (objectTable - imageStart);
            const std::uint32_t entriesInImage = (imageEnd - objectTable) / objectEntryWidth + 1;
            for (std::uint32_t n = 0;;) {
                if (table[objectEntryWidth * n] == location) listObject(static_cast<int>(n));
                ++n;
                if (n >= entriesInImage || table[objectEntryWidth * n] == endMarker) break;
            }
        } else {
            // Entry 0 is always examined, before any end test.
            for (int n = 0;;) {
                if (objectLocation(n) == location) listObject(n);
                ++n;
                if (!isObject(n)) break;
            }
        }
    }
    P = statusTable;
    gotoState(1610);
}

// State 1300: starts the status table over (P = its first entry); next 1610.
void state1300Rescan() {
    P = statusTable;
    takeShortcut(1610, state1610EndOfTable);
}

// State 1350: the end of a turn. Flag 3 counts down; in the dark, message 0
// and one of 1 to 3, and flag 4 counts down. Runs on into 1450.
void state1350TurnUpdates() {
    if (flag(3) != 0) setFlag(3, flag(3) - 1);
    if (isDark()) {
        console::printMessage(0);
        console::printMessage(console::rnd(3));
        if (flag(4) != 0) setFlag(4, flag(4) - 1);
    }
    state1450ReadCommand();
}

// State 1450: counts the turn and reads a command, asking again while the line
// is empty; once the input has ended the game ends (32767). A first word not
// in the vocabulary gets message 21 (two times in three) or 22, next 1300.
// Otherwise connectionCursor = the location's exits; runs on into 1510.
void state1450ReadCommand() {
    turns = addWrapping(turns, 1);
    console::showQuestion("");
    readCommand();
}

// The rest of 1450, once its question is on screen: a game waiting for a
// command resumes here.
void readCommand() {
    for (;;) {
        if (!console::readAnswer(commandLine, console::Awaiting::COMMAND)) return;
        if (!commandLine.empty()) break;
        if (console::inputEnded()) {
            gotoState(32767);
            return;
        }
        console::showQuestion("");
    }
    const input::WordPair words = input::parseCommand(commandLine);
    verb = words.verb;
    noun = words.noun;
    if (verb == -1) {
        console::printMessage(21 + console::rnd(3) / 3);
        gotoState(1300);
        return;
    }
    connectionCursor = locationConnections(location);
    state1510TryConnection();
}

// State 1510: tries the exit pair at connectionCursor. The end of the list
// (255) goes to the response scan (1600); a pair for the verb moves the player
// and describes the new place (1100); otherwise the next pair (1510).
void state1510TryConnection() {
    const int word = peek(connectionCursor);
    if (word == endMarker) {
        gotoState(1600);
    } else if (word == verb) {
        location = peek(connectionCursor + 1);
        gotoState(1100);
    } else {
        connectionCursor += 2;
        gotoState(1510);
    }
}

// State 1600: starts the response scan: P = its first entry, matchedFlag
// cleared. Runs on into 1610.
void state1600StartResponses() {
    P = responseTable;
    matchedFlag = false;
    state1610EndOfTable();
}

}  // namespace interpreter
