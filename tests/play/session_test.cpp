// The player's session in-process: with its extras off it shows what the
// interpreter shows; undo and redo put back the whole state of play; the
// player's commands never reach the game; transcripts and recordings hold
// what was shown and typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database/database.h"
#include "harness.h"
#include "harness_sources.h"
#include "play/play.h"
#include "savegame/play_state.h"
#include "savegame/savegame.h"

namespace {

namespace fs = std::filesystem;

const std::string& demo() { return harness::demoDatabase(); }

// Plays in a folder of its own, typing the lines in turn; `atPrompt` sees the
// state of play at every read.
struct Played {
    std::string out;
    std::string err;
    std::string screen;  // the output with the typed lines where they were typed
    int status = 0;
    std::vector<savegame::PlayState> states;  // at each read, before the line is typed
    std::vector<std::string> autosaves;       // the autosave's bytes at each read ("" when there is none)
    std::vector<std::size_t> outAt;           // the output's size at each read

    // What the output shows after line `k` is typed, up to the next read.
    std::string after(std::size_t k) const { return out.substr(outAt[k], outAt[k + 1] - outAt[k]); }
};

// The clock stands at 0 unless the options set it, as harness::play's does.
Played playLines(const std::vector<std::string>& lines, play::SessionOptions options, const harness::Folder& folder) {
    // Options are taken by value, so filling in the clock here does not change the caller's copy.
    // A clock left unset would let replies drawn from it differ from run to run.
    if (!options.clock) options.clock = 0;
    Played p;
    std::size_t next = 0;
    play::Io io;
    // Every read samples the state, the output size and the autosave together, so index k means
    // the same moment in all three vectors: just before line k is typed. The sampling comes before
    // the end-of-input check, so N lines that are all consumed leave N + 1 entries, and the last
    // one shows what line N - 1 did. A session that ends on its last line, as with /quit, leaves
    // only N.
    io.readLine = [&](const std::string&) -> std::optional<std::string> {
        p.states.push_back(savegame::capture());
        p.outAt.push_back(p.out.size());
        p.autosaves.push_back(harness::readWhole(folder.path / "state/autosave"));
        if (next >= lines.size()) return std::nullopt;
        // The typed line is echoed into `screen` only. `out` holds just what the session wrote,
        // which is what lets tests compare it with the interpreter's output, where nothing typed
        // appears.
        p.screen += lines[next] + "\n";
        return lines[next++];
    };
    io.writeOut = [&](std::string_view bytes) {
        p.out.append(bytes);
        p.screen.append(bytes);
    };
    io.writeErr = [&](std::string_view bytes) { p.err.append(bytes); };
    // The working directory belongs to the whole process. It moves to the folder so that relative
    // names such as t.txt or glo1 are found there, and moves back so that the next test starts
    // where this one did.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path);
    const harness::LineTrace kept;  // the session turns it as its options say
    p.status = play::runSession(options, io);
    fs::current_path(before);
    return p;
}

// Each call gets a folder of its own, so nothing one session writes is seen by the next. The demo
// is filled in only when the options bring no database; the overload with a folder leaves that
// field alone, and the test of a game that cannot load relies on it.
Played playLines(const std::vector<std::string>& lines, play::SessionOptions options = {}) {
    const harness::Folder folder;
    if (!options.database) options.database = demo();
    return playLines(lines, options, folder);
}

play::SessionOptions withMeta() {
    play::SessionOptions options;
    options.meta = true;
    return options;
}

// Each demo script is played twice, without and with the trace, through the session and through
// harness::play, and both output streams must match exactly. Any notice, prompt or newline the
// session added of its own would show up here.
TEST(Session, WithItsExtrasOffItShowsWhatTheInterpreterShows) {
    const auto scripts = harness::demoScripts();
    // Without this floor an empty list of scripts would skip the loop and the test would pass
    // having compared nothing.
    ASSERT_GE(scripts.size(), 10u);
    for (const auto& lines : scripts) {
        for (const bool trace : {false, true}) {
            play::SessionOptions options;
            options.trace = trace;
            options.clock = 0;
            const Played p = playLines(lines, options);
            const console::InMemory expected = harness::play(
                demo(), harness::typed(lines), trace ? std::vector<std::string>{"trace"} : std::vector<std::string>{});
            ASSERT_EQ(p.out, expected.output) << lines.front() << (trace ? " traced" : "");
            EXPECT_EQ(p.err, expected.errors);
            EXPECT_EQ(p.status, 0);
        }
    }
}

TEST(Session, AGameThatCannotLoadEndsWithStatusOne) {
    const harness::Folder empty;
    play::SessionOptions options;  // glo1 from the folder, which has none
    // The folder overload is called directly because the shorter one would supply the demo
    // database, and the load would then succeed. The loading line is still expected on the output,
    // since it is written before the failure is known; the error goes to the other stream.
    const Played p = playLines({"look"}, options, empty);
    EXPECT_EQ(p.out, harness::loadingLine);
    EXPECT_EQ(p.err, "error: unable to open input file: GLO1 !\n");
    EXPECT_EQ(p.status, 1);
}

TEST(Undo, PutsBackTheWholeStateAndRedoTheStateAfter) {
    // reads: 0 before "n", 1 before "take lamp"... The state after /undo is
    // the one before the command, image included; after /redo the one after.
    const Played p = playLines({"n", "e", "take lamp", "/undo", "/redo", "/undo 2", "look"}, withMeta());
    ASSERT_EQ(p.states.size(), 8u);
    EXPECT_TRUE(p.states[4] == p.states[2]) << "/undo: the state before take lamp";
    EXPECT_TRUE(p.states[5] == p.states[3]) << "/redo: the state after it";
    EXPECT_TRUE(p.states[6] == p.states[1]) << "/undo 2";
    EXPECT_TRUE(p.after(3).starts_with("[Took back one command.]\n")) << p.after(3);
    EXPECT_TRUE(p.after(5).starts_with("[Took back 2 commands.]\n")) << p.after(5);
    EXPECT_EQ(p.states[6].variables.turns, p.states[1].variables.turns) << "no meta-command counts as a turn";
}

TEST(Undo, KeepsTheLastHundredCommands) {
    std::vector<std::string> lines(120, "wait");
    lines.push_back("/undo 120");
    lines.push_back("/undo");
    const Played p = playLines(lines, withMeta());
    ASSERT_EQ(p.states.size(), 123u);
    EXPECT_TRUE(p.states[121] == p.states[20]) << "back 100 commands, no further";
    EXPECT_NE(p.out.find("[Took back 100 commands.]"), std::string::npos);
    EXPECT_NE(p.out.find("[There is nothing to undo.]"), std::string::npos);
}

TEST(Undo, TakesBackADeathAtTheEndOfAGame) {
    play::SessionOptions options = withMeta();
    options.keepsSession = true;  // the prompt after the game's end
    // Read 1 is the game's question after "quit", and "y" ends the game. Read 2 is the session's
    // own prompt, there only because keepsSession is set. The /undo typed at it brings the
    // question back at read 3. /quit ends the session without another read, so five lines give
    // five reads.
    const Played p = playLines({"quit", "y", "/undo", "look", "/quit"}, options);
    EXPECT_NE(p.out.find("BYE\n[The game has ended."), std::string::npos) << p.out;
    ASSERT_EQ(p.states.size(), 5u);
    EXPECT_TRUE(p.states[3] == p.states[1]) << "back at the quit question";
}

TEST(MetaCommands, NeverReachTheGameAndSayWhatTheyDid) {
    const struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {"/frobnicate",
         "[Unknown command '/frobnicate': /help lists the player's commands; //frobnicate sends "
         "/frobnicate to the game.]\n?"},
        {"/help", "[The player's commands:\n /undo [N]"},
        {"/redo", "[There is nothing to redo.]\n?"},
        {"/undo x", "[/undo takes a number of commands, as in /undo 3.]\n?"},
        {"/trace on", "[The trace is on.]\n?"},
        {"/clock 12", "[The clock stands at 12.]\n?"},
        {"/transcript", "[/transcript takes a file name, or off.]\n?"},
        {"/save a/b", "[A slot name cannot hold '/'.]\n?"},
        {"/clock", "[/clock takes a number of seconds, as in /clock 1000.]\n?"},
        {"/clock abc", "[/clock takes a number of seconds, as in /clock 1000.]\n?"},
        {"/trace", "[/trace takes on or off, as in /trace on.]\n?"},
        {"/trace maybe", "[/trace takes on or off, as in /trace on.]\n?"},
    };
    // One command is played per session, so the first state is the one before it and the last the
    // one after it; equal turn counts show the game did not take the line as a turn. Most expected
    // replies end in a newline and "?", which also checks that the prompt comes back after the
    // notice.
    for (const auto& c : cases) {
        const Played p = playLines({c.line}, withMeta());
        EXPECT_NE(p.out.find(c.reply), std::string::npos) << c.line << ":\n" << p.out;
        EXPECT_EQ(p.states.back().variables.turns, p.states.front().variables.turns) << c.line;
    }
}

