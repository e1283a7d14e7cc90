// Transcript tests: a game, the commands a player types and the replies the
// player should see, interleaved as they appear on the screen.
//
//   @game lantern.gloam
//   @clock 12
//   PLEASE WAIT FOR THE SECOND PART TO LOAD
//   ...
//   > take lantern
//   O.K.
//   > inventory
//   @contains a brass lantern
//   @reached INVENTORY
//
// docs/transcripts.md describes the format. Play runs in-process through the
// console seam (the same interpreter as the binary) in a world held in memory:
// the database and any save file live there, so runs never touch real files.
#pragma once

#include <ctime>
#include <functional>
#include <iosfwd>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace transcript {

// The clock of a transcript that sets none, so that `rnd` is reproducible.
inline constexpr std::time_t defaultClock = 0;

// ---- The format ---------------------------------------------------------

enum class CheckKind { CONTAINS, LACKS, MATCHES, REACHED, UNREACHED };

struct Check {
    CheckKind kind = CheckKind::CONTAINS;
    std::string argument;  // the fragment, the pattern, or the state as written
    int state = 0;         // REACHED and UNREACHED: the state number
    int line = 0;
};

struct ExpectedLine {
    std::string text;
    int line = 0;
};

// What should follow a command (or open a run): literal lines compared
// exactly, and checks. A block of checks alone is not compared line by line.
struct Block {
    std::vector<ExpectedLine> lines;
    std::vector<Check> checks;
    bool comparedExactly() const { return !lines.empty() || checks.empty(); }
    bool empty() const { return lines.empty() && checks.empty(); }
};

struct Command {
    std::string text;  // typed as it is, without the newline
    int line = 0;
    std::optional<std::time_t> clock;  // the clock from this command on
    Block reply;
};

// One run of the game, from its start to the end of its input. Runs after the
// first begin at an @restart line and share the files of the runs before.
struct Run {
    int line = 0;                      // of its @restart; 0 for the first run
    std::optional<std::time_t> clock;  // set at the start of the run
    Block opening;                     // checked only when it holds something
    std::vector<Command> commands;
};

struct Transcript {
    std::string file;
    std::string game;  // as written, relative to the transcript's folder
    int gameLine = 0;
    std::vector<Run> runs;
    bool usesTrace() const;  // some check is about the states reached
};

// Reads a transcript; problems go to the report with their line.
std::optional<Transcript> parse(const std::string& file, std::string_view text, diagnostics::Report& report);

// The state number a @reached argument names: a number, or the name of a
// condition (2000 + code) or an action (3000 + 10 x code), in any case.
std::optional<int> stateNamed(std::string_view name);

// The longest pattern "@matches" takes: the regex engine recurses on a
// pattern's nesting, so a pattern without a bound could exhaust the stack.
inline constexpr std::size_t maxPatternLength = 1000;

// Compiles a "@matches" pattern, or says why it cannot be one.
std::optional<std::regex> compilePattern(std::string_view text, std::string& problem);

// A text as a report shows it: a very long one is cut, saying how much of it
// was left out, so that a 10 MB line does not flood the terminal.
inline constexpr std::size_t shownLength = 300;
std::string shown(std::string_view text);

// A clock value as "@clock" and "--clock" take it: whole seconds from 0.
std::optional<std::time_t> clockValue(std::string_view text);

// A line of output as a transcript holds it: lines that would read as a
// command, a directive, a comment or an escape get a leading backslash.
std::string escapeLine(std::string_view line);

// ---- Playing ------------------------------------------------------------

struct Step {
    std::string command;
    std::optional<std::time_t> clock;
};

struct RunScript {
    std::optional<std::time_t> clock;
    std::vector<Step> steps;
};

// What the player saw between two reads: its lines (a prompt left open at the
// read is the last line, unless it is the bare command prompt "?"), and with
// the trace on the states named, whose lines are not among the text.
struct Reply {
    std::vector<std::string> lines;
    std::vector<int> states;
};

struct RunResult {
    Reply opening;
    std::vector<Reply> replies;  // one per command read; fewer when the game ended early
};

// Called at each read of play, before its line is given, and once a run has
// ended: for a tool that watches what each command changed (coverage). Null
// unless one does.
inline void (*atRead)() = nullptr;

// Plays the runs one after the other on the database, sharing files; the clock
// holds `clock` until a run or a step sets another. Standard error shows in
// the replies where it was written, as on a terminal.
std::vector<RunResult> play(const std::string& database, const std::vector<RunScript>& runs, std::time_t clock,
                            bool trace);

// ---- Testing and recording ----------------------------------------------

// Reads a game for play: the bytes of a database file, or a source compiled.
using GameLoader = std::function<std::optional<std::string>(const std::string& path, diagnostics::Report& report)>;

// Through loader::loadGame for sources; a database file is played as it is.
std::optional<std::string> loadForPlay(const std::string& path, diagnostics::Report& report);

// Compares what was played with what the transcript expects; writes one
// paragraph per problem to `out` and says whether all held.
bool compare(const Transcript& transcript, const std::vector<RunResult>& played, std::ostream& out);

// Plays a transcript's commands on the database and compares; `clock` is for
// a transcript that sets none.
bool check(const Transcript& transcript, const std::string& database, std::time_t clock, std::ostream& out);

// Reads, plays and checks one transcript file; `clock` is for a transcript
// that sets none. Writes "FAIL FILE" and the problems when it fails.
bool testFile(const std::string& path, std::time_t clock, const GameLoader& loader, std::ostream& out);

// The transcript of what was played, naming the game as `gamePath`. Commands
// the game never read are left out.
std::string write(const std::string& gamePath, std::time_t clock, const std::vector<RunScript>& runs,
                  const std::vector<RunResult>& played);

// A command list: one command per line; "@restart" and "@clock N" lines as
// in a transcript; empty lines and "#" comments are skipped.
std::optional<std::vector<RunScript>> parseCommands(const std::string& file, std::string_view text,
                                                    diagnostics::Report& report);

}  // namespace transcript
