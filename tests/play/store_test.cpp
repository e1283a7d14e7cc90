// The files the player keeps per game: where they live, which slot names are
// taken, states saved and read back whole, and files that are not states of
// this game refused with one line and left exactly as they were.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "play/play.h"
#include "savegame/savegame.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The demo after the typed lines, waiting for the next one.
savegame::PlayState demoAfter(const std::string& input) {
    // The input is the whole typed session, so each command in it ends in a newline. An empty
    // string leaves the demo at its first prompt, with no turn taken.
    console::InMemory world;
    world.input = input;
    harness::startWaiting(world, harness::demoDatabase());
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one. It fails when the typed lines ended the game instead
    // of leaving it at a prompt.
    EXPECT_TRUE(console::awaitingLine());
    // The capture takes no argument: it reads the run that was just left waiting. The tests hold
    // several captures side by side, so a state returned earlier has to stay as it was when the
    // next call starts the demo again.
    return savegame::capture();
}

// Sets an environment variable (or unsets it, for nothing) until the end of
// the scope.
class Environment {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the string
    // literals passed here do. The old value is copied into a string before the variable changes,
    // because the pointer from getenv may not survive a setenv.
    Environment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    // If the variable did not exist at construction, old_ is empty and this unsets it again,
    // rather than leaving it set to an empty string.
    ~Environment() { set(old_); }
    // A copy would restore the variable a second time, at the end of another scope, so copying is
    // ruled out.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // An empty string and no value are different requests: the first sets the variable to nothing,
    // the second takes it out of the environment. The folder test needs both.
    void set(const std::optional<std::string>& value) {
        if (value) {
            // The final 1 makes setenv overwrite a value that is already there; with 0 the old one
            // would stay.
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

// The small values pin the padding: 0xA must become fifteen zeros and an a. The id names a folder,
// so a change of width or case would make play look elsewhere for games already kept.
TEST(Store, TheGameIdIsSixteenLowerCaseHexDigits) {
    const struct {
        std::uint64_t identity;
        std::string id;
    } cases[] = {
        {0, "0000000000000000"},
        {0x0123456789ABCDEFull, "0123456789abcdef"},
        {0xFFFFFFFFFFFFFFFFull, "ffffffffffffffff"},
        {0xA, "000000000000000a"},
    };
    for (const auto& c : cases) EXPECT_EQ(play::gameId(c.identity), c.id);
}

// An absolute XDG_STATE_HOME wins, and a slash at its end is not doubled. Unset, empty or
// relative, it gives way to .local/state under HOME, which must be absolute as well. When neither
// serves, there is no store at all.
TEST(Store, TheFolderComesFromTheEnvironment) {
    const std::string id = "/gloam/00000000000000ff";
    const struct {
        std::optional<std::string> state, home;
        std::optional<std::string> folder;
    } cases[] = {
        {"/var/state", "/home/ann", "/var/state" + id},
        {"/var/state/", "/home/ann", "/var/state" + id},
        {"/var/state", std::nullopt, "/var/state" + id},
        {std::nullopt, "/home/ann", "/home/ann/.local/state" + id},
        {"", "/home/ann", "/home/ann/.local/state" + id},
        {"relative/state", "/home/ann", "/home/ann/.local/state" + id},
        {std::nullopt, std::nullopt, std::nullopt},
        {"relative/state", "relative/home", std::nullopt},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Both variables live for one pass of the loop, so each case starts from the process's own
        // environment and nothing carries over to the next case or test.
        const Environment state("XDG_STATE_HOME", c.state);
        const Environment home("HOME", c.home);
        const std::optional<play::Store> store = play::storeFor(0xFF);
        const std::string label = c.state.value_or("(unset)") + ", " + c.home.value_or("(unset)");
        // Fatal, because the comparison below dereferences both optionals and relies on their
        // being filled or empty together.
        ASSERT_EQ(store.has_value(), c.folder.has_value()) << label;
        if (store) {
            EXPECT_EQ(store->folder.string(), *c.folder) << label;
        }
    }
}

// The limit counts bytes, not characters: the name with the two-byte u-umlaut takes five of the
// 64. Bytes above 0x7F pass, while 0x7F itself is a control character. A dot is refused only in
// first place, so "a.." is a good name.
TEST(Store, SlotNames) {
    const struct {
        std::string name;
        // No value means that the name is accepted; otherwise this is the exact line the player is
        // shown.
        std::optional<std::string> problem;
    } cases[] = {
        {"a", std::nullopt},
        {"before the span", std::nullopt},
        {"chapter-2.done_", std::nullopt},
        {"a..", std::nullopt},
        {"gr\xC3\xBCn", std::nullopt},
        {std::string(64, 'x'), std::nullopt},
        {"", "a slot needs a name"},
        {std::string(65, 'x'), "a slot name has at most 64 bytes (this one has 65)"},
        {"a/b", "a slot name cannot hold '/'"},
        {"/", "a slot name cannot hold '/'"},
        {"a\0b"s, "a slot name cannot hold a control character"},
        {"tab\there", "a slot name cannot hold a control character"},
        {"line\n", "a slot name cannot hold a control character"},
        {"\x7F", "a slot name cannot hold a control character"},
        {".", "a slot name cannot begin with '.'"},
        {"..", "a slot name cannot begin with '.'"},
        {".hidden", "a slot name cannot begin with '.'"},
    };
    for (const auto& c : cases) EXPECT_EQ(play::slotNameProblem(c.name), c.problem) << c.name;
}

TEST(Store, ASavedSlotLoadsAsTheStateItWasSavedFrom) {
    const harness::Folder folder;
    // Neither folder exists yet, so the first save has to create the whole path, including the
    // slots folder below it.
    const play::Store store{folder.path / "deep" / "store"};
    const savegame::PlayState start = demoAfter("");
    const savegame::PlayState later = demoAfter("n\n");
    // If the two states were equal, the check further down that a second save replaces the first
    // would pass without proving anything.
    ASSERT_FALSE(start == later);
    const std::uint64_t identity = start.loaded.identity;

    ASSERT_TRUE(play::saveSlot(store, "one", {start, "\nYou are on the flank\n"}).ok());
    // The file holds the encoded state and nothing else, with the reply inside the encoding. Tests
    // below rely on this when they write encoded bytes straight into a slot's file.
    EXPECT_EQ(folder.read("deep/store/slots/one"), savegame::encodeState(start, "\nYou are on the flank\n"));
    std::string problem;
    std::optional<savegame::KeptState> loaded = play::loadSlot(store, "one", identity, problem);
    ASSERT_TRUE(loaded) << problem;
    EXPECT_TRUE(loaded->state == start);
    EXPECT_EQ(loaded->reply, "\nYou are on the flank\n");

    // A second save of the name replaces the first.
    ASSERT_TRUE(play::saveSlot(store, "one", {later, ""}).ok());
    loaded = play::loadSlot(store, "one", identity, problem);
    ASSERT_TRUE(loaded) << problem;
    EXPECT_TRUE(loaded->state == later);
    EXPECT_EQ(loaded->reply, "");

    EXPECT_FALSE(play::loadSlot(store, "two", identity, problem));
    EXPECT_EQ(problem, "no slot named 'two'");
    // Taken as a path, this name would lead out of the slots folder to the autosave beside it. The
    // expected message is the one about the name, not the one about a missing slot, so loading
    // checks names as saving does.
    EXPECT_FALSE(play::loadSlot(store, "../autosave", identity, problem));
    EXPECT_EQ(problem, "a slot name cannot hold '/'");
    EXPECT_EQ(play::saveSlot(store, "", {start, ""}).reason(), "a slot needs a name");
}

TEST(Store, TheListGivesEachSlotsTurnsScoreAndPlace) {
    const harness::Folder folder;
    const play::Store store{folder.path};
    const savegame::PlayState start = demoAfter("");
    // Two turns more, and lighting the lantern gives the first points.
    const savegame::PlayState lit = demoAfter("n\ntake lantern\nn\nu\nu\ntake tinderbox\nlight lantern\n");
    ASSERT_TRUE(play::saveSlot(store, "start", {start, ""}).ok());
    ASSERT_TRUE(play::saveSlot(store, "lit", {lit, ""}).ok());
    ASSERT_TRUE(play::saveSlot(store, "Zed", {lit, ""}).ok());
    // Not slots: a subfolder, a hidden temporary file of the safe writer,
    // another game's state and garbage.
    fs::create_directory(folder.path / "slots" / "folder");
    // Written directly, since saveSlot refuses a name that begins with a dot. The bytes are a good
    // state of this game, so the name alone must keep the file out of the list.
    folder.write("slots/.lit.a1b2c3", savegame::encodeState(lit));
    savegame::PlayState other = lit;
    // Flipping one bit of the identity is enough to make this another game's state. Saving it
    // still succeeds; the listing is what compares identities.
    other.loaded.identity ^= 1;
    ASSERT_TRUE(play::saveSlot(store, "other", {other, ""}).ok());
    folder.write("slots/garbage", "not a state");

    const std::vector<play::SlotInfo> slots = play::listSlots(store, start.loaded.identity);
    // Fatal, because the loop below indexes the expected rows by the number of slots found, and a
    // longer list would read past their end. Seven entries stand in the folder, and three of them
    // are slots of this game.
    ASSERT_EQ(slots.size(), 3u);
    // The rows are in byte order of the names, where capitals come before small letters: "Zed"
    // stands before "lit". The seven commands typed for the lit state make its seven turns.
    const struct {
        std::string name;
        std::int32_t turns, score;
        std::string place;
    } expected[] = {
        {"Zed", 7, 20, "In the Moth Loft"},
        {"lit", 7, 20, "In the Moth Loft"},
        {"start", 0, 0, "On the flank of Hollin Hill"},
    };
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].name, expected[i].name);
        EXPECT_EQ(slots[i].turns, expected[i].turns) << expected[i].name;
        EXPECT_EQ(slots[i].score, expected[i].score) << expected[i].name;
        EXPECT_EQ(slots[i].place, expected[i].place) << expected[i].name;
    }
    // A store whose folder was never made lists as empty rather than failing, which is what a
    // player who has saved nothing meets.
    EXPECT_TRUE(play::listSlots(play::Store{folder.path / "none"}, start.loaded.identity).empty());
}