TEST(MetaCommands, EveryNoticeStandsOnItsOwnLine) {
    // After a game that ended at its own prompt, a death's question or a
    // notice put back: no notice is glued to the text before it.
    play::SessionOptions options = withMeta();
    options.keepsSession = true;
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"quit", "y", "/undo", "/redo", "/quit"},
          std::vector<std::string>{"quit", "y", "look", "/restart", "quit", "y", "/quit"}}) {
        const Played p = playLines(lines, options);
        // The check needs the echoed lines. In `out` a notice follows the prompt's "?" directly,
        // whereas on the screen the player's own newline stands between them, as in "?/undo" and
        // then the notice on the next line.
        const std::string& screen = p.screen;  // the lines typed where they were typed
        for (std::size_t at = screen.find('['); at != std::string::npos; at = screen.find('[', at + 1)) {
            EXPECT_TRUE(at == 0 || screen[at - 1] == '\n') << lines[2] << ":\n"
                                                           << screen.substr(at > 40 ? at - 40 : 0, 80);
        }
    }
}

TEST(MetaCommands, HelpFitsEightyColumns) {
    const Played p = playLines({"/help"}, withMeta());
    const std::size_t start = p.out.find("[The player's commands:");
    ASSERT_NE(start, std::string::npos);
    const std::string help = p.out.substr(start, p.out.find(']', start) + 1 - start);
    for (std::size_t at = 0, end = 0; at < help.size(); at = end + 1) {
        // A last line with no newline makes find return npos, and min turns that into the text's
        // size, so `at` becomes size + 1 and the loop ends. Left as npos, adding 1 would wrap to 0
        // and start over. The newline is not counted in end - at, so a line of exactly 80 passes.
        end = std::min(help.find('\n', at), help.size());
        EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
    }
}

