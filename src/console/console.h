// The console and string runtime, and the printing of the texts stored in the
// image.
//
// This is the interpreter's one seam to the outside world: every line written
// or read, the clock behind `rnd`, every file opened and the end of the process
// go through the current Binding. The binary binds the real standard streams
// and the working directory; tests and transcripts bind an InMemory world so
// that whole games play in-process and deterministically.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "database/database.h"

namespace console {

// ---- The binding --------------------------------------------------------

struct Binding {
    std::function<void(std::string_view)> writeOut;  // bytes to standard output
    std::function<void()> flushOut;
    std::function<void(std::string_view)> writeErr;  // bytes to standard error, flushed
    std::function<int()> readByte;                   // next input byte, or -1 at end of input
    std::function<std::time_t()> clock;              // calendar time in whole seconds
    // The first `limit` + 1 bytes of a regular file, so that a caller can tell
    // a file longer than it wants; nothing when the file cannot be opened.
    std::function<std::optional<std::string>(const std::string& name, std::size_t limit)> readFile;
    // Replaces the file whole, or leaves any earlier one untouched and says false.
    std::function<bool(const std::string& name, std::string_view bytes)> replaceFile;
    // Ends the process with status 0. Only the binary's binding really does;
    // the in-memory one records the request and returns.
    std::function<void()> endProcess;
};

void bind(Binding binding);

// The real standard streams, the system clock and the working directory.
void bindStandardStreams();

// A world held in memory: typed input, a captured transcript, a fixed clock
// and files by name.
struct InMemory {
    std::string input;
    std::size_t inputPosition = 0;
    std::string output;
    std::string errors;
    std::time_t now = 0;
    std::map<std::string, std::string> files;
    std::set<std::string> failingWrites;  // names whose replacement fails, as on a full disk
    bool processEnded = false;
};

void bindInMemory(InMemory& world);

// ---- Console operations -------------------------------------------------

// Writes bytes as they are; no newline, no flush.
void write(std::string_view bytes);
void flush();

// The text up to its first zero byte, a newline, and a flush.
void printLine(std::string_view text);

// One of the fixed failure lines on standard error, after flushing standard
// output so that it shows after what preceded it.
void printError(std::string_view line);

inline constexpr std::size_t maxLineLength = 1022;

// Writes the prompt and "?", flushes, and reads one line. At the end of input
// it ends the prompt's line with a newline and returns the empty line.
std::string ask(std::string_view prompt);

// Whether the last `ask` met the end of input before reading anything.
bool inputEnded();

// How many `ask` calls have obtained a line since the run began. Inline: the
// state loop reads it on every step.
inline std::uint64_t lineCount = 0;
inline std::uint64_t linesObtained() { return lineCount; }

// Seeds the generator from the clock, then draws a number from 1 to n.
int rnd(int n);

void endProcess();

// Files in the working directory, through the binding.
std::optional<std::string> readFile(const std::string& name, std::size_t limit);
bool replaceFile(const std::string& name, std::string_view bytes);

// Clears what the runtime remembers between calls, for a new run.
void reset();

// ---- String operations --------------------------------------------------
// Positions from `instr` count from 1, with 0 for "not found"; callers feed
// them, plus or minus one, straight into the operations below.

int instr(std::string_view s, std::string_view set);
std::string left(std::string_view s, int n);         // the first n; all when n < 0
std::string leftThrough(std::string_view s, int i);  // indexes 0 to i
std::string tailAt(std::string_view s, int i);       // from index i on
std::string midFrom(std::string_view s, int p);      // from position p on

// ---- Texts in the image -------------------------------------------------

// The bytes before the first carriage return, at most 255 of them.
std::string fetchText(database::Address address);

// Whether the record at the address holds exactly this text: fetchText's
// result compared, without building it.
bool textEquals(database::Address address, std::string_view text);

// Prints a text as lines, each "_" ending one.
void printPieces(std::string_view text);

void printMessage(int n);
void describeLocation(int n);
// Prints the text the pointer stored at `address` points to, as one line.
void printObjectDescription(database::Address address);

}  // namespace console
