// `gloam play`: the comfortable player. At a terminal it edits lines, keeps
// history, wraps text, autosaves and offers the player's commands; with
// input from a pipe or a file it writes exactly what gloamdeep writes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "fileio/fileio.h"
#include "gloam/commands.h"
#include "loader/loader.h"
#include "play/play.h"
#include "transcript/transcript.h"

namespace gloam {

namespace {

constexpr const char* playHelp =
    "usage: gloam play [GAME] [options]\n"
    "\n"
    "Plays a game: a .gloam source (compiled first) or a database; without GAME,\n"
    "glo1 in the current folder, as gloamdeep plays it. GSAVE is read and written\n"
    "in the current folder, as gloamdeep does. At a terminal, lines can be edited\n"
    "and recalled, text is wrapped, the game is kept when you leave, and lines\n"
    "starting with / are the player's commands (/help lists them). With input\n"
    "from a pipe or a file, the output is exactly gloamdeep's.\n"
    "\n"
    "options:\n"
    "  --trace        print the number of every state the game enters\n"
    "  --meta         the player's commands also when the input is not a terminal\n"
    "  --clock N      the game's clock stands at N seconds (its random draws too)\n"
    "  --replay FILE  replay a record of /record (or type the lines of FILE) first,\n"
    "                 then hand over to the keyboard\n"
    "  --width N      wrap at N columns (default: the terminal's width)\n"
    "  --no-wrap      do not wrap\n"
    "  --reflow       join the lines the game broke only to fit its own width, and\n"
    "                 wrap them at the terminal's (the default at a terminal)\n"
    "  --no-reflow    keep the game's lines as it broke them\n"
    "  --plain        no line editing and no escape sequences (also when TERM=dumb)\n"
    "  --no-status    no status line (the place, score and turns) at the bottom\n"
    "  --fresh        start afresh, without offering the kept game\n"
    "  --resume       go on with the kept game without asking\n"
    "  --help         show this help\n";

volatile std::sig_atomic_t leaveAsked = 0;

extern "C" void askToLeave(int) { leaveAsked = 1; }

// Hangups, kills and Ctrl-\ only set a flag: the read they break off returns,
// and the session keeps the game from its own loop.
void catchLeavingSignals() {
    struct sigaction action {};
    action.sa_handler = askToLeave;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the read under way must return
    for (const int signal : {SIGHUP, SIGTERM, SIGQUIT}) sigaction(signal, &action, nullptr);
}

// A line of standard input without its newline; nothing at its end.
std::optional<std::string> readStandardLine() {
    int c = std::getchar();
    if (c == EOF) return std::nullopt;
    std::string line;
    // The game keeps 1,022 bytes of a line; the rest is read and dropped,
    // past the one byte that tells the session the line was too long.
    for (; c != EOF && c != '\n'; c = std::getchar()) {
        if (line.size() <= play::longestLineRead) line.push_back(static_cast<char>(c));
    }
    return line;
}

void writeStandard(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;  // a reader gone away: output is dropped, as gloamdeep drops it
        done += static_cast<std::size_t>(n);
    }
}

std::optional<int> widthOption(const CommandLine& line, std::ostream& err) {
    if (!line.has("--width")) return std::nullopt;
    const std::string text = line.value("--width");
    const std::optional<std::time_t> value = transcript::clockValue(text);
    if (!value || *value < 20 || *value > 1000) {
        err << "gloam play: '--width' needs a number of columns from 20 to 1000, not '" << text << "'\n";
        return -1;
    }
    return static_cast<int>(*value);
}

// Where the demo is: installed beside gloam (PREFIX/bin/gloam,
// PREFIX/share/gloamdeep/games/gloamdeep/), or built beside it (build/gloam,
// build/play/glo1); nothing when neither is there.
std::optional<std::filesystem::path> demoGame() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& demo :
         {folder.parent_path() / "share/gloamdeep/games/gloamdeep/gloamdeep.gloam", folder / "play/glo1"}) {
        if (std::filesystem::is_regular_file(demo, error)) return demo;
    }
    return std::nullopt;
}

// What a player at a terminal is told when there is no game to play.
std::string noGameHere() {
    std::error_code error;
    std::string told = "gloam play: there is no glo1 in " + std::filesystem::current_path(error).string() +
                       " to play; name a game, as in gloam play ";
    const std::optional<std::filesystem::path> demo = demoGame();
    told += demo ? demo->string() : std::string("games/gloamdeep/gloamdeep.gloam (in gloamdeep's source)");
    return told + ", the demo\n";
}

}  // namespace

int playCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"play",
                        playHelp,
                        {{"--trace"},
                         {"--meta"},
                         {"--clock", "a number of seconds"},
                         {"--replay", "a file of commands"},
                         {"--width", "a number of columns"},
                         {"--no-wrap"},
                         {"--reflow"},
                         {"--no-reflow"},
                         {"--plain"},
                         {"--no-status"},
                         {"--fresh"},
                         {"--resume"}},
                        0,
                        1,
                        "",
                        "one game at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;

    play::SessionOptions options;
    options.trace = line->has("--trace");
    if (line->has("--clock")) {
        std::time_t clock = 0;
        if (!readClock(*line, "play", clock, err)) return 2;
        options.clock = clock;
    }
    const std::optional<int> width = widthOption(*line, err);
    if (width && *width < 0) return 2;
    if (line->has("--fresh") && line->has("--resume")) {
        err << "gloam play: --fresh and --resume ask for opposite things; give one\n";
        return 2;
    }
    options.resume = line->has("--fresh")    ? play::Resume::FRESH
                     : line->has("--resume") ? play::Resume::YES
                                             : play::Resume::ASK;
    if (!line->operands.empty()) {
        diagnostics::Report report;
        options.database = transcript::loadForPlay(line->operands[0], report);
        options.gameFiles.push_back(line->operands[0]);
        err << report.render();
        if (!options.database) return 1;
    }
    std::optional<play::Record> record;
    if (line->has("--replay")) {
        const std::string name = line->value("--replay");
        std::string problem;
        const std::optional<std::string> text = fileio::readFile(name, loader::maxInputBytes, problem);
        if (text) record = play::readRecord(*text, problem);
        if (!record) {
            err << "gloam play: " << (text ? name + ": " : std::string()) << problem << '\n';
            return 1;
        }
        options.replay = std::move(record->lines);
        // Under the clock it was made with, unless told another.
        if (record->clock && !options.clock) options.clock = record->clock;
    }
    out.flush();

    const bool atTerminal = ::isatty(STDIN_FILENO) != 0;
    // Piped, the game says it as gloamdeep does; a player is told what to do.
    std::error_code nothing;
    if (atTerminal && !options.database &&
        !std::filesystem::exists(std::filesystem::symlink_status(std::string(database::databaseFileName), nothing))) {
        err << noGameHere();
        return 1;
    }
    const char* term = std::getenv("TERM");
    const bool plain = line->has("--plain") || (term != nullptr && std::string_view(term) == "dumb");
    // A record holds the player's commands as typed.
    options.meta = atTerminal || line->has("--meta") || (record && record->identity);
    options.keepsSession = atTerminal;

    // The game's identity names its folder; a glo1 that cannot be read is
    // reported by the game itself.
    // Only a regular file is read here: a FIFO would hang the read, and a
    // device never end it; the game then refuses them itself.
    std::string unread;
    std::error_code notThere;
    const bool readable = std::filesystem::is_regular_file(std::string(database::databaseFileName), notThere);
    const std::optional<std::string> bytes =
        options.database ? options.database
        : readable       ? fileio::readFile(std::string(database::databaseFileName), loader::maxInputBytes, unread)
                         : std::nullopt;
    const std::uint64_t identity = bytes ? database::identityOf(*bytes) : 0;
    if (bytes && record && record->identity && *record->identity != identity) {
        err << "gloam play: " << line->value("--replay")
            << " is a record of another game (" + play::gameId(*record->identity) + ")\n";
        return 1;
    }
    // Slots are the player's commands; the autosave is only kept at a terminal.
    if (options.meta && bytes) {
        options.store = play::storeFor(identity);
        if (!options.store && atTerminal) {
            err << "gloam play: neither XDG_STATE_HOME nor HOME names a folder; playing without slots, the kept "
                   "game or the line history\n";
            err.flush();
        }
    }
    // A folder that cannot be made is said once, and the game plays without it.
    if (options.store) {
        std::error_code problem;
        std::filesystem::create_directories(options.store->folder, problem);
        if (problem || !std::filesystem::is_directory(options.store->folder)) {
            err << "gloam play: cannot keep games in " << options.store->folder.string() << ": "
                << (problem ? problem.message() : std::string("it is not a folder"))
                << "; playing without slots, the kept game or the line history\n";
            err.flush();
            options.store.reset();
        }
    }
    // The kept game and the history are the first session's; a second one
    // at the same time plays with slots only.
    play::StoreLock lock;
    if (options.store && atTerminal) {
        std::string problem;
        lock = play::lockStore(*options.store, problem);
        if (!lock.held()) {
            options.ownsKeptGame = false;
            err << "gloam play: "
                << (problem.empty() ? std::string("another session is playing this game and keeps it") : problem)
                << "; this one plays with slots, but is not kept and keeps no line history\n";
            err.flush();
        }
    }

    play::Io io;
    io.writeErr = [](std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    };
    io.leaving = [] { return leaveAsked != 0; };
    if (!atTerminal) {
        io.readLine = [](const std::string&) { return readStandardLine(); };
        io.writeOut = writeStandard;
        return play::runSession(options, io);
    }

    catchLeavingSignals();
    play::Wrapper wrapper(line->has("--no-wrap") ? 0 : width ? *width : play::terminalWidth(STDOUT_FILENO));
    const bool followWidth = !line->has("--no-wrap") && !width;
    // Lines are joined only where they are wrapped again.
    const bool reflow = !line->has("--no-wrap") && !line->has("--no-reflow");
    play::Reflower reflower(reflow && bytes ? play::textWidth(*bytes) : 0);
    io.writeOut = [&wrapper, &reflower, followWidth](std::string_view bytes) {
        if (followWidth) wrapper.setWidth(play::terminalWidth(STDOUT_FILENO));
        writeStandard(wrapper.wrap(reflower.reflow(bytes)));
    };
    // The text held back before the player types, and at the end.
    const auto flush = [&wrapper, &reflower] {
        writeStandard(wrapper.wrap(reflower.flush()));
        writeStandard(wrapper.flush());
    };
    if (plain) {
        io.readLine = [&flush, &wrapper](const std::string&) {
            flush();
            std::optional<std::string> typed = readStandardLine();
            // The player's Enter has moved the terminal to a new line.
            (void)wrapper.wrap("\n");
            return typed;
        };
        status = play::runSession(options, io);
        flush();
        return status;
    }
    const bool keepsHistory = options.store && options.ownsKeptGame;
    // Tab offers the nouns the game has named so far, read off what it shows.
    std::optional<play::Vocabulary> vocabulary;
    if (bytes) vocabulary.emplace(*bytes);
    if (vocabulary) {
        io.writeOut = [shown = io.writeOut, &vocabulary](std::string_view text) {
            vocabulary->shown(text);
            shown(text);
        };
    }
    play::Completions completions{
        vocabulary ? vocabulary->verbs() : std::vector<std::string>(), play::playerCommands(),
        [&vocabulary] { return vocabulary ? vocabulary->knownNouns() : std::vector<std::string>(); }};
    play::LineEditor editor(keepsHistory ? play::historyFile(*options.store) : std::filesystem::path(),
                            std::move(completions));
    if (!editor.historyProblem().empty()) {
        err << "gloam play: " << editor.historyProblem() << "; it is left as it is, and no line history is kept\n";
        err.flush();
    }
    // The status line, on a terminal tall and wide enough for it.
    play::StatusLine statusLine;
    const auto fits = [] { return play::terminalRows(STDOUT_FILENO) >= 3 && play::terminalWidth(STDOUT_FILENO) >= 20; };
    const bool showsStatus = !line->has("--no-status") && fits();
    const auto drawStatus = [&statusLine] {
        const int rows = play::terminalRows(STDOUT_FILENO), columns = play::terminalWidth(STDOUT_FILENO);
        if (rows != statusLine.rows() || columns != statusLine.columns())
            writeStandard(statusLine.resize(rows, columns));
        writeStandard(statusLine.draw(play::statusNow(columns)));
    };
    if (showsStatus) {
        writeStandard(statusLine.open(play::terminalRows(STDOUT_FILENO), play::terminalWidth(STDOUT_FILENO)));
        editor.onRedraw([&statusLine, &drawStatus, &fits](bool cleared) {
            if (cleared) statusLine = play::StatusLine();  // the region is set anew
            if (fits()) drawStatus();
        });
    }
    io.showsPrompt = true;
    io.readLine = [&editor, &flush, showsStatus, &drawStatus](const std::string& prompt) {
        flush();
        if (showsStatus) drawStatus();
        std::optional<std::string> typed = editor.readLine(prompt);
        // A failure here is said when leaving, where the whole file is
        // written again.
        if (typed) static_cast<void>(editor.keepLine(*typed));
        return typed;
    };
    io.readAnswer = [&editor, &flush](const std::string& question) {
        // The line end held after the loading line, too: the question is
        // drawn from its line's start.
        flush();
        return editor.readLine(question, true);
    };
    status = play::runSession(options, io);
    flush();
    if (showsStatus) writeStandard(statusLine.close());
    if (keepsHistory) {
        if (const files::Result saved = editor.saveHistory(); !saved.ok()) {
            err << "gloam play: could not keep the line history: " << saved.reason() << '\n';
        }
    }
    return status;
}

}  // namespace gloam