// Both sessions must end up handing the game the text "/look": one by dropping the first of two
// slashes, the other because with meta off a slash means nothing special. Feeding "/look" straight
// to the interpreter gives the output both are held to.
TEST(MetaCommands, TwoSlashesSendOneToTheGameAndWithoutMetaAllGoes) {
    const Played escaped = playLines({"//look"}, withMeta());
    const Played off = playLines({"/look"});
    const std::string alone = harness::play(demo(), "/look\n").output;
    EXPECT_EQ(escaped.out, alone);
    EXPECT_EQ(off.out, alone);
}

TEST(MetaCommands, AFixedClockIsTheClockTheGameSees) {
    // The unknown-word replies are drawn from the clock.
    for (const std::time_t now : {harness::clockFor(3, 1), harness::clockFor(3, 3)}) {
        play::SessionOptions fixed;
        fixed.clock = now;
        const Played a = playLines({"xyzzy", "xyzzy"}, fixed);
        EXPECT_EQ(a.out, harness::play(demo(), "xyzzy\nxyzzy\n", {}, now).output);

        // The second session starts at another second, 99, and is moved to `now` by /clock before
        // the first "xyzzy". Its replies can match the first session's only if the new clock is
        // the one the game reads from then on.
        play::SessionOptions set = withMeta();
        set.clock = 99;
        const std::string clockLine = "/clock " + std::to_string(now);
        std::string b = playLines({clockLine, "xyzzy", "xyzzy"}, set).out;
        const std::string reply = "[The clock stands at " + std::to_string(now) + ".]\n?";
        ASSERT_NE(b.find(reply), std::string::npos);
        // The command's notice and the prompt after it are the only output the first session does
        // not have. Cutting them out, "?" included, leaves the opening prompt followed directly by
        // the first reply, so the rest can be compared whole.
        b.erase(b.find(reply), reply.size());
        EXPECT_EQ(b, a.out);
    }
}

TEST(Transcript, HoldsEverythingShownAndTypedFromTheStart) {
    const harness::Folder folder;
    play::SessionOptions options = withMeta();
    options.database = demo();
    const Played p =
        playLines({"n", "/transcript t.txt", "take lamp", "i", "/transcript off", "look"}, options, folder);
    const std::string written = folder.read("t.txt");
    // The 16 is the length of "/transcript off" with its newline. The expected file therefore ends
    // with the line that closes it, and holds neither the notice that answers it nor the "look"
    // that follows. It begins at the very first output, although the transcript was asked for only
    // after "n".
    const std::string screenUpToOff = p.screen.substr(0, p.screen.find("/transcript off\n") + 16);
    EXPECT_EQ(written, screenUpToOff);
    EXPECT_NE(written.find("take lamp\n"), std::string::npos);
}

TEST(Record, HoldsEveryLineAsTypedUnderAHeaderNamingTheGame) {
    const harness::Folder folder;
    play::SessionOptions options = withMeta();
    options.database = demo();
    options.clock = 5;
    // "read note" is typed before /record and must still be in the file, because a replay has to
    // start from the beginning of the game. The player's commands are kept as typed, with both
    // slashes of "//e", so that a replay interprets them again just as the session did.
    playLines({"read note", "/record r.txt", "n", "/undo", "//e", "take lamp"}, options, folder);
    EXPECT_EQ(folder.read("r.txt"), "# gloam play record: game " + play::gameId(database::identityOf(demo())) +
                                        ", clock 5\nread note\n/record r.txt\nn\n/undo\n//e\ntake lamp\n");

    std::string problem;
    const std::optional<play::Record> record = play::readRecord(folder.read("r.txt"), problem);
    ASSERT_TRUE(record) << problem;
    EXPECT_EQ(record->identity, database::identityOf(demo()));
    EXPECT_EQ(record->clock, 5);
    ASSERT_EQ(record->lines.size(), 6u);
    EXPECT_EQ(record->lines[4].text, "//e");
}

