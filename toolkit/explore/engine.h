// The explorer's engine: the game played in-process one command at a time
// from any state it has seen, each command's writes undone afterwards rather
// than the whole image copied back.
//
// A state is the game waiting at a question. It is told apart from others by
// everything play depends on: the image (the quick-save area with it), the
// player's place, the score, the snapshot in use, the question waited on, the
// save file, and at any question but the command the scan's registers, which
// the rest of the rule uses once it is answered. The turn count is left out,
// and so are the turns kept in the quick save and the save file: no rule
// reads them, they are only printed.
//
// A state is kept as its hash and its difference from a reference image (the
// start's, with the quick-save area holding the start-up snapshot, so that a
// quick save costs only what differs from the start): a few bytes, not the
// 13,311 of the image.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "builder/builder.h"

namespace explore {

enum class Question : std::uint8_t { COMMAND, ANOTHER_GO, QUIT, SAVE_TO_TAPE, RESTORE_FROM_TAPE };

// What a state holds besides its image: compact, as it is kept for every
// state. The registers of a state at a question other than the command are
// kept apart (`registers`), being rare.
struct Kept {
    std::uint64_t hash = 0;
    std::uint64_t diffAt = 0;  // into the engine's store of differences
    std::uint32_t diffBytes = 0;
    std::uint32_t saveFile = 0;  // 0: none; else the save file's number + 1
    std::int32_t score = 0;
    std::uint16_t snapshotAddress = 0;
    std::uint8_t location = 0;
    Question question = Question::COMMAND;
};

// How a command left the game.
enum class Outcome : std::uint8_t {
    STATE,  // waiting at a question again
    DIED,   // waiting at "another go", after DIE
    ENDED,  // the program ended: END_GAME, or a no to "another go"
    QUIT,   // the program ended after a yes to "quit"
    ERROR,  // play stopped in the error state: a code with no state, or stuck
};

struct Tried {
    Outcome outcome = Outcome::STATE;
    std::uint64_t hash = 0;  // of the state after it (STATE, DIED)
    bool known = false;      // that state was kept before
    std::int32_t score = 0;
    // Rules by their number (responses first, then statuses), -1 for none:
    // the last that fired (the one that ended the game, when it ended), and
    // the last response, the rule the command itself chose.
    int lastRule = -1;
    int lastResponse = -1;
};

// Starts the game in the engine's in-memory world; the start state is kept
// as state 0. False when the database does not start. A command that runs a
// million steps without asking for a line is taken to be stuck (play's own
// limit is ten million: the explorer tries millions of commands).
bool start(const std::string& database);

// Stops watching play and unbinds the engine's world; the states kept stay
// readable, but no more can be tried.
void stop();

// Makes the state kept as `n` the only one, numbered 0: the start of a
// search of its own.
void rebase(std::uint32_t n);

// The state kept as `n` made the game in progress.
void enter(std::uint32_t n);

// Tries one line at the current state with the clock at `clock`. When `keep`
// and it led to a state not kept before (by hash), that state is kept and
// its number given in `added`. The game is back in the state it was tried
// from afterwards.
Tried tryLine(const std::string& line, std::time_t clock, bool keep, std::uint32_t& added);

// A state kept as bytes, to move it from a worker process to its parent;
// taken in there, where it gets the next number unless a state of its hash
// is kept already or `keep` is false (UINT32_MAX then). `at` moves past it
// either way.
void exportState(std::uint32_t n, std::string& out);
std::uint32_t importState(const std::string& in, std::size_t& at, bool keep = true);

// The states kept, and their count.
const std::vector<Kept>& kept();
// The number of a state kept with this hash, or UINT32_MAX.
std::uint32_t find(std::uint64_t hash);

// What the current state shows the explorer: the question, the player's
// place and each object's place (for the nouns to try).
Question question();
int location();
int objectPlace(int object);
int objectCount();

// What the engine has seen happen over every command it tried: each rule
// fired and message printed, each place the player stood in, each object
// seen here, carried or worn.
struct Seen {
    std::vector<bool> rules, messages, places, objects;
};
const Seen& seen();
// Adds what another engine saw (a worker's).
void addSeen(const Seen& more);

// Bytes the engine keeps for its states: the records, the differences, the
// registers, the save files and the index.
std::size_t bytesKept();

}  // namespace explore
