// The player's terminal: word wrapping, the terminal's width, and the line
// editor, typed at through a pseudo-terminal by a child process that reports
// each line it reads through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "play/play.h"

namespace {

namespace fs = std::filesystem;

// ---- Wrapping -----------------------------------------------------------------

// Each case wraps its pieces in turn and then flushes; `written` is all the
// bytes that came out. What follows the last newline is the current line.
TEST(Wrapper, BreaksAtTheLastBlankBeforeTheWidth) {
    // The blank at a break is replaced by the newline. "the cat sa" already fills ten columns, so
    // the break falls back to the blank after "cat", while "sat on the" is exactly ten wide and
    // stays whole. A word longer than the width is cut at the width, after moving to a line of its
    // own.
    const struct {
        int width;
        // Where the text is cut into pieces must not matter: the first two rows give the same
        // result, and the row with "caf\xc3" splits a two-byte character between pieces. Width
        // counts characters, not bytes, so that row's first line holds ten columns in twelve
        // bytes.
        std::vector<std::string> pieces;
        std::string written;
    } cases[] = {
        {10, {"the cat sat on the mat\n"}, "the cat\nsat on the\nmat\n"},
        {10, {"the c", "at sat on t", "he mat\n"}, "the cat\nsat on the\nmat\n"},
        {10, {"0123456", "78 abc\n"}, "012345678\nabc\n"},
        {10, {"0123456789\n"}, "0123456789\n"},
        {10, {"0123456789 ab"}, "0123456789\nab"},
        {10, {"abcdefghijklmnopqrstuvwxy\n"}, "abcdefghij\nklmnopqrst\nuvwxy\n"},
        {10, {"go abcdefgh", "ijkl\n"}, "go\nabcdefghij\nkl\n"},
        {10, {"one\n\ntwo three four\n\n"}, "one\n\ntwo three\nfour\n\n"},
        {10,
         {"caf\xc3",
          "\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
          "e\n"},
         "caf\xc3\xa9 cr\xc3\xa8me\nbr\xc3\xbbl\xc3\xa9"
         "e\n"},
        {10, {"a   b\n", "  indented\n"}, "a   b\n  indented\n"},
        {80, {"You see a lamp.\n> "}, "You see a lamp.\n> "},
        {0,
         {"a line far longer than any terminal is wide, left as it is", " \xc3\xa9\n\n x"},
         "a line far longer than any terminal is wide, left as it is \xc3\xa9\n\n x"},
    };
    for (const auto& c : cases) {
        play::Wrapper wrapper(c.width);
        std::string written;
        for (const std::string& piece : c.pieces) written += wrapper.wrap(piece);
        written += wrapper.flush();
        EXPECT_EQ(written, c.written) << c.pieces.front();
        // When the output ends in a newline, rfind() + 1 equals the size and substr() gives the
        // empty string, which is the right current line. For "You see a lamp.\n> " it gives "> ".
        EXPECT_EQ(wrapper.currentLine(), c.written.substr(c.written.rfind('\n') + 1)) << c.pieces.front();
    }
}

// Before a prompt nothing may stay behind: the last word and the blank after
// it come out on flush(), and flush() after that gives nothing.
TEST(Wrapper, HoldsBackOnlyTheWordBeingWritten) {
    play::Wrapper wrapper(20);
    // The blank and "go?" are held because the next piece might lengthen the word past column 20,
    // and then the blank would have to become a newline.
    EXPECT_EQ(wrapper.wrap("It is dark.\nanother go?"), "It is dark.\nanother");
    // The current line covers what has been handed out, not the held text, so it grows to "another
    // go?" after the flush.
    EXPECT_EQ(wrapper.currentLine(), "another");
    EXPECT_EQ(wrapper.flush(), " go?");
    EXPECT_EQ(wrapper.currentLine(), "another go?");
    EXPECT_EQ(wrapper.flush(), "");
    // A lone blank is held as well, since a break may still take its place.
    EXPECT_EQ(wrapper.wrap(" "), "");
    EXPECT_EQ(wrapper.flush(), " ");
    EXPECT_EQ(wrapper.currentLine(), "another go? ");
}

TEST(Wrapper, ANewWidthAppliesFromTheNextByte) {
    // Without a width nothing is held back: the first text comes out at once, with its last blank.
    play::Wrapper wrapper;
    EXPECT_EQ(wrapper.wrap("no wrapping at all here "), "no wrapping at all here ");
    wrapper.setWidth(30);
    // Columns are counted even while no width is set. The earlier text left the line at column 24,
    // "but" brings it to 27, and a blank and "now" would reach 31, one past the new width of 30,
    // so the break comes before "now".
    EXPECT_EQ(wrapper.wrap("but now there is some\n"), "but\nnow there is some\n");
}

// ---- The terminal's width -----------------------------------------------------

TEST(TerminalWidth, IsTheColumnsOfATerminalAndZeroForAnythingElse) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    int master = -1;
    int terminal = -1;
    // The size passed here becomes the window size of the new terminal, so the expected 100
    // columns do not depend on where the test runs.
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const harness::Folder folder;
    const int file = ::open(folder.write("plain", "bytes").c_str(), O_RDONLY);
    const struct {
        const char* what;
        int fd;
        int width;
    } cases[] = {
        {"a terminal", terminal, 100},
        {"a pipe", pipeEnds[0], 0},
        {"a file", file, 0},
        {"no file", -1, 0},
    };
    // The zero given for anything but a terminal is the width at which the wrapper leaves text as
    // it is, so output to a pipe or a file stays unwrapped when this width is passed on.
    for (const auto& c : cases) EXPECT_EQ(play::terminalWidth(c.fd), c.width) << c.what;
    for (const int fd : {master, terminal, pipeEnds[0], pipeEnds[1], file}) ::close(fd);
}