TEST(Places, EveryPlaceOfTheDemoHasAShortNameThatEndsWhereAPhraseEnds) {
    // Its first words up to a break in the sentence, whole across the game's
    // line ends: no name stops at the end of a line ("...the lichen-light
    // like").
    const std::string names[] = {
        "On the flank of Hollin Hill",
        "In a narrow cleft slick with seep-water",
        "In the Gloaming Hall",
        "In a watch lodge hewn from the rock",
        "In the Whispering Gallery",
        "On the shore of a black mere that holds the lichen-light like a second sky",
        "In a hushed chamber whose north wall is one vast carved face",
        "On a ledge above a chasm lost in blue dusk",
        "In a round chamber where the lichen-glow pools thickest",
        "At the foot of a stair that runs on down into black water",
        "In a chapel half drowned in still water",
        "In a cramped chamber where the hill's roots hang like an old woman's hair",
        "In a low crypt of empty niches",
        "On a stair furred with glowing lichen",
        "In the Moth Loft",
        "In an old mine working propped with rotten timbers",
        "In a hollow heaped with a magpie hoard of pebbles and bones",
        "On a stone weir",
        "In the bed of the channel",
        "In a vault the water fills most days",
    };
    // One state serves for all the places: only its location changes from pass to pass, and the
    // name and the text are both worked out from that.
    savegame::PlayState state = demoAfter("");
    for (std::size_t place = 0; place < std::size(names); ++place) {
        state.variables.location = static_cast<std::int32_t>(place);
        const std::string text = play::placeText(state);
        EXPECT_EQ(play::placeName(state), names[place]) << text;
        // The name's words are the text's first words.
        std::string joined = text;
        // One character replaces one character, so positions in the joined text still match those
        // in the original, and a name that runs across a line end can be compared directly.
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        // The first letter is left out on both sides because the name capitalises it: the text's
        // "in" becomes "In". For "On a stone weir", 15 characters long, the 14 from the second one
        // on are compared.
        EXPECT_EQ(joined.substr(1, names[place].size() - 1), names[place].substr(1)) << text;
    }
}