TEST(Record, ReadsPlainLinesAndRefusesAHeaderThatIsNoRecords) {
    std::string problem;
    // Text without a header is still a record: it names no game, and its "#" line is kept as a
    // line to type, not dropped as a comment. That makes three lines here.
    const std::optional<play::Record> plain = play::readRecord("n\n# a comment\ne\n", problem);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->identity);
    ASSERT_EQ(plain->lines.size(), 3u);
    EXPECT_EQ(plain->lines[1].text, "# a comment");
    const struct {
        std::string text;
        std::string problem;
    } bad[] = {
        {"# gloam play record: game 12, clock 5\nn\n",
         "its first line is no record's: # gloam play record: game 12, clock 5"},
        {"# gloam play record: game 0123456789abcdef, clock soon\n",
         "its first line is no record's: # gloam play record: game 0123456789abcdef, clock soon"},
        {"# gloam play record: game 0123456789abcdef, clock per line\n5 n\ne\n", "line 3 has no second before it"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(play::readRecord(c.text, problem)) << c.text;
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(Record, EachLineRunsAtTheSecondItWasRecordedAt) {
    // The unknown-word replies are drawn from the clock: each replayed line
    // draws what the game drew at its second.
    const std::time_t one = harness::clockFor(3, 1), three = harness::clockFor(3, 3);
    // Cuts out one reply: from just past the opening prompt through the next "?". The closing "?"
    // is kept so that replies joined together look the way they do in the output of a session.
    const auto replyAt = [](std::time_t second) {
        const std::string out = harness::play(demo(), "xyzzy\n", {}, second).output;
        const std::size_t start = out.find("\n?") + 2;
        return out.substr(start, out.find('?', start) + 1 - start);
    };
    // If both seconds drew the same reply, the final check could not tell whether a line ran at
    // its own second.
    ASSERT_NE(replyAt(one), replyAt(three));
    std::string problem;
    const std::optional<play::Record> record =
        play::readRecord(play::recordHeader(database::identityOf(demo()), std::nullopt) + std::to_string(one) +
                             " xyzzy\n" + std::to_string(three) + " xyzzy\n" + std::to_string(one) + " xyzzy\n",
                         problem);
    ASSERT_TRUE(record) << problem;
    // The session is run directly and not through playLines, which would fix the clock at 0. Here
    // the clock option stays unset and the seconds come from the recorded lines.
    play::SessionOptions options = withMeta();
    options.database = demo();
    options.replay = record->lines;
    std::string out;
    play::Io io;
    // The replayed lines come from the options, so the first real read is already the end of input
    // and closes the session.
    io.readLine = [](const std::string&) { return std::nullopt; };
    io.writeOut = [&](std::string_view bytes) { out.append(bytes); };
    io.writeErr = [](std::string_view) {};
    const harness::Folder folder;
    const fs::path before = fs::current_path();
    fs::current_path(folder.path);
    play::runSession(options, io);
    fs::current_path(before);
    // Typed lines are not part of the output, so the three replies stand back to back. The third
    // line goes back to the first second, which shows that each line's own second is used even
    // when it is earlier than the one before.
    EXPECT_NE(out.find(replyAt(one) + replyAt(three) + replyAt(one)), std::string::npos) << out;
}

}  // namespace

namespace {

// A player at a terminal, whose games are kept in the folder's "state".
play::SessionOptions atTerminal(const harness::Folder& folder) {
    // Calling this twice with the same folder stands for the same player coming back: the second
    // session finds what the first left in "state". Unless a test sets `resume`, a kept game makes
    // the session ask before play starts, and the first typed line answers that question.
    play::SessionOptions options = withMeta();
    options.keepsSession = true;
    options.database = demo();
    options.store = play::Store{folder.path / "state"};
    return options;
}

TEST(Autosave, LeavingMidGameKeepsItAndTheNextSessionResumes) {
    const harness::Folder folder;
    const Played first = playLines({"n", "e"}, atTerminal(folder), folder);  // then the end of input
    ASSERT_TRUE(fs::exists(folder.path / "state/autosave"));
    const savegame::PlayState left = first.states.back();

    play::SessionOptions again = atTerminal(folder);
    // Read 0 is the question about resuming, so the resumed game is first seen at read 1. It is
    // compared with the last read of the first session, where the input ended after "n" and "e".
    const Played asked = playLines({"y", "/quit"}, again, folder);
    EXPECT_NE(asked.out.find("Resume your last game? (y/n) "), std::string::npos);
    EXPECT_NE(asked.out.find("[Resumed at turn 2.]\n"), std::string::npos) << asked.out;
    ASSERT_GE(asked.states.size(), 2u);
    EXPECT_TRUE(asked.states[1] == left) << "the game as it was left";

    again.resume = play::Resume::FRESH;
    // The bytes are copied before the fresh session starts, because that session moves the kept
    // game to the slot 'previous' and then writes an autosave of its own.
    const std::string kept = folder.read("state/autosave");
    const Played fresh = playLines({"/quit"}, again, folder);
    EXPECT_EQ(fresh.out.find("Resume"), std::string::npos);
    // The game's own counter already stands at 1 at the first prompt, though the notices call that
    // point turn 0.
    EXPECT_EQ(fresh.states.back().variables.turns, 1);
    EXPECT_EQ(folder.read("state/slots/previous"), kept) << "a fresh start keeps the old game too";
    EXPECT_EQ(fresh.out.find("[Your last game is kept as the slot 'previous'"), harness::loadingLine.size())
        << "said before the game's first words:\n"
        << fresh.out;
}

TEST(Autosave, AGameThatEndedIsNotOffered) {
    const harness::Folder folder;
    playLines({"n"}, atTerminal(folder), folder);
    ASSERT_TRUE(fs::exists(folder.path / "state/autosave"));
    play::SessionOptions again = atTerminal(folder);
    // FRESH keeps the question from being asked; otherwise "quit" would be taken as an answer to
    // it and not reach the game. The autosave that must be gone at the end is this session's own,
    // removed because its game was over.
    again.resume = play::Resume::FRESH;
    playLines({"quit", "y", "/quit"}, again, folder);
    EXPECT_FALSE(fs::exists(folder.path / "state/autosave"));
}

TEST(Autosave, OneThatCannotBeReadIsToldAndNeverWrittenOver) {
    // Not a state, cut short: each is said once and left byte for byte,
    // however the session ends.
    const harness::Folder other;
    playLines({"n"}, atTerminal(other), other);
    const std::string whole = other.read("state/autosave");
    // One case is plain garbage, the other the first half of a real autosave, so the damage shows
    // only after a genuine beginning. Each meets three endings: the input running out, /quit in
    // mid-game, and /quit after the game is over. The first two would normally leave a new
    // autosave and the last would remove it, so all three could destroy the file.
    for (const std::string& bytes : {std::string("GLOAMSTATE garbage"), whole.substr(0, whole.size() / 2)}) {
        for (const std::vector<std::string>& lines :
             {std::vector<std::string>{"n", "e"}, std::vector<std::string>{"n", "/quit"},
              std::vector<std::string>{"quit", "y", "/quit"}}) {
            const harness::Folder folder;
            fs::create_directories(folder.path / "state");
            folder.write("state/autosave", bytes);
            const Played p = playLines(lines, atTerminal(folder), folder);
            EXPECT_NE(p.err.find("autosave"), std::string::npos) << p.err;
            EXPECT_NE(p.err.find("left as it is"), std::string::npos) << p.err;
            // One newline in the error text means one message: the complaint is not repeated after
            // each line, when an autosave would otherwise be written.
            EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
            EXPECT_EQ(folder.read("state/autosave"), bytes) << lines.back();
            EXPECT_EQ(p.out.find("Resume"), std::string::npos);
        }
    }
}

TEST(Autosave, IsWrittenAfterEveryLineTheSessionTakes) {
    // A session killed at a read leaves the state of that read: the
    // autosave at each read is the state the read sees.
    const harness::Folder folder;
    const Played p =
        playLines({"n", "e", "/undo", "take lamp", "/save s", "/restart", "/undo"}, atTerminal(folder), folder);
    ASSERT_EQ(p.autosaves.size(), 8u);
    EXPECT_EQ(p.autosaves[0], "") << "nothing kept before the first line";
    // The sample is taken inside the read, before the next line is handed over, so the autosave
    // must be complete by then. The script mixes moves with /undo, /save and /restart because
    // those must refresh it too. Read 0 is left out, as no line has been taken yet.
    for (std::size_t read = 1; read < p.autosaves.size(); ++read) {
        std::string problem;
        const auto kept = savegame::decodeState(p.autosaves[read], database::identityOf(demo()), problem);
        ASSERT_TRUE(kept) << read << ": " << problem;
        EXPECT_TRUE(*kept == p.states[read]) << "at read " << read;
    }
}

TEST(Autosave, AnotherSessionsKeptGameIsNeverTouched) {
    // A session that does not hold the store's lock neither offers, writes
    // nor removes the kept game, however it ends.
    const harness::Folder folder;
    playLines({"n", "e"}, atTerminal(folder), folder);
    const std::string kept = folder.read("state/autosave");
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"w"}, std::vector<std::string>{"w", "/quit"},
                                                  std::vector<std::string>{"quit", "y", "/quit"}}) {
        play::SessionOptions second = atTerminal(folder);
        // The typed lines go straight to the game here, since no question is asked. The three
        // endings are the ones that would otherwise rewrite or delete the autosave.
        second.ownsKeptGame = false;
        const Played p = playLines(lines, second, folder);
        EXPECT_EQ(p.out.find("Resume"), std::string::npos);
        EXPECT_EQ(folder.read("state/autosave"), kept) << lines.back();
    }
}

