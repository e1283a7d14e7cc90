// Plays games in-process through the in-memory console. (The harness's parts
// that know no game, folders and child processes, are in harness_core.h;
// those that read games' sources, in harness_sources.h.)
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "harness_core.h"

namespace harness {

// Runs the interpreter once on the given database bytes and typed input, with
// a fixed clock; returns the whole world afterwards (output, errors, files).
console::InMemory play(const std::string& database, const std::string& input,
                       const std::vector<std::string>& arguments = {}, std::time_t now = 0);

inline console::InMemory play(const builder::Game& game, const std::string& input,
                              const std::vector<std::string>& arguments = {}, std::time_t now = 0) {
    return play(builder::build(game).file(), input, arguments, now);
}

// Loads a database into the image without playing, with the console bound to
// a fresh in-memory world; true when it loaded.
bool load(console::InMemory& world, const std::string& database);

// The demo's database as built for `make play`, read once.
const std::string& demoDatabase();

// Every run of every demo transcript, as the lines it types.
std::vector<std::vector<std::string>> demoScripts();

// The lines joined into typed input, one line each.
std::string typed(const std::vector<std::string>& lines);

// Starts the game in a world that waits at the end of its input (any input
// the caller has put there is read first), and plays it up to the first
// question that has no line yet; traced when the caller holds a LineTrace on.
void startWaiting(console::InMemory& world, const std::string& database);

// Loads glo1 through the bound console, as start-up does, without playing;
// true when it loaded.
bool loadBoundDatabase();

// Runs with a world prepared by the caller (files, failing writes, clock).
// The line trace is as it was before once it returns, whatever the
// arguments turned it to.
void play(console::InMemory& world, const std::vector<std::string>& arguments = {});

// The line trace turned on or off for as long as this lives, and then put
// back as it was found (by default, only kept): every test that turns the
// trace, or plays a run that turns it, holds one, so that an assertion that
// ends the test early leaves no trace on for the tests after it.
class LineTrace {
public:
    LineTrace();
    explicit LineTrace(bool on);
    ~LineTrace();
    LineTrace(const LineTrace&) = delete;
    LineTrace& operator=(const LineTrace&) = delete;

private:
    bool found_;
};

// A game with one location (0, "in a test room."), one object lying there
// ("a test box"), the words "look" (10) and "box" (130), messages 0 to 29
// reading "message N", and a status table that only ends the turn. Tests
// change what they need.
builder::Game smallGame();

// The first line of every run.
inline const std::string loadingLine = "PLEASE WAIT FOR THE SECOND PART TO LOAD\n";
// What smallGame() shows before its first prompt.
inline const std::string smallOpening = loadingLine +
                                        "WELCOME TO GLOAMDEEP\n\nmessage 14\n\n"
                                        "You are in a test room.\nYou can see a test box\n";

// The trace line "[n]" and its newline. (Built by appending: GCC 12 at -O3
// warns falsely on a literal plus a temporary string, -Wrestrict.)
inline std::string stateLine(int n) {
    std::string line = "[";
    line.append(std::to_string(n)).append("]\n");
    return line;
}

}  // namespace harness
