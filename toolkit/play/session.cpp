// The session: the game played one line per resume of the state loop, with a
// copy of the whole state of play kept before every line the game reads, so
// that any of them can be taken back.
#include <cstdio>
#include <ctime>
#include <utility>

#include "console/console.h"
#include "interpreter/interpreter.h"
#include "play/session.h"
#include "savegame/play_state.h"

namespace play {

Session::Session(const SessionOptions& options, Io& io) : options_(options), io_(io) {
    clock_ = options.clock;
    keepsGame_ = options.keepsSession && options.store && options.ownsKeptGame;
    replay_.assign(options.replay.begin(), options.replay.end());
    // Only the player's commands read the session back.
    if (options.meta) {
        shown_ = std::tmpfile();
        commands_ = std::tmpfile();
    }
}

Session::~Session() {
    for (std::FILE* file : {transcript_, record_, shown_, commands_}) {
        if (file) std::fclose(file);
    }
}

console::Binding Session::binding() {
    console::Binding b = console::standardBinding();
    b.writeOut = [this](std::string_view bytes) { unflushed_.append(bytes); };
    b.flushOut = [this] { flushGame(); };
    b.writeErr = [this](std::string_view bytes) {
        flushGame();
        io_.writeErr(bytes);
    };
    b.readLine = [this](std::string_view) {
        if (lineForGame_) {
            console::LineRead read{console::LineStatus::LINE, std::move(*lineForGame_)};
            lineForGame_.reset();
            return read;
        }
        return console::LineRead{inputEnded_ ? console::LineStatus::END : console::LineStatus::WAITING, {}};
    };
    b.clock = [this] { return clockNow(); };
    if (options_.database) {
        const std::string database = *options_.database;
        const auto readFile = b.readFile;
        b.readFile = [database, readFile](const std::string& name, std::size_t limit) -> std::optional<std::string> {
            if (name == database::databaseFileName) return database.substr(0, limit + 1);
            return readFile(name, limit);
        };
    }
    // In-process the error state only stops the loop; the session goes on.
    b.endProcess = [] {};
    return b;
}

// ---- Output ----------------------------------------------------------------

void Session::flushGame() {
    show(unflushed_);
    reply_.append(unflushed_);
    unflushed_.clear();
    // A game that writes on and on keeps only the end of its reply.
    if (reply_.size() > 2 * savegame::longestReply) reply_ = savegame::keptReply(reply_);
}

void Session::show(std::string_view bytes) {
    if (bytes.empty()) return;
    atLineStart_ = bytes.back() == '\n';
    keep(bytes);
    if (!io_.showsPrompt) {
        io_.writeOut(bytes);
        return;
    }
    // An editor shows the prompt's line itself: only whole lines go out now.
    promptLine_.append(bytes);
    const std::size_t end = promptLine_.rfind('\n');
    if (end == std::string::npos) return;
    io_.writeOut(std::string_view(promptLine_).substr(0, end + 1));
    promptLine_.erase(0, end + 1);
}

// A notice stands on a line of its own, even after a prompt.
void Session::say(std::string_view text) {
    if (!atLineStart_) show("\n");
    show(text);
    show("\n");
}

void Session::reshowQuestion() { show(console::reading.prompt); }

// The question is left out: a state shows it again itself.
std::string_view Session::replyBeforeQuestion() const {
    std::string_view reply = reply_;
    if (console::awaitingLine() && reply.ends_with(console::reading.prompt))
        reply.remove_suffix(console::reading.prompt.size());
    return reply;
}

savegame::KeptState Session::current() {
    flushGame();
    return {savegame::capture(), savegame::keptReply(replyBeforeQuestion())};
}

void Session::goBackTo(savegame::KeptState kept) {
    savegame::restore(std::move(kept.state));
    reply_ = std::move(kept.reply);
    if (console::awaitingLine()) reply_ += console::reading.prompt;
}

void Session::showReply() { show(replyBeforeQuestion()); }

void Session::keep(std::string_view bytes) {
    if (transcript_) {
        std::fwrite(bytes.data(), 1, bytes.size(), transcript_);
        std::fflush(transcript_);
    }
    if (shown_) std::fwrite(bytes.data(), 1, bytes.size(), shown_);
}

// ---- Input -----------------------------------------------------------------

std::time_t Session::clockNow() const {
    if (clock_) return *clock_;
    return lineClock_ ? *lineClock_ : std::time(nullptr);
}

std::optional<std::string> Session::nextLine() {
    flushGame();
    std::string prompt = std::exchange(promptLine_, {});
    if (!replay_.empty()) {
        ReplayLine line = std::move(replay_.front());
        replay_.pop_front();
        lineClock_ = line.second;
        if (io_.showsPrompt) io_.writeOut(prompt);
        typed(line.text, io_.showsPrompt);
        return std::move(line.text);
    }
    // A line recorded runs at one second, the one its record gives it.
    lineClock_.reset();
    if (commands_ && !clock_) lineClock_ = std::time(nullptr);
    std::optional<std::string> line = io_.readLine(prompt);
    if (line) typed(*line, false);
    return line;
}

void Session::typed(const std::string& line, bool echo) {
    // A replayed line is shown as if typed; the editor echoes what is typed.
    if (echo) io_.writeOut(line + '\n');
    std::string entry = line;
    entry.push_back('\n');
    keep(entry);
    atLineStart_ = true;
    // A record started with the clock fixed needs no seconds (it names the
    // clock once); the clock set later by /clock is the line's second too.
    if (!options_.clock) entry = std::to_string(clockNow()) + ' ' + entry;
    for (std::FILE* file : {record_, commands_}) {
        if (file) std::fwrite(entry.data(), 1, entry.size(), file);
    }
    if (record_) std::fflush(record_);
}

void Session::give(std::string line) {
    saveForUndo();
    redo_.clear();
    reply_.clear();
    lineForGame_ = std::move(line);
    gaveLine_ = true;
    interpreter::runStates();
}

void Session::endInput() {
    inputEnded_ = true;
    gaveLine_ = false;
    interpreter::runStates();
}

void Session::saveForUndo() {
    if (!options_.meta) return;  // nothing can undo
    undo_.push_back(current());
    if (undo_.size() > undoLevels) undo_.pop_front();
}

// ---- Play ------------------------------------------------------------------

bool Session::start() {
    interpreter::lineTrace = options_.trace;
    if (!interpreter::startGame()) {
        flushGame();
        return false;
    }
    flushGame();
    reply_.clear();  // the loading line is no reply
    // Asked before the game's first words, which a resumed game never shows.
    if (std::optional<savegame::KeptState> kept = keptGame(); kept && resume(std::move(*kept))) return true;
    if (leftAtQuestion_) return true;
    interpreter::runStates();
    return true;
}

int Session::run() {
    if (!start()) return 1;
    // Leaving at the question leaves the kept game as it was.
    if (leftAtQuestion_) return 0;
    for (;;) {
        while (!interpreter::quitFlag) {
            std::optional<std::string> line = nextLine();
            if (!line) {
                if (io_.leaving()) return leave(true);
                // Leaving at the game's own prompt keeps the game to resume.
                keepForLater(Sync::DISK);
                endInput();
                continue;
            }
            if (!enter(std::move(*line))) return leave(true);
            // Kept after every line, so that a session killed at any moment
            // loses at most the line being typed.
            keepForLater(Sync::RENAME);
        }
        flushGame();
        // A game ended by the line just typed (a quit confirmed, a death not
        // retried) can still be taken back at a terminal.
        if (!options_.keepsSession || !gaveLine_ || !afterTheEnd()) break;
    }
    return leave(false);
}

bool Session::enter(std::string line) {
    if (options_.meta && !line.empty() && line[0] == '/') {
        // Cut, its argument would be another one than typed.
        if (line.size() > longestLineRead) {
            say("[The line was too long: a player's command has at most " + std::to_string(longestLineRead) +
                " bytes.]");
            reshowQuestion();
            return true;
        }
        if (line.size() > 1 && line[1] == '/') {
            line.erase(0, 1);
        } else {
            return meta(line);
        }
    }
    give(std::move(line));
    return true;
}

int Session::leave(bool midGame) {
    flushGame();
    if (midGame) {
        keepForLater(Sync::DISK);
    } else if (keepsGame_ && !inputEnded_) {
        removeAutosave(*options_.store);
    }
    return 0;
}

void Session::keepForLater(Sync sync) {
    if (!keepsGame_ || interpreter::quitFlag) return;
    if (const files::Result saved = saveAutosave(*options_.store, current(), sync); !saved.ok()) {
        io_.writeErr("gloam play: could not keep the game to resume later: " + saved.reason() + "\n");
    }
}

namespace {

enum class Answer { YES, NO, OTHER };

Answer answerIn(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string lower(text);
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "y" || lower == "yes") return Answer::YES;
    if (lower == "n" || lower == "no") return Answer::NO;
    return Answer::OTHER;
}

}  // namespace

