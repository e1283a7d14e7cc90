// The comfortable player, `gloam play`: the same engine as gloamdeep, driven
// in-process through the console seam, with what a player at a terminal
// wants around it. The pieces:
//
//   session   the game loop: one line per resume, undo and redo, the
//             meta-commands, transcripts and recordings
//   store     the files kept per game in the state folder: save slots, the
//             autosave, the line history
//   terminal  the line editor (libedit) and word wrapping
//
// With its extras off (input not a terminal, no --meta), a session writes
// exactly the bytes gloamdeep writes.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "files/files.h"
#include "savegame/play_state.h"
#include "savegame/savegame.h"

namespace play {

// ---- The state folder (store.cpp) -------------------------------------------

// Where the files of one game are kept: $XDG_STATE_HOME/gloam/GAME-ID, or
// ~/.local/state/gloam/GAME-ID when XDG_STATE_HOME is unset or not absolute.
// GAME-ID is the game's identity as 16 lower-case hex digits.
struct Store {
    std::filesystem::path folder;  // created when something is first written
};

std::string gameId(std::uint64_t identity);
// From the environment (XDG_STATE_HOME, HOME); nothing when neither gives an
// absolute folder.
std::optional<Store> storeFor(std::uint64_t identity);

// Why a slot name cannot be used ("a slot name cannot hold '/'"), or nothing
// when it can: 1 to 64 bytes, no '/', no control byte (the zero byte among
// them), no leading '.' (the safe writer's temporary files, "." and "..").
std::optional<std::string> slotNameProblem(std::string_view name);

// The turns the game's own report would give at a state: the game counts a
// command's turn before reading it, so at its prompt for a command the count
// is one ahead of the commands taken.
std::int32_t turnsTaken(std::int32_t turns, console::Awaiting awaiting);

// What /saves lists of a slot.
struct SlotInfo {
    std::string name;
    std::int32_t turns = 0;  // as turnsTaken counts them
    std::int32_t score = 0;
    std::string place;  // its place's short name (placeName)
};

// Slots live in FOLDER/slots/NAME, the autosave in FOLDER/autosave, the line
// history in FOLDER/history. Every write goes through files::replace, creating
// the folders it needs; a failure says why and leaves any earlier file whole.
// So two players of one game at once never damage each other's files: the
// last save of a name wins whole. Nothing here throws, and a file that cannot
// be read is never changed or removed.

// How a file is written (files::Sync): the files written after every command
// are only renamed into place, slots and the files kept at exit flushed to
// the disk first.
using files::Sync;

// Saves a state as the slot NAME; a name slotNameProblem refuses is a failure
// with its reason.
// Every state is kept with the reply the game had shown at it
// (savegame::KeptState).
files::Result saveSlot(const Store& store, const std::string& name, const savegame::KeptState& kept);
// A slot's state, or nothing with `problem` set: "no slot named 'x'", or the
// file's path and why it cannot be read (cut short, another game, another
// format, over 1 MiB).
std::optional<savegame::KeptState> loadSlot(const Store& store, const std::string& name, std::uint64_t identity,
                                            std::string& problem);
// Every slot that holds a state of this game, sorted by name; other files are
// skipped.
std::vector<SlotInfo> listSlots(const Store& store, std::uint64_t identity);

files::Result saveAutosave(const Store& store, const savegame::KeptState& kept, Sync sync = Sync::DISK);
// The autosave, or nothing: with `problem` empty when there is none, set when
// one is there but cannot be read (the file is then left where it is).
std::optional<savegame::KeptState> loadAutosave(const Store& store, std::uint64_t identity, std::string& problem);
// Removes the autosave file, if there is one.
void removeAutosave(const Store& store);
// Renames the autosave to the slot NAME (replacing a slot of that name).
files::Result moveAutosaveToSlot(const Store& store, const std::string& name);

// The kept game and the line history belong to one session at a time: the
// one holding an exclusive flock on the state folder, which the kernel
// releases when that session ends, however it ends. Slots are shared.
class StoreLock {
public:
    StoreLock() = default;
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    ~StoreLock();
    bool held() const { return fd_ >= 0; }

private:
    friend StoreLock lockStore(const Store& store, std::string& problem);
    int fd_ = -1;
};
// Takes the folder's lock (the folder must exist): not held, with `problem`
// empty, when another session holds it; with `problem` set when the folder
// cannot be locked at all.
StoreLock lockStore(const Store& store, std::string& problem);

std::filesystem::path historyFile(const Store& store);
// The history's lines: none when there is no file; nothing, with `problem`
// set, when one is there that cannot be read (not a file, unreadable, over
// 8 MiB). Such a file is then never written over.
std::optional<std::vector<std::string>> readHistory(const std::filesystem::path& path, std::string& problem);

// ---- Places (place.cpp) -------------------------------------------------------

// The text of a state's location as play prints it after "You are ", its
// line breaks ('_') as newlines.
std::string placeText(const savegame::PlayState& state);
// A place's short name from that text, for a game written for `width`
// columns (textWidth): its soft line ends joined, cut at its first ',', '.',
// ':', ';' or hard line end, the first letter capitalised ("On the flank of
// Hollin Hill").
std::string shortPlaceName(std::string_view text, int width);
// The short name of a state's place.
std::string placeName(const savegame::PlayState& state);

// ---- The terminal (editor.cpp, wrap.cpp) -------------------------------------

// The width of the terminal on `fd` in columns, or 0 when it is not one.
int terminalWidth(int fd);

// Line editing on a terminal through libedit: the cursor keys, Home/End,
// Ctrl-A/E/K/U/W, Alt-B/F, history on Up/Down and Ctrl-R, Ctrl-L, Tab
// completing the game's words. One editor at a time.
// What Tab completes: a command's first word from `verbs` (from `commands`
// when it starts with '/'), the rest from `nouns`, asked at each Tab.
struct Completions {
    std::vector<std::string> verbs;
    std::vector<std::string> commands;
    std::function<std::vector<std::string>()> nouns;
};

class LineEditor {
public:
    // History is read from `history` (when it names a file) and written back
    // through files::replace by saveHistory.
    LineEditor(std::filesystem::path history, Completions completions);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Shows `prompt` (the text already on the prompt's line: it is drawn
    // again over itself from the line's start) and reads one line without its
    // newline. Nothing at the end of input (Ctrl-D on an empty line). Ctrl-C
    // clears the line being edited and goes on reading on a fresh line, or,
    // with `interruptEnds`, gives nothing as the end of input does.
    std::optional<std::string> readLine(const std::string& prompt, bool interruptEnds = false);
    // Called while a line is read when the terminal's size has changed
    // (false), or Ctrl-L has cleared the screen (true), before the line is
    // drawn again: for what the caller keeps on the screen, the status line.
    void onRedraw(std::function<void(bool cleared)> redraw);
    // Adds a line to the history without its trailing blanks (empty lines
    // and repeats of the last one are not kept): true when it was added. At
    // most 1,000 lines are kept.
    bool remember(std::string line);
    // Remembers a line typed and, when it was added, appends it to the
    // history file at once, so that a session killed keeps it.
    files::Result keepLine(const std::string& line);
    // Writes the history file anew, the lines kept and no more; a failure
    // says why. A history file that could not be read is never written
    // over, nor appended to: its problem is said here, and saving it does
    // nothing.
    const std::string& historyProblem() const;
    files::Result saveHistory() const;

private:
    struct State;  // libedit's editor and history, kept out of this header
    std::unique_ptr<State> state_;
};

// Wraps text for a terminal at word boundaries: a line longer than the width
// is broken at its last blank before the width, the blank becoming the
// newline (or at the width, in a word longer than a line). Text arrives in
// pieces; the column carries across. A UTF-8 continuation byte takes no
// column. The word being written, and the blanks before it, are held back
// until it is known to fit; flush() lets them out before a prompt.
class Wrapper {
public:
    explicit Wrapper(int width = 0);  // 0: no wrapping
    void setWidth(int width);
    // The bytes to write for the next piece of text.
    std::string wrap(std::string_view text);
    // The bytes held back: the caller writes them before reading a line.
    std::string flush();
    // The text written since the last newline (the line a prompt stands on);
    // after flush(), the whole of it.
    const std::string& currentLine() const;

private:
    void add(char byte, std::string& out);
    void emitPending(std::string& out);
    void breakLine(std::string& out);

