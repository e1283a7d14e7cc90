// gloam play at a terminal, end to end: the real program on a pseudo-terminal
// gets keys typed as a player types them, and keeps its history and the game.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

using harness::readWhole;

// gloam play in the folder, on a terminal of 80 columns, with its state
// folder inside the folder too.
class AtTerminal {
public:
    // The program starts in the folder, so it finds a glo1 there without being given a path, and
    // its error messages reach the same screen as its output. The folder must outlive this object,
    // and two objects on one folder share the kept game.
    explicit AtTerminal(const harness::Folder& folder, const std::vector<std::string>& options = {},
                        const std::string& term = "xterm")
        : play_({.arguments = argumentsWith(options),
                 .folder = folder.path,
                 .environment = {{"TERM", term}, {"XDG_STATE_HOME", (folder.path / "state").string()}},
                 .terminal = true,
                 .errorsOnTerminal = true}),
          master_(play_.terminal()) {}

    // Waits until `text` has appeared since the last wait and (unless the
    // program is ending) the editor reads keys one by one; false after five
    // seconds.
    bool await(const std::string& text, bool thenEditing = true) {
        // One deadline covers both halves of the wait, the text and the change of terminal mode,
        // so a call takes about five seconds at most.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::size_t at = std::string::npos;
        // The search runs over the collected output again after each read, so a text that arrives
        // split between two reads is still found.
        while ((at = screen_.find(text, seen_)) == std::string::npos) {
            if (!readSome(deadline)) return false;
        }
        // The mark moves just past the match and no further. Output that came in the same read
        // stays available to the next wait, so texts must be awaited in the order in which they
        // appear. A wait that fails leaves the mark alone.
        seen_ = at + text.size();
        if (!thenEditing) return true;
        // While ICANON is set the terminal itself gathers whole lines and acts on keys such as
        // Ctrl-D, so keys typed too early would not reach the editor as keys. The poll without
        // descriptors is a pause of one millisecond between looks.
        for (termios mode{}; tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0; poll(nullptr, 0, 1)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }
    // The result is dropped on purpose: keys that did not arrive show up as the next wait timing
    // out. Enter is a carriage return, as a keyboard sends it.
    void type(const std::string& keys) { static_cast<void>(::write(master_, keys.data(), keys.size())); }
    // The terminal takes a new size, as a window resized does.
    void resize(int rows, int columns) {
        // Cleared first, so that the sizes in pixels are zero. Setting a different size makes the
        // kernel send SIGWINCH to the program in the foreground, which is how it learns of the
        // change.
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    // The exit status once the program has ended; -1 if it does not within
    // five seconds.
    int status() {
        // The output is read to its end before the exit is looked for, because a program blocked
        // on writing to a full terminal could not end. Afterwards screen() also holds the
        // program's last words, which several tests examine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (readSome(deadline)) {
        }
        // The end of the output can come slightly before the process can be collected, so its
        // status is asked for every ten milliseconds in what is left of the five seconds.
        for (; std::chrono::steady_clock::now() < deadline; poll(nullptr, 0, 10)) {
            if (const std::optional<int> status = play_.exited()) return *status;
        }
        return -1;
    }
    // All the output since the start, escape sequences included, whatever the waits have already
    // passed over. That is what lets a test show that something did not appear at any time.
    const std::string& screen() const { return screen_; }
    // Kills the program at once, as a power cut or a crash of the terminal
    // would end it.
    void killNow() { play_.killNow(); }
    // Whether `text` has appeared since the last wait, reading what is there.
    bool shown(const std::string& text) {
        while (readSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(1))) {
        }
        return screen_.find(text, seen_) != std::string::npos;
    }

private:
    // Static because the constructor calls it while play_ is still being built, when no member can
    // be used yet.
    static std::vector<std::string> argumentsWith(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {GLOAM_BINARY, "play", "--clock", "0"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    // Adds one piece of output to the screen. False covers the deadline, the program's end and a
    // read error alike; the callers treat them all as nothing more to come.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd end{master_, POLLIN, 0};
        // A negative timeout would make poll wait without limit, so a deadline already past has to
        // be caught before the call.
        if (left.count() <= 0 || poll(&end, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        // Once the program has closed its side of the terminal, the read fails or gives nothing,
        // and that is how the end of the output is seen.
        if (got <= 0) return false;
        screen_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    // Must stay declared before master_: members are initialised in the order of their
    // declaration, and the descriptor is asked of the process already started.
    harness::Process play_;
    // Taken from play_; this class does not close it.
    int master_;
    std::string screen_;
    // Where the next wait begins to search: just past the last text found.
    std::size_t seen_ = 0;
};

TEST(PlayAtATerminal, EditsRecallsCompletesAndKeepsTheGame) {
    const harness::Folder folder;
    // No database is named on the command line, so the program has to find this file by its name
    // in the folder it starts in.
    folder.write("glo1", readWhole(DEMO_DATABASE));
    {
        AtTerminal play(folder);
        ASSERT_TRUE(play.await("You can see a folded note")) << play.screen();
        // The game's 72-column lines, joined and wrapped again at 80.
        EXPECT_NE(play.screen().find("a cavern where the day\r\nnever ends but only fades."), std::string::npos)
            << play.screen();
        play.type("rea\tnot\t\r");  // Tab completes "read " and "note"
        ASSERT_TRUE(play.await("spidery hand")) << play.screen();
        // Three steps left put the cursor after "np", the backspace removes the p, and the o goes
        // in its place, which leaves "north".
        play.type("nprth\x1b[D\x1b[D\x1b[D\x7fo\r");  // a cursor-left edit: "north"
        ASSERT_TRUE(play.await("narrow cleft")) << play.screen();
        // The history holds "read note" and "north" by now, so the first Up brings back "north"
        // and the second "read note".
        play.type("\x1b[A\x1b[A\r");  // Up twice: "read note" again, where no note lies
        ASSERT_TRUE(play.await("You see no such thing here.")) << play.screen();
        play.type("/undo\r");
        ASSERT_TRUE(play.await("[Took back one command.]")) << play.screen();
        play.type("\x04");  // Ctrl-D: the end of input, as gloamdeep meets it
        ASSERT_TRUE(play.await("BYE", false)) << play.screen();
        EXPECT_EQ(play.status(), 0);
    }
    const fs::path state = folder.path / "state/gloam";
    ASSERT_TRUE(fs::exists(state)) << "the state folder";
    // The folder is named by the game's id. Only one game has been played here, so the first entry
    // is the right one and the test need not work out the id.
    const fs::path game = fs::directory_iterator(state)->path();
    // Lines are kept as they stood when Enter was pressed, completed and corrected, and a slash
    // command is kept like the others. Ctrl-D finishes no line and leaves none.
    EXPECT_EQ(readWhole(game / "history"), "read note\nnorth\nread note\n/undo\n");
    EXPECT_TRUE(fs::exists(game / "autosave"));

    AtTerminal again(folder);
    ASSERT_TRUE(again.await("Resume your last game? (y/n) ")) << again.screen();
    EXPECT_NE(again.screen().find("PLEASE WAIT FOR THE SECOND PART TO LOAD\r\n"), std::string::npos)
        << "the question is not drawn over the loading line: " << testing::PrintToString(again.screen());
    // Three game commands were typed and /undo took back the last, so the kept game stands at turn
    // 2, in the cleft.
    again.type("y\r");
    // The reply that was on the screen when the game was left, then its prompt.
    ASSERT_TRUE(again.await("[Resumed at turn 2.]\r\n", false)) << again.screen();
    ASSERT_TRUE(again.await("narrow cleft", false)) << again.screen();
    ASSERT_TRUE(again.await("brass lantern\r\n", false)) << again.screen();
    ASSERT_TRUE(again.await("?")) << again.screen();
    // Resuming shows the last reply again and must not play the opening of the game before it.
    EXPECT_EQ(again.screen().find("WELCOME"), std::string::npos) << again.screen();
    again.type("/quit\r");
    EXPECT_EQ(again.status(), 0);
}

TEST(PlayAtATerminal, AStatusLineOnTheBottomRowAfterEveryCommandAResizeAndCtrlL) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    AtTerminal play(folder);
    // On 24 rows the scrolling region is rows 1 to 23, which keeps row 24 still for the status
    // line while the game's text moves.
    ASSERT_TRUE(play.await("\x1b[1;23r", false)) << "the rows above it scroll";
    ASSERT_TRUE(play.await("\x1b[24;1H\x1b[7m On the flank of Hollin Hill ", false)) << play.screen();
    ASSERT_TRUE(play.await(" Score: 0   Turns: 0 \x1b[m")) << play.screen();
    play.type("/transcript t.txt\r");
    ASSERT_TRUE(play.await("[Writing the transcript")) << play.screen();
    play.type("n\r");
    // One turn, although two lines were typed: /transcript is an order to the program and does not
    // count in the game.
    ASSERT_TRUE(play.await("\x1b[24;1H\x1b[7m In a narrow cleft slick with seep-water ", false)) << play.screen();
    ASSERT_TRUE(play.await(" Score: 0   Turns: 1 \x1b[m")) << play.screen();
    play.resize(30, 60);
    ASSERT_TRUE(play.await("\x1b[24;1H\x1b[2K\x1b[1;29r", false)) << "the old row cleared, the region set anew";
    // At 60 columns the full line no longer fits: the name with its two spaces takes 41 and the
    // score part 21, together 62. The name is cut after a whole word and ends in an ellipsis, the
    // three bytes E2 80 A6.
    ASSERT_TRUE(play.await("\x1b[30;1H\x1b[7m In a narrow cleft slick with\xE2\x80\xA6 ", false)) << play.screen();
    play.type("\x0c");  // Ctrl-L
    ASSERT_TRUE(play.await("\x1b[H\x1b[2J", false)) << play.screen();
    ASSERT_TRUE(play.await("\x1b[30;1H\x1b[7m In a narrow cleft", false)) << play.screen();
    play.type("/quit\r");
    // The region is reset and the status row cleared before the program ends, or the shell would
    // be left scrolling inside 29 rows.
    ASSERT_TRUE(play.await("\x1b[r\x1b[30;1H\x1b[2K", false)) << "the whole screen scrolls again at the end";
    EXPECT_EQ(play.status(), 0);
    EXPECT_EQ(folder.read("t.txt").find("Score:"), std::string::npos) << "never in a transcript";
    EXPECT_EQ(folder.read("t.txt").find('\x1b'), std::string::npos);

    // Two ways to be without the status line: the option, and a terminal type that cannot place
    // text. The kept game of the session above would bring up the resume question, so --fresh
    // starts anew.
    for (const auto& [options, term] :
         {std::pair<std::vector<std::string>, std::string>{{"--fresh", "--no-status"}, "xterm"},
          {{"--fresh"}, "dumb"}}) {
        AtTerminal without(folder, options, term);
        ASSERT_TRUE(without.await("You can see a folded note", false)) << without.screen();
        without.type("/quit\r");
        EXPECT_EQ(without.status(), 0);
        EXPECT_EQ(without.screen().find("Score:"), std::string::npos) << term << ": " << without.screen();
    }
}

TEST(PlayAtATerminal, WithNoGameItSaysWhereItLookedAndHowToPlayTheDemo) {
    const harness::Folder folder;
    AtTerminal play(folder);
    // The program reports the folder by its real path, so the expected text is made canonical too;
    // a temporary folder may be reached through a symbolic link.
    ASSERT_TRUE(
        play.await("gloam play: there is no glo1 in " + fs::canonical(folder.path).string() + " to play;", false))
        << play.screen();
    // The demo built beside this gloam.
    ASSERT_TRUE(play.await(
        "as in gloam play " + (fs::path(GLOAM_BINARY).parent_path() / "play/glo1").string() + ", the demo\r\n", false))
        << play.screen();
    EXPECT_EQ(play.status(), 1);
    // The failure comes before any of the game's own output, so the loading line must not be
    // there.
    EXPECT_EQ(play.screen().find("PLEASE WAIT"), std::string::npos) << play.screen();
}

TEST(PlayAtATerminal, CtrlDAndCtrlCAtTheResumeQuestionLeaveTheKeptGameAsItWas) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    {
        AtTerminal play(folder);
        ASSERT_TRUE(play.await("You can see a folded note")) << play.screen();
        play.type("n\r");
        ASSERT_TRUE(play.await("narrow cleft")) << play.screen();
        play.type("\x04");
        ASSERT_EQ(play.status(), 0);
    }
    const fs::path game = fs::directory_iterator(folder.path / "state/gloam")->path();
    // Taken once, before the loop. Each pass starts the program again on the same files, so the
    // comparisons hold over all three sessions together.
    const std::string kept = readWhole(game / "autosave");
    const std::string history = readWhole(game / "history");
    // The third case gives an answer that is neither y nor n before Ctrl-D: it must not count as a
    // refusal that drops the game. Ctrl-C has to end the program with status 0 as well, not by a
    // signal.
    for (const std::string key : {"\x04", "\x03", "yes please\r\x04"}) {
        AtTerminal play(folder);
        ASSERT_TRUE(play.await("Resume your last game? (y/n) ")) << play.screen();
        play.type(key);
        EXPECT_EQ(play.status(), 0) << play.screen();
        // A terminal that echoes control keys shows Ctrl-D as ^D, so this checks that no such echo
        // reaches the screen while the question stands.
        EXPECT_EQ(play.screen().find("^D"), std::string::npos) << testing::PrintToString(play.screen());
        EXPECT_EQ(play.screen().find("BYE"), std::string::npos) << "left at once";
        EXPECT_EQ(readWhole(game / "autosave"), kept);
        EXPECT_EQ(readWhole(game / "history"), history) << "an answer is no command";
        EXPECT_FALSE(fs::exists(game / "slots/previous"));
    }
}

TEST(PlayAtATerminal, PlainTheResumeQuestionStandsOnALineOfItsOwn) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    {
        AtTerminal play(folder, {"--plain"});
        // With --plain the waits do not look for key-by-key reading; the text on the screen is all
        // they go by.
        ASSERT_TRUE(play.await("You can see a folded note", false)) << play.screen();
        play.type("n\r");
        ASSERT_TRUE(play.await("brass lantern", false)) << play.screen();
        play.type("/quit\r");
        ASSERT_EQ(play.status(), 0);
    }
    AtTerminal again(folder, {"--plain"});
    ASSERT_TRUE(again.await("Resume your last game? (y/n) ", false)) << again.screen();
    EXPECT_NE(again.screen().find("TO LOAD\r\nResume your last game?"), std::string::npos)
        << testing::PrintToString(again.screen());
    again.type("y\r");
    ASSERT_TRUE(again.await("brass lantern\r\n?", false)) << again.screen();
    again.type("/quit\r");
    EXPECT_EQ(again.status(), 0);
    // A message in brackets must begin a line of its own; "?[" would mean that one was printed
    // straight after the prompt.
    EXPECT_EQ(again.screen().find("?["), std::string::npos) << testing::PrintToString(again.screen());
    EXPECT_EQ(again.screen().find('\x1b'), std::string::npos) << "no escape sequence";
}

TEST(PlayAtATerminal, ASecondSessionOfTheGamePlaysWithoutKeepingIt) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    AtTerminal first(folder);
    ASSERT_TRUE(first.await("You can see a folded note")) << first.screen();
    first.type("n\r");
    ASSERT_TRUE(first.await("narrow cleft")) << first.screen();
    {
        // The first session is still running at its prompt, which is the point of the test: the
        // second finds the game in use.
        AtTerminal second(folder);
        ASSERT_TRUE(second.await("another session is playing this game")) << second.screen();
        ASSERT_TRUE(second.await("You can see a folded note")) << second.screen();
        // This is the game's own quit, which asks for confirmation and ends the game; /quit
        // further down leaves the program. Ending the game here must not touch what the first
        // session keeps.
        second.type("quit\r");
        ASSERT_TRUE(second.await("Are you sure")) << second.screen();
        second.type("y\r");
        ASSERT_TRUE(second.await("[The game has ended.")) << second.screen();
        second.type("/quit\r");
        EXPECT_EQ(second.status(), 0);
    }
    first.type("\x04");
    ASSERT_EQ(first.status(), 0);
    const fs::path game = fs::directory_iterator(folder.path / "state/gloam")->path();
    // Neither "quit", "y" nor "/quit" from the second session may appear, and the first session's
    // Ctrl-D leaves no line.
    EXPECT_EQ(readWhole(game / "history"), "n\n") << "the first session's lines only";
    AtTerminal again(folder);
    ASSERT_TRUE(again.await("Resume your last game? (y/n) ")) << "the first session's game is kept";
    again.type("y\r");
    // Turn 1 is the first session's single "n", so its autosave outlived the game that ended
    // beside it.
    ASSERT_TRUE(again.await("[Resumed at turn 1.]")) << again.screen();
}

