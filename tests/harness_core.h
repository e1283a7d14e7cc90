// The part of the test harness that knows no game: temporary folders, whole
// files, and programs run as child processes. It needs nothing of the
// project, so any test program may link it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace harness {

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
    // The names of the files and folders in it.
    std::set<std::string> names() const;
};

// A whole file's bytes; empty when it cannot be read.
std::string readWhole(const std::filesystem::path& path);

// A thread that opens the FIFO for reading and appends all it reads to
// `received` until the writer closes it.
std::thread fifoReader(const std::string& path, std::string& received);

// The clock value at which rnd(n) gives r, for n = 3 or 100 and the platform's
// generator; found by search.
std::time_t clockFor(int n, int r);

// A program to run as a child process and what it meets there. Its standard
// input is `input` through a pipe (closed once written), or the file
// `inputFile`; its standard output and error are captured through pipes,
// unless `outputFile` names where its output goes.
// (Every member has an initializer, so that g++ lets a designated
// initializer name only the members it sets without a warning.)
struct Command {
    std::vector<std::string> arguments{};  // the program first: a path, or a name looked up on PATH
    std::filesystem::path folder{};        // where it runs; the test's own folder when empty
    std::string input{};
    std::filesystem::path inputFile{};
    std::filesystem::path outputFile{};
    // Set in the program's environment, beside what the test's own holds (a
    // child that runs no program sets its own).
    std::vector<std::pair<std::string, std::string>> environment{};
    // The largest file it may write, in bytes. SIGXFSZ is ignored then, so
    // that a write past it fails instead of ending the process.
    std::optional<std::uint64_t> fileSizeLimit{};
    // Standard input and output on a new pseudo-terminal of 24 rows and 80
    // columns, the child's controlling terminal (standard error is still
    // captured); the test holds the other side, Process::terminal().
    bool terminal = false;
    // With `terminal`, standard error on the terminal too, as a player's
    // session has it, instead of captured.
    bool errorsOnTerminal = false;
    // Runs in the forked child instead of a program (`arguments` unused);
    // what it returns is the exit status.
    std::function<int()> inChild{};
};

// What a finished child left: its exit status (-1 when it did not exit
// normally) and what it wrote.
struct Ran {
    int status = -1;
    std::string out, err;
};

// A child started from a Command, running while it lives: the destructor
// kills a child that has not been waited for.
class Process {
public:
    explicit Process(const Command& command);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The test's side of the child's terminal (-1 without one); the test
    // reads and writes it itself, wait() does not.
    int terminal() const { return terminal_; }
    // The exit status once the child has ended, without waiting for it.
    std::optional<int> exited();
    // Ends the child at once with SIGKILL, as a power cut or a crash of its
    // terminal would, and waits for it.
    void killNow();
    // Writes the input, reads standard output and error to their ends, and
    // waits for the child.
    Ran wait();

private:
    void closeAll();

    pid_t child_ = -1;
    bool waited_ = false;
    int status_ = -1;
    int terminal_ = -1;
    int input_ = -1, output_ = -1, errors_ = -1;
    std::string pendingInput_;
};

// Runs the command to its end.
Ran run(const Command& command);

}  // namespace harness
