// The session's own state, shared by session.cpp (the loop) and meta.cpp (the
// player's commands). Private to this folder and to the browser's front end
// (web/), which drives a session one line at a time; play.h is the module's
// face.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "play/play.h"
#include "savegame/play_state.h"

namespace play {

// Undo keeps this many commands back.
inline constexpr std::size_t undoLevels = 100;

// The player's commands, as /help lists them, for the front end they are
// typed in.
enum class Front { TERMINAL, BROWSER };
std::string commandsHelp(Front front);

class Session {
public:
    Session(const SessionOptions& options, Io& io);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The console's hooks for this session.
    console::Binding binding();
    int run();

    // The pieces of run() for a front end whose lines arrive one at a time:
    // start() plays up to the first question (false when the game cannot be
    // loaded); enter() plays one line typed at a question, a player's
    // command or the game's (false when it asks to leave); enterAfterTheEnd()
    // one line typed once the game has ended, where only /undo and /restart
    // can bring it back.
    bool start();
    bool enter(std::string line);
    void enterAfterTheEnd(const std::string& line);

    // The session's own lines, and the game's question shown again after them.
    void say(std::string_view text);
    void reshowQuestion();

    // The state of play with the reply on the screen at it, and a kept one
    // made the game in progress (shown by showReply and reshowQuestion).
    savegame::KeptState current();
    void goBackTo(savegame::KeptState kept);
    void showReply();

private:
    int leave(bool midGame);
    void keepForLater(Sync sync);
    std::optional<savegame::KeptState> keptGame();
    // Offers the kept game (or takes it, with --resume): true when resumed.
    bool resume(savegame::KeptState saved);
    void keepPreviousGame();
    std::optional<std::string> askResume(const std::string& question);
    bool afterTheEnd();
    std::string_view replyBeforeQuestion() const;

    // Output: what the game flushes, and the session's own lines.
    void flushGame();
    void show(std::string_view bytes);
    void keep(std::string_view bytes);

    // Input.
    std::optional<std::string> nextLine();
    void typed(const std::string& line, bool echo);
    std::time_t clockNow() const;
    void give(std::string line);
    void endInput();
    void saveForUndo();

    // meta.cpp: false when the player leaves.
    bool meta(const std::string& line);
    void undo(const std::string& argument);
    void redo();
    void trace(const std::string& argument);
    void setClock(const std::string& argument);
    void restart();
    void saveToSlot(const std::string& name);
    void restoreFromSlot(const std::string& name);
    void showSlots();
    // A transcript or record to FILE: `header`, then what `sofar` holds.
    void startFile(std::FILE*& file, const std::string& argument, const std::string& kind, const std::string& header,
                   std::FILE* sofar);
    bool needsStore();
    bool isGameFile(const std::string& name) const;

    const SessionOptions& options_;
    Io& io_;
    std::optional<std::time_t> clock_;
    // The second the game's clock stands at while one line runs, when the
    // clock is the system's: the second a record gives the line, or the one
    // it is recorded with.
    std::optional<std::time_t> lineClock_;
    // The autosave is this session's to read, write and remove: it is at a
    // terminal, holds the store's lock, and found no autosave it could not
    // read (which is left alone).
    bool keepsGame_ = false;
    bool leftAtQuestion_ = false;  // the player left at the resume question
    std::deque<ReplayLine> replay_;

    std::optional<std::string> lineForGame_;  // the answer to the game's next question
    bool inputEnded_ = false;
    bool gaveLine_ = false;  // the game's last step followed a line typed, not the end of input

    std::string unflushed_;  // written by the game since its last flush
    // What the game has shown since the last line it was given (or since it
    // started), its question included: the reply a kept state carries.
    std::string reply_;
    std::string promptLine_;   // shown since the last newline, for an editor to show
    bool atLineStart_ = true;  // the screen's line is empty: nothing shown on it, or a line typed
    // The whole session (the game's bytes and the lines typed) and every line
    // typed, as a record holds it, for /transcript and /record: kept in
    // unnamed temporary files, so that a long session costs no memory.
    std::FILE* shown_ = nullptr;
    std::FILE* commands_ = nullptr;

    std::deque<savegame::KeptState> undo_, redo_;
    std::FILE* transcript_ = nullptr;
    std::FILE* record_ = nullptr;
};

}  // namespace play
