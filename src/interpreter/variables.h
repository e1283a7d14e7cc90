// The interpreter's variables: one set for the whole run, named as the
// handlers use them. The snapshots and the save file read and write the
// player's location, the score, the turns and the snapshot in use, so
// savegame/ takes this one header of the interpreter's, and nothing else of
// it.
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"

namespace interpreter {

// Start-up resets them all; those marked "set before use" are always written
// by the state that first needs them.
struct Variables {
    std::int32_t stateNumber = 0;  // the state to run next
    bool quitFlag = false;         // set by state 32767; ends the loop
    std::int32_t location = 0;     // the player's location
    std::int32_t score = 0;
    std::int32_t turns = 0;  // commands entered
    std::int32_t verb = 0;   // word numbers of the last command, -1 for none
    std::int32_t noun = 0;
    bool matchedFlag = false;               // an entry passed since the last response scan began
    bool listedFlag = false;                // the listing under way has shown an object
    database::Address snapshotAddress = 0;  // the snapshot in use
    // The scan registers (set before use). P is the entry being scanned, C1
    // the position in its condition or action list, Z the code just read, X
    // the operand just read (or an object number), C2 the location byte of
    // object X.
    database::Address P = 0;
    database::Address C1 = 0;
    std::int32_t Z = 0;
    std::int32_t X = 0;
    std::int32_t C2 = 0;
    database::Address connectionCursor = 0;  // the exit pair being tried
    std::int32_t inventoryPosition = 0;      // byte offset into the object table
    std::string commandLine;                 // the last command read
    std::string answerLine;                  // the last answer to a yes/no question
    // The stuck-play rule's count: loop steps in a row that obtained no line,
    // and the lines obtained when the step under way began.
    std::uint64_t idleSteps = 0;
    std::uint64_t linesAtStepStart = 0;

    bool operator==(const Variables&) const = default;
};

inline Variables variables{};

inline constexpr std::int32_t& stateNumber = variables.stateNumber;
inline constexpr bool& quitFlag = variables.quitFlag;
inline constexpr std::int32_t& location = variables.location;
inline constexpr std::int32_t& score = variables.score;
inline constexpr std::int32_t& turns = variables.turns;
inline constexpr std::int32_t& verb = variables.verb;
inline constexpr std::int32_t& noun = variables.noun;
inline constexpr bool& matchedFlag = variables.matchedFlag;
inline constexpr bool& listedFlag = variables.listedFlag;
inline constexpr database::Address& snapshotAddress = variables.snapshotAddress;
inline constexpr database::Address& P = variables.P;
inline constexpr database::Address& C1 = variables.C1;
inline constexpr std::int32_t& Z = variables.Z;
inline constexpr std::int32_t& X = variables.X;
inline constexpr std::int32_t& C2 = variables.C2;
inline constexpr database::Address& connectionCursor = variables.connectionCursor;
inline constexpr std::int32_t& inventoryPosition = variables.inventoryPosition;
inline constexpr std::string& commandLine = variables.commandLine;
inline constexpr std::string& answerLine = variables.answerLine;

}  // namespace interpreter
