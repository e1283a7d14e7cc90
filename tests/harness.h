// Plays games in-process through the in-memory console.
#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"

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
// question that has no line yet.
void startWaiting(console::InMemory& world, const std::string& database, bool trace = false);

// Loads glo1 through the bound console, as start-up does, without playing;
// true when it loaded.
bool loadBoundDatabase();

// Runs with a world prepared by the caller (files, failing writes, clock).
void play(console::InMemory& world, const std::vector<std::string>& arguments = {});

// Compiles a game source; a source with errors fails the calling test, with
// the compiler's messages, and gives no database.
std::string compile(const std::string& source);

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

// A fresh folder of its own under the system's temporary folder, removed with
// everything in it when the test ends.
struct Folder {
    std::filesystem::path path;
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Writes a file there and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
};

// A whole file's bytes; empty when it cannot be read.
std::string readWhole(const std::filesystem::path& path);

// A thread that opens the FIFO for reading and appends all it reads to
// `received` until the writer closes it.
std::thread fifoReader(const std::string& path, std::string& received);

// The clock value at which rnd(n) gives r, for n = 3 or 100 and the platform's
// generator; found by search.
std::time_t clockFor(int n, int r);

}  // namespace harness
