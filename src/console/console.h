// The console and string runtime, and the printing of the texts stored in the
// image.
//
// This is the interpreter's one seam to the outside world: every line written
// or read, the clock and the random draw behind `rnd`, every file opened and
// the end of the process go through the current Binding. The binary binds the
// real standard streams and the working directory; tests, transcripts, fuzzers
// and benchmarks bind an InMemory world, so that whole games play in-process
// and deterministically.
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

inline constexpr std::size_t maxLineLength = 1022;

enum class LineStatus {
    LINE,     // a line was read
    END,      // the input has ended
    WAITING,  // no line yet: play stops at the question and resumes there later
};

struct LineRead {
    LineStatus status = LineStatus::END;
    std::string bytes;  // the line without its newline; only the first maxLineLength count
};

// The hooks of one world, set by name.
struct Binding {
    std::function<void(std::string_view)> writeOut;  // bytes to standard output
    std::function<void()> flushOut;
    std::function<void(std::string_view)> writeErr;  // bytes to standard error, flushed
    // The next line of input, asked for once the question is on screen and
    // flushed; `promptLine` is the text of the line the question stands on.
    std::function<LineRead(std::string_view promptLine)> readLine;
    std::function<std::time_t()> clock;  // calendar time in whole seconds
    // The first number the random generator draws once seeded with `seed`.
    std::function<int(unsigned seed)> draw;
    // The first `limit` + 1 bytes of a regular file, so that a caller can tell
    // a file longer than it wants; nothing when the file cannot be opened.
    std::function<std::optional<std::string>(const std::string& name, std::size_t limit)> readFile;
    // Replaces the file whole, or leaves any earlier one untouched and says false.
    std::function<bool(const std::string& name, std::string_view bytes)> replaceFile;
    // Ends the process with status 0. Only the binary's binding really does;
    // in-process bindings record the request and return.
    std::function<void()> endProcess;
};

void bind(Binding binding);

// Binds for as long as it lives, then restores the binding it replaced.
class ScopedBinding {
public:
    explicit ScopedBinding(Binding binding);
    ~ScopedBinding();
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    Binding previous_;
};

// The platform's own generator: seeded, then drawn once.
int platformDraw(unsigned seed);

// The real standard streams, the system clock and the working directory;
// other front ends start from these hooks and replace some by name.
Binding standardBinding();
void bindStandardStreams();

// A world held in memory: typed input, a captured transcript, a fixed clock
// and files by name.
struct InMemory {
    std::string input;
    std::size_t inputPosition = 0;
    bool waitForInput = false;  // at the end of the input, wait for more instead of ending
    std::string output;
    std::string errors;
    std::time_t now = 0;
    std::map<std::string, std::string> files;
    std::set<std::string> failingWrites;  // names whose replacement fails, as on a full disk
    bool processEnded = false;
};

// The hooks of an in-memory world; callers may replace some by name before
// binding them.
Binding inMemoryBinding(InMemory& world);
void bindInMemory(InMemory& world);

// ---- Fast paths ---------------------------------------------------------------

// Whether the fast paths are taken: here the direct reads of texts that lie
// wholly in the image; in the parser the vocabulary's index; in the
// interpreter the rule tables' index with its pass over unfit entries, the
// scan's counted shortcuts and 1100's direct reads of the object table. Each
// gives exactly what the plain code it stands for gives; the tests turn them
// all off to play the same games the plain way and compare. Play never
// changes it. It lives here, with the lowest layer that has a fast path.
inline bool fastPaths = true;

// ---- What reading has met ------------------------------------------------
// The console's part of the state of play: saved with it, undone with it.

// The question a game waits on when its front end has no line for it yet;
// play resumes there once one comes.
enum class Awaiting : std::uint8_t { NOTHING, COMMAND, ANOTHER_GO, QUIT, SAVE_TO_TAPE, RESTORE_FROM_TAPE };

struct Reading {
    std::uint64_t linesObtained = 0;  // lines the questions of this run obtained
    bool inputEnded = false;          // the last question met the end of input
    Awaiting awaiting = Awaiting::NOTHING;
    std::string prompt;  // the question on screen while awaiting a line

    bool operator==(const Reading&) const = default;
};

inline Reading reading{};

// ---- Console operations -------------------------------------------------

// Writes bytes as they are; no newline, no flush.
void write(std::string_view bytes);
void flush();

// The text up to its first zero byte, a newline, and a flush.
void printLine(std::string_view text);

// One of the fixed failure lines on standard error, after flushing standard
// output so that it shows after what preceded it.
void printError(std::string_view line);

// A question is asked in two steps, so that a game waiting for its answer can
// resume between them. `showQuestion` writes the prompt (up to a zero byte)
// and "?", and flushes. `readAnswer` then reads one line into `line`: the
// first 1022 bytes up to the newline, cut at a zero byte. At the end of input
// it ends the question's line with a newline and gives the empty line. When
// the binding has no line yet it gives false, and the game waits at
// `resumeAt` until play resumes.
void showQuestion(std::string_view prompt);
bool readAnswer(std::string& line, Awaiting resumeAt);

// Whether the game waits for a line.
inline bool awaitingLine() { return reading.awaiting != Awaiting::NOTHING; }

// Whether the last question met the end of input before reading anything.
inline bool inputEnded() { return reading.inputEnded; }

// How many questions have obtained a line since the run began.
inline std::uint64_t linesObtained() { return reading.linesObtained; }

// Whether an answer is yes: exactly "Y" or "y".
bool isYes(std::string_view answer);

// Seeds the generator from the clock, then draws a number from 1 to n.
int rnd(int n);

void endProcess();

// Files in the working directory, through the binding.
std::optional<std::string> readFile(const std::string& name, std::size_t limit);
bool replaceFile(const std::string& name, std::string_view bytes);

// ---- String operations --------------------------------------------------

// The position (from 1) of the first byte of `s` found in `set`; 0 for none.
int instr(std::string_view s, std::string_view set);

// ---- Texts in the image -------------------------------------------------

// The bytes before the first carriage return, at most 255 of them.
std::string fetchText(database::Address address);

// Whether the record at the address holds exactly this text: fetchText's
// result compared, without building it.
bool textEquals(database::Address address, std::string_view text);

// Prints a text as lines, each "_" ending one.
void printPieces(std::string_view text);

void printMessage(int n);
// Told of each message printMessage prints, for a tool that watches play
// (coverage, the explorer); null in play.
inline void (*messagePrinted)(int n) = nullptr;
void describeLocation(int n);
// Prints the text the pointer stored at `address` points to, as one line.
void printObjectDescription(database::Address address);

}  // namespace console