// A line end after the eight characters of "in a pit" stops the name. After a line of 58
// characters it is only where the text was wrapped, so a space takes its place and the name goes
// on to the comma. An empty line stops the name even after a long line.
TEST(Places, AShortNameStopsAtAHardLineEnd) {
    const struct {
        std::string text;
        std::string name;
    } cases[] = {
        {"in a pit.", "In a pit"},
        {"in a pit\nwith sides.", "In a pit"},
        {"\nbelow", ""},
        {"at the top; the rest", "At the top"},
        {"in the dark: a hole", "In the dark"},
        {"in a long hall whose far end is lost in the shadows beyond\nthe lamp, a cold place",
         "In a long hall "
         "whose far end is lost in the shadows beyond the lamp"},
        {"in a long hall whose far end is lost in the shadows beyond\n\nthe lamp",
         "In a long hall whose far end is "
         "lost in the shadows beyond"},
        {"Under the hill", "Under the hill"},
    };
    // The limit of 72 leaves room for the joined case, which comes to 67 characters: 58, a space,
    // and the eight of "the lamp".
    for (const auto& c : cases) EXPECT_EQ(play::shortPlaceName(c.text, 72), c.name) << c.text;
}

TEST(Store, ThePlaceIsReadAsPlayReadsTheImage) {
    // Location 0's entry is pointed at a text written by hand; reads outside
    // the image give 0, as they do in play.
    const savegame::PlayState start = demoAfter("");
    const database::Address table = start.loaded.tables[static_cast<std::size_t>(database::Table::LOCATIONS)];
    // The last address is itself inside the image. A text at last - 1 therefore has room for
    // exactly two bytes, and what is read after them comes from outside.
    const database::Address last = database::imageEnd;
    // A text without an end is cut at 255 characters, and three cases show it: two letters and 253
    // zeros, 255 zeros, and a capital X followed by 254 of the 300 letters written.
    const struct {
        std::string label;
        database::Address table;
        database::Address text;
        std::string bytes;
        std::string place;
    } cases[] = {
        {"a text of one line", table, 0x5D00, "in a pit.\r", "In a pit"},
        {"the first line of several", table, 0x5D00, "in a pit_with sides.\r", "In a pit"},
        {"a text that starts with a break", table, 0x5D00, "_below\r", ""},
        {"a text that runs out of the image", table, last - 1, "ab", "Ab" + std::string(253, '\0')},
        {"a table outside the image", 0xFFFE, 0x5D00, "in a pit.\r", std::string(255, '\0')},
        {"a text with no end", table, 0x5D00, std::string(300, 'x'), "X" + std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that bytes and table addresses planted by one do not show
        // up in the next.
        savegame::PlayState state = start;
        state.variables.location = 0;
        state.loaded.tables[static_cast<std::size_t>(database::Table::LOCATIONS)] = c.table;
        // This is worked out from the real table, not from the case's own. For the table outside
        // the image the entry is still written where it belongs, and only the lookup goes astray.
        const std::size_t entry = table - database::imageStart;
        // The entry holds the address low byte first: 0x5D00 is stored as 0x00 and then 0x5D.
        state.loaded.image[entry] = static_cast<std::uint8_t>(c.text & 0xFF);
        state.loaded.image[entry + 1] = static_cast<std::uint8_t>(c.text >> 8);
        for (std::size_t i = 0; i < c.bytes.size() && c.text + i <= last; ++i) {
            state.loaded.image[c.text - database::imageStart + i] = static_cast<std::uint8_t>(c.bytes[i]);
        }
        const harness::Folder folder;
        const play::Store store{folder.path};
        // The place is checked the long way round, through a saved file and the listing, so the
        // altered image must survive encoding and decoding too.
        ASSERT_TRUE(play::saveSlot(store, "s", {state, ""}).ok());
        const std::vector<play::SlotInfo> slots = play::listSlots(store, state.loaded.identity);
        ASSERT_EQ(slots.size(), 1u) << c.label;
        EXPECT_EQ(slots[0].place, c.place) << c.label;
    }
}

TEST(Store, AFileThatIsNoStateOfThisGameIsRefusedAndLeftAsItIs) {
    const savegame::PlayState start = demoAfter("");
    const std::string good = savegame::encodeState(start);
    savegame::PlayState other = start;
    other.loaded.identity ^= 1;
    std::string newer = good;
    newer[10] = 3;  // the format version, after "GLOAMSTATE"
    // A file cut in half still begins as a state does, so it is reported as cut short, while text
    // that does not begin that way is no state at all. The cases keep those two messages apart.
    const struct {
        std::string label;
        std::string bytes;
        std::string problem;  // after the file's path and ": "
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "the state file is cut short"},
        {"another game", savegame::encodeState(other), "the state belongs to another game"},
        {"another format", newer, "the state was saved in format 3, which this version cannot read"},
        {"garbage", "hello, world\n", "not a saved state of play"},
        {"empty", "", "not a saved state of play"},
        {"bytes past the end", good + "x", "the state file has bytes past its end"},
    };
    for (const auto& c : cases) {
        const harness::Folder folder;
        const play::Store store{folder.path};
        fs::create_directory(folder.path / "slots");
        const std::string slot = (folder.path / "slots" / "s").string();
        // The same bytes go to a slot and to the autosave, so both loaders must give the same
        // reason, each after its own path.
        folder.write("slots/s", c.bytes);
        folder.write("autosave", c.bytes);

        std::string problem;
        EXPECT_FALSE(play::loadSlot(store, "s", start.loaded.identity, problem)) << c.label;
        EXPECT_EQ(problem, slot + ": " + c.problem);
        EXPECT_FALSE(play::loadAutosave(store, start.loaded.identity, problem)) << c.label;
        EXPECT_EQ(problem, (folder.path / "autosave").string() + ": " + c.problem);
        // The list passes over a bad file in silence; the reason is given only when the file is
        // asked for by name.
        EXPECT_TRUE(play::listSlots(store, start.loaded.identity).empty()) << c.label;
        EXPECT_EQ(folder.read("slots/s"), c.bytes) << c.label;
        EXPECT_EQ(folder.read("autosave"), c.bytes) << c.label;
    }
}

