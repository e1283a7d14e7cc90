// The player's own commands, the lines that start with '/'. None reaches the
// game or counts as a turn; each answers in one bracketed line and shows the
// game's question again.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "files/files.h"
#include "interpreter/interpreter.h"
#include "play/session.h"
#include "savegame/play_state.h"
#include "savegame/savegame.h"

namespace play {

namespace {

// Each line of /help with the front ends that have its command.
struct HelpLine {
    // Starts with one blank, then the command's name, which ends at a blank or comma;
    // playerCommands cuts the name out by that shape.
    std::string_view text;
    bool terminal;
    bool browser;
};

// The order here is the order of /help. A command that differs between the front ends has a row
// for each, as /transcript does. A new command needs its branch in Session::meta as well, since
// nothing ties the two together.
constexpr HelpLine helpLines[] = {
    {" /undo [N]          take back the last command, or the last N", true, true},
    {" /redo              put back what /undo took", true, true},
    {" /restart           start the game again (/undo takes that back too)", true, true},
    {" /save NAME         keep the game in a slot; /restore NAME goes back to it", true, true},
    {" /saves             list the slots", true, true},
    {" /transcript FILE   write the session so far to FILE, and go on; /transcript off", true, false},
    {" /transcript        download the session so far", false, true},
    {" /record FILE       write the lines typed so far to FILE, and go on; /record off", true, false},
    {" /trace on|off      show the number of every state the game enters", true, true},
    {" /clock N           the game's clock stands at N seconds from now on", true, true},
    {" /quit              leave; at a terminal the game is kept to resume", true, false},
    {" //TEXT             sends /TEXT to the game", true, true},
};

}  // namespace

// A row is passed over when its flag for the asking front end is false, so /quit shows at a
// terminal and not in the browser. The rows are joined by newlines inside one pair of brackets.
std::string commandsHelp(Front front) {
    std::string help = "[The player's commands:";
    for (const HelpLine& line : helpLines) {
        if (front == Front::TERMINAL ? !line.terminal : !line.browser) continue;
        help += '\n';
        help += line.text;
    }
    help += ']';
    return help;
}

// The names come from the terminal's rows of the help table, so a command added there is offered
// by Tab too. /help has no row of its own and is named here by hand.
std::vector<std::string> playerCommands() {
    // /restore is told on the line of /save.
    std::vector<std::string> names = {"/help", "/restore"};
    for (const HelpLine& line : helpLines) {
        // The leading blank goes first, then all from the next blank or comma on: " /undo [N]
        // take back..." gives "/undo".
        const std::string_view text = line.text.substr(1);
        const std::string_view name = text.substr(0, text.find_first_of(" ,"));
        // The "//TEXT" row describes a way of typing, not a command, and is left out.
        if (line.terminal && !name.starts_with("//")) names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    // std::unique drops only equal neighbours, so the sort has to come before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

// A problem said as a notice of its own: "[No slot named 'x'.]".
std::string notice(std::string problem) {
    // Only a small ASCII letter is raised; a problem that opens with a path or a quote stays as it
    // is.
    if (!problem.empty() && problem[0] >= 'a' && problem[0] <= 'z')
        problem[0] = static_cast<char>(problem[0] - 'a' + 'A');
    return "[" + problem + ".]";
}

// The number in `text`, when it is all digits and fits.
std::optional<long long> numberIn(std::string_view text) {
    long long value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first byte that is no digit, so "12a" leaves `end` short of the
    // text's end and is refused. A number too large for long long comes back as an error, and "-3"
    // parses but fails the last test.
    if (text.empty() || problem != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Everything written to a temporary file so far; writing goes on at its end.
std::string contentsOf(std::FILE* file) {
    std::string bytes;
    // The flush puts buffered writes into the file before it is read from the start. With no file,
    // or when a step fails, the result is empty.
    if (!file || std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    // Reading has moved the position; without this seek the next write would not go on at the end.
    // C also asks for a seek between reading and writing one stream.
    std::fseek(file, 0, SEEK_END);
    return bytes;
}

}  // namespace

// False only for /quit, which tells the caller to leave; a command that fails still gives true.
// The argument is all the text after the first blank, less its trailing blanks, so "/save my game"
// names the slot "my game".
bool Session::meta(const std::string& line) {
    const std::size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    while (!argument.empty() && argument.back() == ' ') argument.pop_back();

    if (name == "/quit") return false;
    if (name == "/help") {
        say(commandsHelp(Front::TERMINAL));
    } else if (name == "/undo") {
        undo(argument);
    } else if (name == "/redo") {
        redo();
    } else if (name == "/restart") {
        restart();
        return true;  // the new game asks its own first question
    } else if (name == "/save") {
        saveToSlot(argument);
    } else if (name == "/restore") {
        restoreFromSlot(argument);
    } else if (name == "/saves") {
        showSlots();
    } else if (name == "/transcript") {
        // The bytes of shown_ open the new file, so a transcript begun late still holds what came
        // before it.
        startFile(transcript_, argument, "transcript", "", shown_);
    } else if (name == "/record") {
        // Its lines are typed from the game's start, under its clock then.
        startFile(record_, argument, "record", recordHeader(database::loaded.identity, options_.clock), commands_);
    } else if (name == "/trace") {
        trace(argument);
    } else if (name == "/clock") {
        setClock(argument);
    } else {
        // For "/dance now" the hint reads "//dance now sends /dance now to the game".
        say("[Unknown command '" + name + "': /help lists the player's commands; //" + line.substr(1) + " sends " +
            line + " to the game.]");
    }
    reshowQuestion();
    return true;
}

void Session::trace(const std::string& argument) {
    if (argument != "on" && argument != "off") {
        say("[/trace takes on or off, as in /trace on.]");
        return;
    }
    interpreter::lineTrace = argument == "on";
    say(argument == "on" ? "[The trace is on.]" : "[The trace is off.]");
}

// Zero is a valid second here, while /undo refuses it as a count.
void Session::setClock(const std::string& argument) {
    const std::optional<long long> seconds = numberIn(argument);
    if (!seconds) {
        say("[/clock takes a number of seconds, as in /clock 1000.]");
        return;
    }
    clock_ = static_cast<std::time_t>(*seconds);
    say("[The clock stands at " + argument + ".]");
}

// With no argument one command is taken back. A count beyond what is kept is no error: with three
// states in undo_, "/undo 5" stops when they run out and says that 3 were taken.
void Session::undo(const std::string& argument) {
    const std::optional<long long> count = argument.empty() ? 1 : numberIn(argument);
    if (!count || *count == 0) {
        say("[/undo takes a number of commands, as in /undo 3.]");
        return;
    }
    if (undo_.empty()) {
        say("[There is nothing to undo.]");
        return;
    }
    std::size_t taken = 0;
    for (; taken < static_cast<std::size_t>(*count) && !undo_.empty(); ++taken) {
        // The present state is kept before goBackTo replaces it. With A and B in undo_ and C in
        // play, "/undo 2" pushes C, then B, and leaves A in play; /redo then takes B first and C
        // after it.
        redo_.push_back(current());
        goBackTo(std::move(undo_.back()));
        undo_.pop_back();
    }
    say(taken == 1 ? std::string("[Took back one command.]") : "[Took back " + std::to_string(taken) + " commands.]");
    showReply();
}

// The mirror of one step of undo. The rest of redo_ is left in place, so /redo can be given again
// until it is empty.
void Session::redo() {
    if (redo_.empty()) {
        say("[There is nothing to redo.]");
        return;
    }
    undo_.push_back(current());
    goBackTo(std::move(redo_.back()));
    redo_.pop_back();
    say("[Put back one command.]");
    showReply();
}

// The game in play goes onto undo_ before startGame touches it: that entry serves both a later
// /undo and the way back when the start fails.
void Session::restart() {
    saveForUndo();
    redo_.clear();
    say("[Starting again.]");
    inputEnded_ = false;
    if (!interpreter::startGame()) {
        // glo1 has gone from the folder since: the game as it was goes on.
        goBackTo(std::move(undo_.back()));
        undo_.pop_back();
        say("[The game could not be started again.]");
        reshowQuestion();
        return;
    }
    // Flushed before the clearing, so that what startGame printed is out of the way and cannot
    // turn up in the new game's first reply.
    flushGame();
    reply_.clear();  // the loading line is no reply
    // The new game is played from inside this call: restart, and meta above it, return only when
    // runStates does.
    interpreter::runStates();
}

// Says the notice itself, so a caller only has to return on false. It must come before any use of
// *options_.store.
bool Session::needsStore() {
    if (options_.store) return true;
    say("[Games cannot be kept: there is no state folder that can be written (see XDG_STATE_HOME and HOME).]");
    return false;
}

// The name is checked before the store, so a bad name is reported even where no game can be kept.
// A bare "/save" has an empty name and is refused there.
void Session::saveToSlot(const std::string& name) {
    if (const std::optional<std::string> problem = slotNameProblem(name)) {
        say(notice(*problem));
        return;
    }
    if (!needsStore()) return;
    if (const files::Result saved = play::saveSlot(*options_.store, name, current()); !saved.ok()) {
        say("[Could not save '" + name + "': " + saved.reason() + "; any earlier save of that name is kept.]");
        return;
    }
    say("[Saved as '" + name + "'.]");
}

// The slot is loaded whole before anything changes: a missing or unreadable one leaves the game,
// undo_ and redo_ as they were. Once it is loaded, the game in play is kept first, so /undo takes
// a restore back.
void Session::restoreFromSlot(const std::string& name) {
    if (const std::optional<std::string> problem = slotNameProblem(name)) {
        say(notice(*problem));
        return;
    }
    if (!needsStore()) return;
    std::string problem;
    std::optional<savegame::KeptState> kept = play::loadSlot(*options_.store, name, database::loaded.identity, problem);
    if (!kept) {
        say(notice(problem));
        return;
    }
    saveForUndo();
    redo_.clear();
    goBackTo(std::move(*kept));
    // Read after goBackTo, so the count is the restored game's and not that of the game just left.
    say("[Restored '" + name + "': turn " + std::to_string(turnsTaken(interpreter::turns, console::reading.awaiting)) +
        ".]");
    showReply();
}

void Session::showSlots() {
    if (!needsStore()) return;
    const std::vector<SlotInfo> slots = play::listSlots(*options_.store, database::loaded.identity);
    if (slots.empty()) {
        say("[No games are saved yet: /save NAME keeps one.]");
        return;
    }
    std::string list = "[Saved games:";
    for (const SlotInfo& s : slots) {
        list.append("\n ").append(s.name).append(": turn ").append(std::to_string(s.turns));
        list.append(", score ").append(std::to_string(s.score)).append(", ").append(s.place);
    }
    say(list + "]");
}

// The files a transcript or record must never replace: the game's own (its
// database, source and GSAVE, through any link or hard link) and those of its
// state folder.
bool Session::isGameFile(const std::string& name) const {
    // The two names added below are relative, so they stand for the files in the current folder,
    // beside those the session was given.
    std::vector<std::string> own = options_.gameFiles;
    own.emplace_back(database::databaseFileName);
    own.emplace_back(savegame::saveFileName);
    for (const std::string& file : own) {
        if (files::sameFile(name, file)) return true;
    }
    if (!options_.store) return false;
    // The folder is compared rather than the file, so a name in the state folder is refused even
    // when no such file exists yet.
    const std::filesystem::path parent = std::filesystem::path(name).parent_path();
    // A bare name such as "log.txt" has an empty parent, which means the current folder.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    return files::sameFile(folder, options_.store->folder.string()) ||
           files::sameFile(folder, (options_.store->folder / "slots").string());
}

// `file` is the session's own pointer, transcript_ or record_, changed in place; null means that
// nothing is being written. The new file opens with `header` and then the bytes of `kept`.
void Session::startFile(std::FILE*& file, const std::string& argument, const std::string& kind,
                        const std::string& header, std::FILE* kept) {
    if (argument.empty()) {
        say("[/" + kind + " takes a file name, or off.]");
        return;
    }
    // The earlier file is closed before the new name is looked at, so a refused or failed name
    // also ends the writing to the old one. Naming the same file again makes it anew from the
    // start of the session.
    if (file) std::fclose(file);
    file = nullptr;
    if (argument == "off") {
        say("[The " + kind + " is closed.]");
        return;
    }
    if (isGameFile(argument)) {
        say("[Could not write '" + argument + "': it is one of the game's own files.]");
        return;
    }
    // The file is made anew through the safe writer, then only appended to.
    if (const files::Result written = files::write(argument, header + contentsOf(kept)); !written.ok()) {
        say("[Could not write '" + argument + "': " + written.reason() + ".]");
        return;
    }
    // Append mode keeps what was just written and puts later text after it. If the opening fails,
    // `file` is null, as after "off", though the file made above stays.
    file = std::fopen(argument.c_str(), "ab");
    say(file ? "[Writing the " + kind + " to '" + argument + "'.]" : "[Could not go on writing '" + argument + "'.]");
}

}  // namespace play