TEST(Resume, TheAnswersAndWhatEachDoesToTheKeptGame) {
    enum class Then { RESUMED, DECLINED, LEFT };
    const struct {
        std::vector<std::string> answers;
        Then then;
        // Counts how often the question is shown. Anything but a yes or a no repeats it: "",
        // "maybe" and "yess" are each turned away before "y", which makes 4. When the input ends
        // at the question, the last showing goes unanswered, so "huh" gives 2.
        int asked;
    } cases[] = {
        {{"y"}, Then::RESUMED, 1},
        {{"Y"}, Then::RESUMED, 1},
        {{"yes"}, Then::RESUMED, 1},
        {{"YES"}, Then::RESUMED, 1},
        {{" Yes "}, Then::RESUMED, 1},
        {{"n"}, Then::DECLINED, 1},
        {{"No"}, Then::DECLINED, 1},
        {{"NO"}, Then::DECLINED, 1},
        {{"", "maybe", "yess", "y"}, Then::RESUMED, 4},
        {{"look", "n"}, Then::DECLINED, 2},
        {{}, Then::LEFT, 1},       // the end of input at the question
        {{"huh"}, Then::LEFT, 2},  // then the end of input
    };
    for (const auto& c : cases) {
        const harness::Folder folder;
        const Played first = playLines({"n", "e"}, atTerminal(folder), folder);
        const std::string kept = folder.read("state/autosave");
        std::vector<std::string> lines = c.answers;
        // A game that was resumed or declined is closed with /quit. In the LEFT cases nothing is
        // added, so the input runs out while the question is still open.
        if (c.then != Then::LEFT) lines.push_back("/quit");
        const Played p = playLines(lines, atTerminal(folder), folder);
        std::size_t asked = 0;
        for (std::size_t at = 0; (at = p.out.find("Resume your last game? (y/n) ", at)) != std::string::npos; ++at)
            ++asked;
        const std::string name = c.answers.empty() ? "(end)" : c.answers.front();
        EXPECT_EQ(asked, static_cast<std::size_t>(c.asked)) << name << ":\n" << p.out;
        EXPECT_EQ(p.status, 0);
        switch (c.then) {
            case Then::RESUMED:
                EXPECT_NE(p.out.find("[Resumed at turn"), std::string::npos) << name;
                EXPECT_EQ(p.out.find("WELCOME"), std::string::npos) << name << ": no fresh game's words\n" << p.out;
                // The last read is the one at which /quit is typed, straight after the answer, so
                // no move separates the two states.
                EXPECT_TRUE(p.states.back() == first.states.back()) << name << ": the game as it was left";
                EXPECT_FALSE(fs::exists(folder.path / "state/slots/previous")) << name;
                break;
            case Then::DECLINED:
                EXPECT_EQ(p.out.find("[Resumed"), std::string::npos) << name;
                EXPECT_NE(p.out.find("[Your last game is kept as the slot 'previous'"), std::string::npos) << p.out;
                // The order on the screen must be the loading line, the question, the notice about
                // the slot, and only then the opening words of a new game. Starting the game
                // before asking would show those words to a player who then resumes.
                EXPECT_EQ(p.out.find("Resume your last game? (y/n) "), harness::loadingLine.size())
                    << name << ": asked before the game's first words";
                EXPECT_LT(p.out.find("[Your last game is kept"), p.out.find("WELCOME")) << name;
                EXPECT_EQ(folder.read("state/slots/previous"), kept) << name << ": the old game, moved whole";
                EXPECT_EQ(p.states.back().variables.turns, 1) << name << ": a fresh game";
                break;
            case Then::LEFT:
                EXPECT_EQ(p.out.find("[Resumed"), std::string::npos) << name;
                EXPECT_EQ(folder.read("state/autosave"), kept) << name << ": the kept game untouched";
                EXPECT_FALSE(fs::exists(folder.path / "state/slots/previous")) << name;
                EXPECT_TRUE(p.out.ends_with("Resume your last game? (y/n) "))
                    << name << ": nothing after the question\n"
                    << p.out;
                break;
        }
    }
}