// ---- The line editor at a terminal --------------------------------------------

// The prompt of the n-th line read, so that a redrawn prompt is not taken for
// the next one.
std::string prompt(int n) {
    // The closing parenthesis keeps prompt(1) from matching inside prompt(10).
    std::string text = "another go (";
    text.append(std::to_string(n)).append(")? ");
    return text;
}

// A key typed once `awaited` has appeared on the screen (after the last
// awaited text).
struct Step {
    std::string awaited;
    std::string keys;
};

// Runs an editor in a child on a pseudo-terminal: it reads lines at
// prompt(1), prompt(2)... until the end of input, remembers each, saves the
// history and exits. Returns what it read, one "line TEXT" per line and
// "end" at the end; "gave up waiting for X" when something did not come
// within five seconds.
std::vector<std::string> typeAt(const fs::path& history, const play::Completions& words,
                                const std::vector<Step>& steps) {
    // The child reports through this pipe rather than the terminal, so its reports cannot be mixed
    // up with the echo and redrawing on the screen.
    int reports[2];
    if (pipe(reports) != 0) return {"no pipe"};
    harness::Process child({.terminal = true, .inChild = [&] {
                                ::close(reports[0]);
                                // The keys are sent as xterm escape sequences, so the terminal
                                // type is fixed here instead of taken from the environment of the
                                // test run.
                                setenv("TERM", "xterm", 1);
                                auto report = [&](std::string text) {
                                    text += '\n';
                                    static_cast<void>(::write(reports[1], text.data(), text.size()));
                                };
                                play::LineEditor editor(history, words);
                                int n = 1;
                                // The number rises once per readLine() call. After Ctrl-C the
                                // steps wait for prompt(1) again, which shows that the line is
                                // dropped within the same call and not returned as an empty one.
                                while (const auto line = editor.readLine(prompt(n++))) {
                                    editor.remember(*line);
                                    report("line " + *line);
                                }
                                // Saving comes before "end" is reported, so the history file is
                                // already written when the parent sees that word and goes on to
                                // read it.
                                editor.saveHistory();
                                report("end");
                                return 0;
                            }});
    const int master = child.terminal();
    ::close(reports[1]);
    std::string screen;
    std::string reported;
    // Offset in `screen` just past the last awaited text. The screen text is kept whole and
    // searched from here.
    std::size_t seen = 0;
    // Reads whatever comes until `done` holds; false after five seconds.
    auto waitFor = [&](auto done) {
        // One deadline covers the whole wait, so output that trickles in does not extend it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Both ends are read during every wait, so the child does not get stuck on a full
            // terminal while the parent waits for a report, or the other way round.
            pollfd ends[] = {{master, POLLIN, 0}, {reports[0], POLLIN, 0}};
            // The remaining time is tested before poll() is called, because a negative timeout
            // would make poll() wait without limit.
            if (left.count() <= 0 || poll(ends, 2, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            if (ends[0].revents & POLLIN) {
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0) screen.append(buffer, static_cast<std::size_t>(got));
            }
            // Once the child has closed its end, the pipe may show POLLHUP without POLLIN. Testing
            // for both lets the read below see the end of the reports.
            if (ends[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t got = ::read(reports[0], buffer, sizeof buffer);
                // Nothing more to read means that no writing end is open any longer, which is why
                // the parent closes its own copy of reports[1] first. The condition is tried once
                // more because the screen may have grown in this same round.
                if (got <= 0) return done();
                reported.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return true;
    };
    // libedit draws the prompt before it takes the terminal out of line
    // mode; a key typed before that would meet the terminal's own editing.
    auto editing = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The settings asked for through the master are those of the terminal the child uses. The
        // empty poll() is a pause of one millisecond between tries.
        for (termios mode{}; tcgetattr(master, &mode) == 0; poll(nullptr, 0, 1)) {
            if ((mode.c_lflag & ICANON) == 0) return true;
            if (std::chrono::steady_clock::now() > deadline) break;
        }
        return false;
    };
    std::vector<std::string> lines;
    for (const Step& step : steps) {
        std::size_t at = std::string::npos;
        // The text is awaited first and the mode checked second, because the prompt appears before
        // the mode changes. The search leaves the position of the match in `at` for the lines
        // below.
        if (!waitFor([&] { return (at = screen.find(step.awaited, seen)) != std::string::npos; }) || !editing()) {
            // The message joins the result, so the comparison in the test fails and shows which
            // text was missing. Later steps are dropped, as they would be typed at the wrong
            // moment.
            lines.push_back("gave up waiting for " + step.awaited);
            break;
        }
        // Moving past the match makes a repeated text count only when it is drawn again. The
        // Ctrl-C case relies on this: its second wait for prompt(1) must not find the first one.
        seen = at + step.awaited.size();
        static_cast<void>(::write(master, step.keys.data(), step.keys.size()));
    }
    // A child that never ends is killed as `child` goes.
    if (waitFor([&] { return reported.ends_with("end\n"); })) child.wait();
    // Each newline closes one report. A rest without a newline is left out.
    for (std::size_t start = 0, end; (end = reported.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(reported.substr(start, end - start));
    ::close(reports[0]);
    return lines;
}

// The first list completes the first word, the second the commands that begin with a slash, and
// the function supplies the nouns, which are offered after the first word.
const play::Completions gameWords = {{"look", "take"}, {"/redo", "/restart", "/restore", "/undo"}, [] {
                                         return std::vector<std::string>{"lamp", "lantern"};
                                     }};

// Each case types its steps at a fresh editor and ends with Ctrl-D.
TEST(LineEditor, EditsTheLineWithTheKeys) {
    const std::string up = "\x1b[A";
    const std::string down = "\x1b[B";
    const struct {
        const char* what;
        // Keys are raw bytes: \x01 is Ctrl-A, and Alt is sent as an escape before the letter. Some
        // literals are split because a hex escape takes in every hex digit after it: in "\x17box"
        // the b would become part of the escape.
        std::vector<Step> steps;
        // A completed verb or command gets a blank after it and a noun does not, hence "line LOOK
        // " and "line /redo " but "line take lamp". In the Ctrl-K row, Ctrl-A and four Ctrl-F put
        // the cursor after "look", and Ctrl-K removes " lamp".
        std::vector<std::string> lines;
    } cases[] = {
        {"Enter", {{prompt(1), "look\r"}}, {"line look"}},
        {"Left", {{prompt(1), "lok\x1b[Do\r"}}, {"line look"}},
        {"Home and End", {{prompt(1), "ook\x1b[Hl\x1b[F at\r"}}, {"line look at"}},
        {"Ctrl-A and Ctrl-E", {{prompt(1), "ook\x01l\x05 at\r"}}, {"line look at"}},
        {"Ctrl-K", {{prompt(1), "look lamp\x01\x06\x06\x06\x06\x0b\r"}}, {"line look"}},
        {"Ctrl-U", {{prompt(1), "xyzzy\x15look\r"}}, {"line look"}},
        {"Ctrl-W",
         {{prompt(1),
           "take lamp\x17"
           "box\r"}},
         {"line take box"}},
        {"Alt-B",
         {{prompt(1),
           "lamp\x1b"
           "btake \r"}},
         {"line take lamp"}},
        {"Alt-F",
         {{prompt(1),
           "take lamp\x01\x1b"
           "f it\r"}},
         {"line take it lamp"}},
        {"Ctrl-D inside a line", {{prompt(1), "xlook\x01\x04\r"}}, {"line look"}},
        {"Up", {{prompt(1), "look\r"}, {prompt(2), up + "\r"}}, {"line look", "line look"}},
        {"Up and Down",
         {{prompt(1), "look\r"}, {prompt(2), "take lamp\r"}, {prompt(3), up + up + down + "\r"}},
         {"line look", "line take lamp", "line take lamp"}},
        {"Ctrl-R",
         {{prompt(1), "take lamp\r"}, {prompt(2), "look\r"}, {prompt(3), "\x12ta\r"}},
         {"line take lamp", "line look", "line take lamp"}},
        {"Tab, one match", {{prompt(1), "ta\tlam\t\r"}, {prompt(2), "LO\t\r"}}, {"line take lamp", "line LOOK "}},
        {"Tab, in the case typed", {{prompt(1), "Ta\tLAN\t\r"}}, {"line Take LANTERN"}},
        {"Tab, several matches",
         {{prompt(1), "take la\t"}, {"\r\nlamp     lantern\r\n", "n\t\r"}},
         {"line take lantern"}},
        {"Tab, the player's commands",
         {{prompt(1), "/re\t"}, {"/redo     /restart  /restore\r\n", "d\t\r"}},
         {"line /redo "}},
        {"Tab, a noun never first", {{prompt(1), "lam\t\r"}}, {"line lam"}},
        {"Tab, no match", {{prompt(1), "xy\t\r"}}, {"line xy"}},
        {"UTF-8 and Backspace", {{prompt(1), "cafX\xc3\xa9\x1b[D\x7f\r"}}, {"line caf\xc3\xa9"}},
        {"Ctrl-C", {{prompt(1), "xyzzy"}, {"xyzzy", "\x03"}, {prompt(1), "look\r"}}, {"line look"}},
    };
    for (const auto& c : cases) {
        // A new folder for each case means an empty history, so Up and Ctrl-R find just the lines
        // typed in that case.
        const harness::Folder folder;
        std::vector<Step> steps = c.steps;
        // Ctrl-D has to meet an empty line, so it waits for the prompt after the last expected
        // line: three lines in "Up and Down" make it prompt(4).
        steps.push_back({prompt(static_cast<int>(c.lines.size()) + 1), "\x04"});
        std::vector<std::string> lines = c.lines;
        lines.push_back("end");
        EXPECT_EQ(typeAt(folder.path / "history", gameWords, steps), lines) << c.what;
    }
}

TEST(LineEditor, CtrlDOnAnEmptyLineIsTheEnd) {
    const harness::Folder folder;
    // There is no "line " before "end": the end of input is told apart from an empty line, and
    // Ctrl-D deletes a character only when the line has text.
    EXPECT_EQ(typeAt(folder.path / "history", gameWords, {{prompt(1), "\x04"}}), std::vector<std::string>{"end"});
}

// The history file holds one line per entry, oldest first; a new editor
// recalls the last of them with Up.
TEST(LineEditor, HistorySurvivesTheEditor) {
    const harness::Folder folder;
    const fs::path history = folder.path / "history";
    EXPECT_EQ(typeAt(history, gameWords,
                     {{prompt(1), "look\r"},
                      {prompt(2), "look\r"},
                      {prompt(3), "\r"},
                      {prompt(4), "take lamp\r"},
                      {prompt(5), "\x04"}}),
              (std::vector<std::string>{"line look", "line look", "line ", "line take lamp", "end"}));
    // All four lines were returned to the caller, but the repeated "look" and the empty line are
    // not recorded.
    EXPECT_EQ(folder.read("history"), "look\ntake lamp\n");
    // The first Up brings back "take lamp", which equals the newest entry and so is not added
    // again. That is why two Ups at the next prompt reach "look"; with a second "take lamp"
    // recorded they would stop there.
    EXPECT_EQ(typeAt(history, gameWords, {{prompt(1), "\x1b[A\r"}, {prompt(2), "\x1b[A\x1b[A\r"}, {prompt(3), "\x04"}}),
              (std::vector<std::string>{"line take lamp", "line look", "end"}));
}

// ---- The history file ---------------------------------------------------------

TEST(LineEditor, KeepsTheLastThousandLinesButNoEmptyOrRepeatedOnes) {
    std::string thousandAndFive;
    std::string lastThousand;
    for (int n = 1; n <= 1005; ++n) {
        std::string line = "line ";
        line.append(std::to_string(n)).append("\n");
        thousandAndFive += line;
        if (n > 6) lastThousand += line;
    }
    const struct {
        const char* what;
        std::string file;
        // Only a repeat of the newest entry is dropped. An empty line between two "look" does not
        // separate them, but "take lamp" does, so the last "look" is kept. Lines already in the
        // file count too: "take lamp" repeats the last one there.
        std::vector<std::string> remembered;
        std::string saved;
    } cases[] = {
        {"no file yet", "", {"look", "", "look", "take lamp", "look"}, "look\ntake lamp\nlook\n"},
        {"a file", "look\n\nlook\ntake lamp\n", {"take lamp", "east"}, "look\ntake lamp\neast\n"},
        {"a full file", thousandAndFive, {"east"}, lastThousand + "east\n"},
    };
    for (const auto& c : cases) {
        const harness::Folder folder;
        // An empty `file` stands for a history that does not exist, not for an empty file.
        if (!c.file.empty()) folder.write("history", c.file);
        {
            play::LineEditor editor(folder.path / "history", {});
            for (const std::string& line : c.remembered) editor.remember(line);
            EXPECT_TRUE(editor.saveHistory().ok()) << c.what;
        }
        // The read comes after the editor is gone, so a change made while it is destroyed would
        // show here as well.
        EXPECT_EQ(folder.read("history"), c.saved) << c.what;
    }
}

TEST(LineEditor, AHistoryThatCannotBeReadIsSaidAndNeverWrittenOver) {
    // A folder, a FIFO (never waited on), a link to one, the zero device
    // (never read to its end), a file too large to be a history.
    const harness::Folder folder;
    fs::create_directory(folder.path / "folder");
    // Opening a FIFO to read normally blocks until something opens it to write. Nothing does so
    // here, so an editor that simply opened it would hang.
    ASSERT_EQ(mkfifo((folder.path / "fifo").c_str(), 0600), 0);
    fs::create_symlink(folder.path / "fifo", folder.path / "to-fifo");
    fs::create_symlink("/dev/zero", folder.path / "zero");
    // This is 8388609 bytes, one more than 8 MiB.
    folder.write("large", std::string((std::size_t{8} << 20) + 1, 'x'));
    for (const std::string name : {"folder", "fifo", "to-fifo", "zero", "large"}) {
        // status() follows links, so "to-fifo" counts as a FIFO and "zero" as a character device.
        // Replacing either with a regular file would change the type compared below.
        const auto before = fs::status(folder.path / name).type();
        // The size is asked for only where it has a dependable meaning; file_size() does not give
        // one for a folder or a FIFO.
        const auto size = name == "large" ? fs::file_size(folder.path / name) : 0;
        play::LineEditor editor(folder.path / name, {});
        EXPECT_NE(editor.historyProblem().find((folder.path / name).string()), std::string::npos)
            << name << ": " << editor.historyProblem();
        // Keeping and saving lines report success although nothing is written: the problem is told
        // once, through historyProblem(), and play goes on without a failure at each line.
        EXPECT_TRUE(editor.keepLine("look").ok()) << name;
        EXPECT_TRUE(editor.saveHistory().ok()) << name;
        EXPECT_EQ(fs::status(folder.path / name).type(), before) << name;
        // A regular file that is overwritten is still a regular file, so the type proves nothing
        // here and the size is compared instead.
        if (name == "large") {
            EXPECT_EQ(fs::file_size(folder.path / name), size);
        }
    }
}

TEST(LineEditor, KeepsLinesWithoutTrailingBlanksAndAFailedSaveSaysWhy) {
    const harness::Folder folder;
    {
        play::LineEditor editor(folder.path / "history", {});
        for (const std::string line : {"look   ", "look", "   ", "take lamp"}) {
            ASSERT_TRUE(editor.keepLine(line).ok());
            // No saveHistory() has been called yet, so this shows that keepLine() itself writes
            // the file, with the trailing blanks already removed.
            if (line == "look   ") {
                EXPECT_EQ(folder.read("history"), "look\n") << "kept as it is typed";
            }
        }
    }
    EXPECT_EQ(folder.read("history"), "look\ntake lamp\n") << "a repeat once the blanks are gone is no new line";
    play::LineEditor nowhere(folder.path / "missing/history", {});
    EXPECT_EQ(nowhere.historyProblem(), "") << "no history yet is no problem";
    nowhere.remember("look");
    // The folder "missing" does not exist and saving does not create it, so this is where the
    // failure first appears.
    const files::Result saved = nowhere.saveHistory();
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.reason().empty());
}

}  // namespace

namespace {

TEST(Completion, ListsDownColumnsThatFitTheWidth) {
    std::vector<std::string> words;
    // Numbers from 100 to 129 give every word the same length, which keeps the column arithmetic
    // simple.
    for (int n = 0; n < 30; ++n) words.push_back("word" + std::to_string(100 + n));
    const std::string listed = play::inColumns(words, 80);
    // 7 bytes a word, 2 between: 8 columns, 4 rows, read down each column.
    EXPECT_TRUE(listed.starts_with("word100  word104  word108")) << listed;
    // Thirty words in 4 rows fill seven columns and put two words in the eighth, so the last two
    // rows are shorter. Those are the rows where padding could leave blanks at the end.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 4);
    for (std::size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1) {
        EXPECT_LE(end - at, 80u);
        EXPECT_NE(listed[end - 1], ' ') << "no blanks at a row's end";
    }
    // The two words alone take 11 columns, more than the width of 10 even without a gap.
    EXPECT_EQ(play::inColumns({"lamp", "lantern"}, 10), "lamp\nlantern\n") << "one a row when two do not fit";
}

TEST(Completion, OffersOnlyTheNounsTheGameHasNamedOrThePlayerCarries) {
    console::InMemory world;
    // The game has to be started first: its opening text is used below, and the later poke changes
    // the running game's object table.
    harness::startWaiting(world, harness::demoDatabase());
    play::Vocabulary words(harness::demoDatabase());
    EXPECT_NE(std::find(words.verbs().begin(), words.verbs().end(), "take"), words.verbs().end());
    EXPECT_NE(std::find(words.verbs().begin(), words.verbs().end(), "north"), words.verbs().end());
    EXPECT_EQ(std::find(words.verbs().begin(), words.verbs().end(), "lamp"), words.verbs().end()) << "no noun";
    // The opening is already in world.output, but nouns become known through shown(), which has
    // not been called yet.
    EXPECT_TRUE(words.knownNouns().empty());
    words.shown(world.output);  // the opening: "You can see a folded note"
    EXPECT_EQ(words.knownNouns(), std::vector<std::string>{"note"}) << world.output;
    // A description split between two pieces names its object: both its nouns.
    words.shown("You can see a brass la");
    words.shown("ntern\n");
    // The match is found across the two pieces, and the nouns come back in alphabetical order,
    // whatever order they were learned in.
    EXPECT_EQ(words.knownNouns(), (std::vector<std::string>{"lamp", "lantern", "note"}));
    // Carried unseen (the tinderbox, object 1): known too.
    database::poke(database::objectEntry(1), database::CARRIED);
    // No text was shown after the poke, so what the player carries is looked up when knownNouns()
    // is called.
    EXPECT_EQ(words.knownNouns(), (std::vector<std::string>{"lamp", "lantern", "note", "tinderbox"}));
}

TEST(StatusLine, ThePlaceAtTheLeftTheScoreAndTurnsAtTheRightInTheWidth) {
    const struct {
        std::string place;
        int columns;
        // The right part is 21 columns wide. With a blank at each edge and a gap of two, the 16
        // columns of "In the Moth Loft" need exactly 41; at 40 the place is cut at a blank and
        // ends in an ellipsis. "Inthemothloft" has no blank, so it is cut inside the word. At 22
        // columns the place and the edge blanks go.
        std::string text;
    } cases[] = {
        {"On the flank of Hollin Hill", 60, " On the flank of Hollin Hill          Score: 20   Turns: 10 "},
        {"", 40, "                  Score: 20   Turns: 10 "},  // in the dark: no place
        {"On the shore of a black mere that holds the lichen-light like a second sky", 60,
         " On the shore of a black mere that\xE2\x80\xA6   Score: 20   Turns: 10 "},
        {"In the Moth Loft", 41, " In the Moth Loft  Score: 20   Turns: 10 "},
        {"In the Moth Loft", 40, " In the Moth\xE2\x80\xA6     Score: 20   Turns: 10 "},
        {"In the Moth Loft", 30, " In\xE2\x80\xA6    Score: 20   Turns: 10 "},
        {"Inthemothloft", 30, " Inth\xE2\x80\xA6  Score: 20   Turns: 10 "},
        {"In the Moth Loft", 22, "Score: 20   Turns: 10"},
    };
    for (const auto& c : cases) {
        const std::string text = play::statusText(c.place, 20, 10, c.columns);
        EXPECT_EQ(text, c.text) << c.place << " at " << c.columns;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so the three-byte
        // ellipsis counts as one column. The row for 40 columns has 42 bytes.
        const auto columns = std::count_if(text.begin(), text.end(), [](char b) { return (b & 0xC0) != 0x80; });
        // The text may be narrower than the terminal: at 22 columns it takes 21.
        EXPECT_LE(columns, c.columns) << c.place << " at " << c.columns;
    }
}

}  // namespace