TEST(PlayAtATerminal, ASessionKilledAtAnyMomentResumesAfterItsLastCompletedCommand) {
    // 200 kills at random moments of sessions that type "wait" a few times:
    // each resume finds the game kept at least as far as the last reply
    // followed by a prompt, and at most as far as the last command typed,
    // and shows that command's reply.
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    // The fixed seed gives the same numbers of commands and the same pauses on each run; where
    // exactly a kill falls still depends on the machine.
    std::mt19937 random(23);
    int atLeast = 0;  // the turn the next resume must reach, at least
    int atMost = 0;
    const std::string reply = "Time passes, slowly.";
    for (int kill = 0; kill < 200; ++kill) {
        // The folder is looked for first because a directory iterator throws on a missing one, and
        // before the first session there is none.
        bool kept = false;
        if (fs::exists(folder.path / "state/gloam")) {
            kept = fs::exists(fs::directory_iterator(folder.path / "state/gloam")->path() / "autosave");
        }
        AtTerminal play(folder);
        int turn = 0;
        if (kept) {
            ASSERT_TRUE(play.await("Resume your last game? (y/n) ")) << kill << play.screen();
            play.type("y\r");
            ASSERT_TRUE(play.await("[Resumed at turn ", false)) << kill << play.screen();
            ASSERT_TRUE(play.await(".]\r\n", false)) << play.screen();
            // The opening words are 17 characters long, so the number starts right after them, and
            // stoi stops at the full stop. The wait for ".]" above makes sure that all its digits
            // have arrived.
            turn = std::stoi(play.screen().substr(play.screen().rfind("[Resumed at turn ") + 17));
            // At turn 0 no "wait" has been answered yet, so there is no such reply to show again.
            if (turn > 0) {
                ASSERT_TRUE(play.await(reply + "\r\n", false)) << kill << play.screen();
            }
            ASSERT_TRUE(play.await("?")) << kill << play.screen();
        } else {
            ASSERT_TRUE(play.await("You can see a folded note")) << play.screen();
        }
        // Both bounds come from the session before. They start at 0, which is also the turn of the
        // first, fresh game.
        ASSERT_GE(turn, atLeast) << "kill " << kill << ": a completed command was lost";
        ASSERT_LE(turn, atMost) << "kill " << kill;
        const std::size_t start = play.screen().size();
        const int typed = 1 + static_cast<int>(random() % 3);
        // All the commands, one to three, are sent without waiting for replies, so the kill can
        // fall before, between or after them.
        for (int i = 0; i < typed; ++i) play.type("wait\r");
        // A pause of 0 to 7 milliseconds, which moves the kill about within the work on the typed
        // commands.
        poll(nullptr, 0, static_cast<int>(random() % 8));
        play.shown("");
        const std::string after = play.screen().substr(start);
        play.killNow();
        // A reply followed by the next prompt was kept before that prompt.
        int replied = 0;
        for (std::size_t at = after.find(reply); at != std::string::npos; at = after.find(reply, at + 1)) {
            if (after.find('?', at) != std::string::npos) ++replied;
        }
        atLeast = turn + replied;
        // Each "wait" takes one turn at most: a session resumed at turn 4 with two typed can leave
        // the next one at turn 6 and no later.
        atMost = turn + typed;
    }
}

}  // namespace