TEST(Transcript, NeverReplacesTheGamesOwnFiles) {
    const harness::Folder folder;
    folder.write("glo1", demo());
    folder.write("GSAVE", "a saved game");
    folder.write("game.gloam", "the source");
    // The alias and the hard link reach protected files under other names, so comparing the typed
    // name alone would not be enough to refuse them.
    fs::create_symlink("glo1", folder.path / "alias");
    fs::create_hard_link(folder.path / "GSAVE", folder.path / "hard");
    play::SessionOptions options = atTerminal(folder);
    options.gameFiles = {(folder.path / "game.gloam").string()};
    // A first session fills the store, so that the autosave, the history and slot 's' exist before
    // anyone tries to write over them.
    playLines({"n", "/save s"}, options, folder);
    // Without this the second session would ask about resuming and take the first /transcript line
    // as an answer.
    options.resume = play::Resume::YES;
    const std::vector<std::string> names = {"glo1",          "alias",         "GSAVE",
                                            "hard",          "game.gloam",    "state/autosave",
                                            "state/history", "state/slots/s", "state/slots/new"};
    std::vector<std::string> lines;
    for (const std::string& name : names) {
        lines.push_back("/transcript " + name);
        lines.push_back("/record " + name);
    }
    lines.push_back("/transcript mine.txt");
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(folder.read(name));
    // Only the player's commands are typed, so the state of play stays put and the autosave must
    // hold the same bytes afterwards, even if it is written again after each line.
    const Played p = playLines(lines, options, folder);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(folder.read(names[i]), before[i]) << names[i];
        EXPECT_NE(p.out.find("[Could not write '" + names[i] + "': it is one of the game's own files.]"),
                  std::string::npos)
            << names[i];
    }
    // This slot did not exist beforehand, so comparing contents could miss an empty file being
    // created. Names inside the store are refused whether or not a file is there yet.
    EXPECT_FALSE(fs::exists(folder.path / "state/slots/new"));
    EXPECT_NE(p.out.find("[Writing the transcript to 'mine.txt'.]"), std::string::npos) << "any other file is written";
}