std::optional<std::string> Session::askResume(const std::string& question) {
    if (!io_.showsPrompt) io_.writeOut(question);
    const std::string shown = io_.showsPrompt ? question : std::string();
    return io_.readAnswer ? io_.readAnswer(shown) : io_.readLine(shown);
}

std::optional<savegame::KeptState> Session::keptGame() {
    if (!keepsGame_) return std::nullopt;
    std::string problem;
    std::optional<savegame::KeptState> saved = loadAutosave(*options_.store, database::loaded.identity, problem);
    if (!problem.empty()) {
        // Never written over: the player may still want it.
        keepsGame_ = false;
        io_.writeErr("gloam play: " + problem + "; it is left as it is, and this game will not be kept\n");
    }
    if (saved && options_.resume == Resume::FRESH) {
        keepPreviousGame();
        return std::nullopt;
    }
    return saved;
}

bool Session::resume(savegame::KeptState saved) {
    if (options_.resume == Resume::ASK) {
        flushGame();
        Answer answer = Answer::OTHER;
        for (std::string question = "Resume your last game? (y/n) "; answer == Answer::OTHER;
             question = "Please answer y or n. Resume your last game? (y/n) ") {
            const std::optional<std::string> line = askResume(question);
            if (!line) {
                leftAtQuestion_ = true;
                return false;
            }
            answer = answerIn(*line);
        }
        if (answer == Answer::NO) {
            keepPreviousGame();
            return false;
        }
    }
    // The state waits at the game's question, as it was left, under the
    // reply the player saw last.
    goBackTo(std::move(saved));
    say("[Resumed at turn " + std::to_string(turnsTaken(interpreter::turns, console::reading.awaiting)) + ".]");
    showReply();
    reshowQuestion();
    return true;
}

