// gloam play at a terminal, end to end: the real program on a pseudo-terminal
// gets keys typed as a player types them, and keeps its history and the game.
#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

using harness::readWhole;

// gloam play in the folder, on a terminal of 80 columns, with its state
// folder inside the folder too.
class AtTerminal {
public:
    explicit AtTerminal(const harness::Folder& folder)
        : play_({.arguments = {GLOAM_BINARY, "play", "--clock", "0"},
                 .folder = folder.path,
                 .environment = {{"TERM", "xterm"}, {"XDG_STATE_HOME", (folder.path / "state").string()}},
                 .terminal = true}),
          master_(play_.terminal()) {}

    // Waits until `text` has appeared since the last wait and (unless the
    // program is ending) the editor reads keys one by one; false after five
    // seconds.
    bool await(const std::string& text, bool thenEditing = true) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::size_t at = std::string::npos;
        while ((at = screen_.find(text, seen_)) == std::string::npos) {
            if (!readSome(deadline)) return false;
        }
        seen_ = at + text.size();
        if (!thenEditing) return true;
        for (termios mode{}; tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0; poll(nullptr, 0, 1)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return true;
    }
    void type(const std::string& keys) { static_cast<void>(::write(master_, keys.data(), keys.size())); }

    // The exit status once the program has ended; -1 if it does not within
    // five seconds.
    int status() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (readSome(deadline)) {
        }
        for (; std::chrono::steady_clock::now() < deadline; poll(nullptr, 0, 10)) {
            if (const std::optional<int> status = play_.exited()) return *status;
        }
        return -1;
    }
    const std::string& screen() const { return screen_; }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd end{master_, POLLIN, 0};
        if (left.count() <= 0 || poll(&end, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        screen_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    harness::Process play_;
    int master_;
    std::string screen_;
    std::size_t seen_ = 0;
};

TEST(PlayAtATerminal, EditsRecallsCompletesAndKeepsTheGame) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    {
        AtTerminal play(folder);
        ASSERT_TRUE(play.await("You can see a folded note")) << play.screen();
        // The game's 72-column lines, joined and wrapped again at 80.
        EXPECT_NE(play.screen().find("a cavern where the day\r\nnever ends but only fades."), std::string::npos)
            << play.screen();
        play.type("rea\tnot\t\r");  // Tab completes "read " and "note"
        ASSERT_TRUE(play.await("spidery hand")) << play.screen();
        play.type("nprth\x1b[D\x1b[D\x1b[D\x7fo\r");  // a cursor-left edit: "north"
        ASSERT_TRUE(play.await("narrow cleft")) << play.screen();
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
    const fs::path game = fs::directory_iterator(state)->path();
    EXPECT_EQ(readWhole(game / "history"), "read note\nnorth\nread note\n/undo\n");
    EXPECT_TRUE(fs::exists(game / "autosave"));

    AtTerminal again(folder);
    ASSERT_TRUE(again.await("Resume your last game? (y/n) ")) << again.screen();
    again.type("y\r");
    ASSERT_TRUE(again.await("[Resumed at turn 3.]")) << again.screen();
    again.type("/quit\r");
    EXPECT_EQ(again.status(), 0);
}

}  // namespace