TEST(Slots, SaveAndRestoreGoBackToTheSameState) {
    const harness::Folder folder;
    const Played p = playLines({"n", "/save here", "e", "take lamp", "/restore here", "/saves", "/restore nowhere"},
                               atTerminal(folder), folder);
    ASSERT_EQ(p.states.size(), 8u);
    EXPECT_TRUE(p.states[5] == p.states[1]) << "restored to the state saved";
    EXPECT_NE(p.out.find("[Saved as 'here'.]"), std::string::npos);
    EXPECT_NE(p.out.find("[Saved games:\n here: turn 1, score 0, "), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("[No slot named 'nowhere'.]"), std::string::npos);
    EXPECT_NE(p.out.find("[Restored 'here': turn 1.]"), std::string::npos) << p.out;
}

TEST(KeptReplies, ResumeUndoRedoAndRestoreShowTheReplyOfTheStateTheyReturnTo) {
    // Each notice is followed by the reply that was on the screen at the
    // state it returns to, then the game's prompt once.
    const harness::Folder folder;
    const Played p = playLines({"n", "/save here", "e", "take lamp", "/undo", "/undo", "/redo", "/restore here"},
                               atTerminal(folder), folder);
    ASSERT_EQ(p.outAt.size(), 9u);
    // Gives the reply to a line without the prompt that ends it, so that a test can put a notice
    // in front and add the prompt once. It needs a read after that line, as `after` does. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    const auto reply = [&](std::size_t line) {
        const std::string shown = p.after(line);
        EXPECT_TRUE(shown.ends_with("?")) << shown;
        return shown.substr(0, shown.size() - 1);
    };
    const std::string cleft = reply(0), wrongWay = reply(2);
    ASSERT_NE(cleft.find("narrow cleft"), std::string::npos) << cleft;
    ASSERT_NE(wrongWay, cleft);
    // From the state after "take lamp", the first /undo returns to the one after "e" and the
    // second to the one after "n"; /redo then goes forward to "e" again. /save is not a step of
    // its own, or the second /undo would stop short.
    EXPECT_EQ(p.after(4), "[Took back one command.]\n" + wrongWay + "?");
    EXPECT_EQ(p.after(5), "[Took back one command.]\n" + cleft + "?");
    EXPECT_EQ(p.after(6), "[Put back one command.]\n" + wrongWay + "?");
    EXPECT_EQ(p.after(7), "[Restored 'here': turn 1.]\n" + cleft + "?");

    // Left there, the next session shows that reply again, and nothing of a
    // fresh game.
    play::SessionOptions again = atTerminal(folder);
    again.resume = play::Resume::YES;
    const Played resumed = playLines({"/transcript t.txt", "/quit"}, again, folder);
    // The whole start of the output is spelled out, so a fresh game's opening shown before the
    // resumed reply would break the match.
    const std::string shown = harness::loadingLine + "[Resumed at turn 1.]\n" + cleft + "?";
    EXPECT_EQ(resumed.out.substr(0, shown.size()), shown);
    EXPECT_TRUE(folder.read("t.txt").starts_with(shown + "/transcript t.txt\n[Writing"))
        << "the transcript holds what was shown, no more:\n"
        << folder.read("t.txt");
}