TEST(Store, AFileTooLargeToBeAStateIsNotRead) {
    const harness::Folder folder;
    const play::Store store{folder.path};
    // The shift binds tighter than the bar, so this is 1048576 + 1 bytes: one more than the limit
    // of 1 MiB.
    const std::string large(std::size_t{1} << 20 | 1, 'x');
    folder.write("autosave", large);
    std::string problem;
    // The identity 0 plays no part here: the file is refused for its size before its contents
    // could be compared with anything.
    EXPECT_FALSE(play::loadAutosave(store, 0, problem));
    EXPECT_EQ(problem, (folder.path / "autosave").string() + " is too large to be a saved state (over 1 MiB)");
    EXPECT_EQ(folder.read("autosave"), large);
}

TEST(Store, TheAutosaveRoundTripAndRemoval) {
    const harness::Folder folder;
    const play::Store store{folder.path / "game"};
    const savegame::PlayState state = demoAfter("n\n");
    // Filled beforehand to show that the loader clears the message. False with an empty message
    // means that nothing is kept; false with a message means that a file is there but cannot be
    // used.
    std::string problem = "stale";
    EXPECT_FALSE(play::loadAutosave(store, state.loaded.identity, problem));
    EXPECT_EQ(problem, "") << "no autosave is no problem";

    ASSERT_TRUE(play::saveAutosave(store, {state, "a reply"}).ok());
    const std::optional<savegame::KeptState> loaded = play::loadAutosave(store, state.loaded.identity, problem);
    ASSERT_TRUE(loaded) << problem;
    EXPECT_TRUE(loaded->state == state);
    EXPECT_EQ(loaded->reply, "a reply");

    play::removeAutosave(store);
    EXPECT_FALSE(fs::exists(folder.path / "game" / "autosave"));
    EXPECT_FALSE(play::loadAutosave(store, state.loaded.identity, problem));
    EXPECT_EQ(problem, "");
    play::removeAutosave(store);  // none there: nothing happens

    EXPECT_EQ(play::historyFile(store), folder.path / "game" / "history");
}