    int width_ = 0;
    std::string line_;     // the current line as written so far
    std::string pending_;  // blanks and a word not yet placed
};

// ---- The status line (status.cpp) -------------------------------------------

// The rows of the terminal on `fd`, or 0 when it is not one.
int terminalRows(int fd);
// The status line's text, `columns` wide: the place (none in the dark), cut
// at a word with "…" to fit, and the score and turns at the right
// (" On the flank of Hollin Hill      Score: 20   Turns: 10 ").
std::string statusText(std::string_view place, std::int32_t score, std::int32_t turns, int columns);
// The status line's text for the game in progress.
std::string statusNow(int columns);

// The escape sequences that keep a status line on the terminal's bottom
// row, under a scroll region over the rows above.
class StatusLine {
public:
    std::string open(int rows, int columns);    // the region set, the cursor where it was
    std::string draw(const std::string& text);  // the row drawn, the cursor where it was
    std::string resize(int rows, int columns);  // the region set again for a new size
    std::string close() const;                  // the whole screen scrolls again, the row cleared
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    int rows_ = 0;
    int columns_ = 0;
};

// ---- Reflow (reflow.cpp) -----------------------------------------------------
// The terminal and the web page join the lines a game broke only to fit its
// own width, and wrap the text at theirs.

// The width a game wrote its texts for: the longest line among its messages,
// its places' descriptions (after "You are ") and its objects'; 0 when the
// bytes are not a database.
int textWidth(std::string_view database);
// Whether the line end after `line`, followed by the byte `next`, is soft: the
// line is longer than two thirds of `width`, does not end in '.', '!', '?' or
// ':', and `next` is an ASCII letter or digit.
bool softLineEnd(std::string_view line, char next, int width);
// The offsets of the soft line ends in `text`.
std::vector<std::size_t> softLineEnds(std::string_view text, int width);

// Turns the soft line ends of text arriving in pieces into blanks. A line end
// is held until the byte after it is known; flush() lets it out as it is,
// before the player types (whose Enter starts a new line).
class Reflower {
public:
    explicit Reflower(int width = 0);  // 0: nothing is joined
    std::string reflow(std::string_view text);
    std::string flush();

private:
    int width_ = 0;
    std::string line_;      // the line being written
    std::string heldLine_;  // the line before a held line end
    bool held_ = false;
};

// ---- Records (record.cpp) ----------------------------------------------------

// A line to type again, with the second the game's clock stood at for it
// (nothing: the clock as the session has it).
struct ReplayLine {
    std::string text;
    std::optional<std::time_t> second;
};

struct Record {
    std::optional<std::uint64_t> identity;  // the game recorded; nothing for plain lines
    std::optional<std::time_t> clock;       // the clock it stood at throughout, when it was fixed
    std::vector<ReplayLine> lines;
};

// The first line of a record of this game, made with the clock fixed at
// `clock` or, for nothing, the system's (each line then gives its second).
std::string recordHeader(std::uint64_t identity, std::optional<std::time_t> clock);
// A record's lines, or those of a file of plain lines; nothing, with
// `problem` set, when it opens as a record but is not one.
std::optional<Record> readRecord(std::string_view text, std::string& problem);

// ---- The session (session.cpp, meta.cpp) ------------------------------------

// Where a session's lines come from and its bytes go.
struct Io {
    // The next line typed, without its newline, with `prompt` (the text the
    // game has written on the prompt's line) for an editor that shows it
    // itself; nothing at the end of input.
    std::function<std::optional<std::string>(const std::string& prompt)> readLine;
    // The answer to the session's own question, `question` already shown (as
    // for readLine): never kept in the history, and nothing also for Ctrl-C.
    // When unset, readLine reads it.
    std::function<std::optional<std::string>(const std::string& question)> readAnswer;
    // The game's standard output, as it flushes it; and its standard error.
    std::function<void(std::string_view)> writeOut;
    std::function<void(std::string_view)> writeErr;
    // Whether the player has asked to leave (a signal): a read that gave
    // nothing then leaves the game as it stands, instead of ending its input.
    std::function<bool()> leaving = [] { return false; };
    // Whether readLine shows its prompt itself (a line editor): the session
    // then writes only whole lines and hands the rest to readLine.
    bool showsPrompt = false;
};

// The longest line a session reads whole: a player's command longer than
// this is refused as too long (the game itself keeps only the first
// console::maxLineLength bytes of a line). A reader cuts a longer line one
// byte past it, so that the session can tell.
inline constexpr std::size_t longestLineRead = 4096;

enum class Resume { ASK, FRESH, YES };

struct SessionOptions {
    std::optional<std::string> database;  // the game's bytes; nothing: glo1 in the current folder
    bool trace = false;
    bool meta = false;                   // lines starting with '/' are the player's commands, not the game's
    bool keepsSession = false;           // a player at a terminal: autosave, the offer to resume, a prompt at the end
    bool ownsKeptGame = true;            // false: another session holds the store's lock, and the kept game is its
    std::optional<std::time_t> clock;    // a fixed clock; nothing: the system's
    std::optional<Store> store;          // where slots and the autosave live; nothing: none
    std::vector<ReplayLine> replay;      // lines typed before the keyboard takes over
    std::vector<std::string> gameFiles;  // the game's source or database as named: never a transcript or record
    Resume resume = Resume::ASK;
};

// The words of a database's vocabulary, sorted, each once.
std::vector<std::string> vocabularyOf(std::string_view database);

// A game's words by their place in a command, for Tab: its verbs and
// directions, and the nouns the player has met in this session, those
// named in what the game has shown (the word, or its object's description)
// and those of objects carried or worn. A noun never met is never offered:
// it could give a puzzle away.
class Vocabulary {
public:
    explicit Vocabulary(std::string_view database);
    const std::vector<std::string>& verbs() const;
    // The game's output, as it is shown.
    void shown(std::string_view text);
    // Sorted, each once; which objects are carried is read from the game in
    // progress.
    std::vector<std::string> knownNouns() const;

private:
    struct Noun {
        std::string lower;  // to find it in the text, in any case
        std::string text;
        int object;
        std::string description;
        bool seen;
    };
    std::vector<std::string> verbs_;
    std::vector<Noun> nouns_;
    std::string seenText_;  // the end of the output, where a name may have begun
};

// Words listed down columns that fit `width`, a line each row.
std::string inColumns(const std::vector<std::string>& words, int width);

// The player's commands by name ("/undo"), as /help lists them.
std::vector<std::string> playerCommands();

// Plays one session. The game's files (GSAVE, and glo1 when no database is
// given) are read and written in the current folder exactly as gloamdeep
// does. Returns the exit status: 1 when the game cannot be loaded, else 0.
int runSession(const SessionOptions& options, Io& io);

}  // namespace play