TEST(KeptReplies, TheTurnIsTheOneTheGamesOwnReportGives) {
    // Resumed right after the score report, or at the question of a quit:
    // the notice, /saves and /restore count the turns as the report does.
    const struct {
        std::vector<std::string> lines;
        int turn;
        std::string question;
    } cases[] = {
        {{"n", "wait", "score"}, 3, "?"},
        {{"score"}, 1, "?"},
        {{"n", "score", "quit"}, 3, "Are you sure you want to quit now?"},
        {{}, 0, "?"},
    };
    for (const auto& c : cases) {
        const harness::Folder folder;
        std::vector<std::string> lines = c.lines;
        lines.push_back("/save s");
        const Played first = playLines(lines, atTerminal(folder), folder);
        // The report is compared only when "score" was the last move. In the third case "quit"
        // adds a turn after it, so the report's number would be one behind the expected 3. The
        // empty case is tested first because back() on an empty vector is undefined.
        if (!c.lines.empty() && c.lines.back() == "score") {
            EXPECT_NE(first.out.find("You have taken " + std::to_string(c.turn) + " turns"), std::string::npos)
                << first.out;
        }
        const std::string turn = std::to_string(c.turn);
        play::SessionOptions again = atTerminal(folder);
        again.resume = play::Resume::YES;
        // The slot and the autosave hold the same moment, so the resume notice, the list and the
        // restore must all name one turn. The reply to /saves must end with the question that was
        // open, which for the third case is the game's question about quitting and not the usual
        // prompt.
        const Played resumed = playLines({"/saves", "/restore s"}, again, folder);
        EXPECT_NE(resumed.out.find("[Resumed at turn " + turn + ".]\n"), std::string::npos) << resumed.out;
        EXPECT_NE(resumed.out.find(" s: turn " + turn + ","), std::string::npos) << resumed.out;
        EXPECT_NE(resumed.out.find("[Restored 's': turn " + turn + ".]\n"), std::string::npos) << resumed.out;
        EXPECT_TRUE(resumed.after(0).ends_with(c.question)) << resumed.after(0);
    }
}

TEST(Record, ASessionUsingEveryCommandReplaysToTheSameStateAndTranscript) {
    const std::vector<std::string> lines = {"/transcript t.txt",
                                            "/record r.txt",
                                            "n",
                                            "/save s",
                                            "e",
                                            "/undo",
                                            "/redo",
                                            "/restore s",
                                            "/restore nosuch",
                                            "//look",
                                            "/clock 7",
                                            "xyzzy",
                                            "/trace on",
                                            "look",
                                            "/trace off",
                                            "/saves",
                                            "/help",
                                            "take lamp",
                                            "/undo 2",
                                            "/frobnicate",
                                            "/restart",
                                            "/undo",
                                            "/clock",
                                            "quit",
                                            "y",
                                            "/undo",
                                            "wait",
                                            "/quit"};
    // Two folders keep the replay from finding the first session's slots or autosave. It has to
    // make slot 's' itself from the recorded /save before /restore can use it.
    const harness::Folder first, again;
    const Played played = playLines(lines, atTerminal(first), first);

    std::string problem;
    const std::optional<play::Record> record = play::readRecord(first.read("r.txt"), problem);
    ASSERT_TRUE(record) << problem;
    play::SessionOptions replaying = atTerminal(again);
    replaying.replay = record->lines;
    replaying.clock = record->clock;
    // No lines are typed: everything comes from the record, and the only real read, if one is
    // reached, is the end of input. The replayed /transcript and /record write into the second
    // folder, which gives files to compare with the first session's.
    const Played replayed = playLines({}, replaying, again);
    EXPECT_EQ(replayed.out, played.out);
    EXPECT_EQ(again.read("t.txt"), first.read("t.txt"));
    EXPECT_NE(first.read("t.txt").find("[No slot named 'nosuch'.]"), std::string::npos);
    EXPECT_EQ(again.read("r.txt"), first.read("r.txt")) << "its own record made again";
    EXPECT_EQ(again.read("state/autosave"), first.read("state/autosave")) << "the same state, and reply";
    // Two empty results would also compare equal above, so this makes sure there was an autosave
    // to compare.
    EXPECT_FALSE(first.read("state/autosave").empty());
}

}  // namespace