TEST(Store, AFileWhereAFolderMustBeIsAFailure) {
    const harness::Folder folder;
    const savegame::PlayState state = demoAfter("");
    folder.write("slots", "mine");
    const play::Store store{folder.path};
    const std::string slots = (folder.path / "slots").string();
    // The regular file called slots stands where the slots folder should be. Saving has to report
    // it and must not replace it, because it may be the player's own.
    EXPECT_EQ(play::saveSlot(store, "s", {state, ""}).reason(), slots + " is not a folder");
    EXPECT_TRUE(play::listSlots(store, state.loaded.identity).empty());
    std::string problem;
    EXPECT_FALSE(play::loadSlot(store, "s", state.loaded.identity, problem));
    EXPECT_EQ(problem, "cannot read " + slots + "/s: Not a directory");
    EXPECT_EQ(folder.read("slots"), "mine");

    // Here the file stands in the middle of the path, so creating the store's folder fails and the
    // system's reason follows the path in the message.
    const play::Store deeper{folder.path / "slots" / "game"};
    EXPECT_EQ(play::saveAutosave(deeper, {state, ""}).reason(),
              "cannot create the folder " + slots + "/game: Not a directory");
    EXPECT_EQ(folder.read("slots"), "mine");

    // A folder standing at the autosave's name is neither replaced nor removed.
    fs::create_directory(folder.path / "autosave");
    EXPECT_EQ(play::saveAutosave(store, {state, ""}).reason(), "Is a directory");
    play::removeAutosave(store);
    EXPECT_TRUE(fs::is_directory(folder.path / "autosave"));
}

TEST(Store, WhatIsNotAFileAtASlotsNameIsRefusedWithoutWaiting) {
    const harness::Folder folder;
    const play::Store store{folder.path};
    const savegame::PlayState state = demoAfter("");
    fs::create_directories(folder.path / "slots" / "folder");
    // Opening a pipe that has no writer normally blocks the reader until one comes. A loader that
    // opened it like a plain file would hang the test here instead of failing it.
    ASSERT_EQ(mkfifo((folder.path / "slots" / "fifo").c_str(), 0600), 0);
    std::string problem;
    for (const std::string name : {"folder", "fifo"}) {
        EXPECT_FALSE(play::loadSlot(store, name, state.loaded.identity, problem));
        EXPECT_EQ(problem, (folder.path / "slots" / name).string() + " is not a file");
    }
    EXPECT_TRUE(fs::is_fifo(folder.path / "slots" / "fifo"));
    EXPECT_TRUE(play::listSlots(store, state.loaded.identity).empty());
}

}  // namespace