// The game the player did not go on with is kept as a slot before the fresh
// one can take the autosave's place.
void Session::keepPreviousGame() {
    const files::Result moved = moveAutosaveToSlot(*options_.store, "previous");
    if (moved.ok()) {
        say("[Your last game is kept as the slot 'previous': /restore previous goes back to it.]");
        return;
    }
    keepsGame_ = false;
    io_.writeErr("gloam play: could not keep your last game: " + moved.reason() +
                 "; it is left as it is, and this game will not be kept\n");
}

bool Session::afterTheEnd() {
    say("[The game has ended. /undo takes back the last command, /restart starts again, /quit leaves.]");
    for (;;) {
        show("> ");
        const std::optional<std::string> line = nextLine();
        if (!line || *line == "/quit") return false;
        enterAfterTheEnd(*line);
        if (!interpreter::quitFlag) return true;
    }
}

void Session::enterAfterTheEnd(const std::string& line) {
    if (line == "/undo" || line.rfind("/undo ", 0) == 0 || line == "/restart") {
        meta(line);
        return;
    }
    say("[Only /undo, /restart or /quit now.]");
}

}  // namespace play

namespace play {

int runSession(const SessionOptions& options, Io& io) {
    Session session(options, io);
    const console::ScopedBinding bound(session.binding());
    return session.run();
}

}  // namespace play
