// Plays the demo game as built for `make play` (games/gloamdeep). Its
// transcripts (games/gloamdeep/transcripts) check the replies of whole games;
// these tests check what a transcript cannot: the bytes of the save file, that
// the start put back by a load with nothing saved is the real start, that
// every place answers every kind of command, and that synonyms agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using harness::demoDatabase;
using harness::typed;

console::InMemory playDemo(const std::string& input, std::time_t now = 0) {
    return harness::play(demoDatabase(), input, {}, now);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the game printed between one "?" prompt and the next: element 0 is all
// before the first prompt, element k the reply to the k-th line typed. (The
// game's own texts hold no "?"; only the interpreter's questions do.)
std::vector<std::string> replies(const std::string& output) {
    std::vector<std::string> parts(1);
    for (char c : output) {
        if (c == '?') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

constexpr std::size_t objects = 22;
constexpr std::size_t saveFileSize = 4 * objects + 26;

// Routes from the start: the lantern and tinderbox, then everything needed to
// reach the far places with the lantern burning.
const std::vector<std::string> toHall = {"n", "n"};
const std::vector<std::string> lit = {"n",
                                      "take lantern",
                                      "n",
                                      "u",
                                      "u",
                                      "take tinderbox",
                                      "d",
                                      "d",
                                      "e",
                                      "take bread",
                                      "n",
                                      "take cloak",
                                      "wear cloak",
                                      "s",
                                      "e",
                                      "e",
                                      "give bread",
                                      "take crank",
                                      "w",
                                      "w",
                                      "w",
                                      "w",
                                      "light lantern"};
const std::vector<std::string> toChannel = joined(lit, {"n", "fit crank", "turn crank", "d"});
const std::vector<std::string> toLedge =
    joined(lit, {"d", "w", "n", "take bell", "s", "e", "u", "e", "n", "ring bell", "n"});

TEST(DemoDatabase, IsAWholeDatabaseThatOpensOnTheHillside) {
    EXPECT_EQ(demoDatabase().size(), 13056u);
    const auto world = playDemo("");
    EXPECT_TRUE(startsWith(world.output, "PLEASE WAIT FOR THE SECOND PART TO LOAD\nWELCOME TO GLOAMDEEP\n\n"))
        << world.output;
    EXPECT_NE(world.output.find("\nYou are on the flank of Hollin Hill"), std::string::npos) << world.output;
    EXPECT_EQ(world.errors, "");
}

// The save file: the 22 objects' four bytes each, then the location, score,
// turns and flags 0 to 20.
TEST(DemoSave, FileHoldsTheObjectsLocationScoreTurnsAndFlags) {
    const auto world = playDemo("n\ntake lantern\nsave\ny\n");
    ASSERT_EQ(world.files.count("GSAVE"), 1u) << world.output;
    const std::string& file = world.files.at("GSAVE");
    ASSERT_EQ(file.size(), saveFileSize);
    auto byte = [&file](std::size_t k) { return static_cast<unsigned char>(file[k]); };
    EXPECT_EQ(byte(0), 252u);                   // the lantern, carried
    EXPECT_EQ(byte(4 * 8), 0u);                 // the note, still on the hillside
    EXPECT_EQ(byte(4 * objects), 1u);           // the cleft
    EXPECT_EQ(byte(4 * objects + 1), 0u);       // score
    EXPECT_EQ(byte(4 * objects + 3), 3u);       // turns
    EXPECT_EQ(byte(4 * objects + 5 + 1), 1u);   // objects carried
    EXPECT_EQ(byte(4 * objects + 5 + 20), 5u);  // capacity
}

// A load with nothing saved in the run and the tape declined puts the start
// back by hand; it must be the start exactly. Saving right after it gives the
// same file as saving at the very start (both at turn 1): every object's place
// and attributes, the location, the score and flags 0 to 20 agree.
TEST(DemoSave, LoadWithNothingSavedPutsBackTheExactStart) {
    const auto fresh = playDemo("save\ny\n");
    ASSERT_EQ(fresh.files.count("GSAVE"), 1u);
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string answer;
    } cases[] = {
        {"at once, tape declined", {}, "n"},
        {"at once, no tape to read", {}, "y"},
        {"after moving things about", {"n", "take lantern", "n", "u", "u", "take tinderbox", "take toadstools"}, "n"},
        {"after the hob and the sluice", joined(toChannel, {"e", "take pearl"}), "n"},
    };
    for (const auto& c : cases) {
        const auto world = playDemo(typed(joined(c.before, {"load", c.answer, "save", "y"})));
        ASSERT_EQ(world.files.count("GSAVE"), 1u) << c.name << ":\n" << world.output;
        EXPECT_EQ(world.files.at("GSAVE"), fresh.files.at("GSAVE")) << c.name;
        EXPECT_NE(world.output.find("Nothing was marked on this visit; you go back to the start.\n"), std::string::npos)
            << c.name;
    }
}

// Every place answers whatever is typed there: a look that describes it, a
// word the game does not know, a noun typed alone, a noun it does not know;
// each reply is the game's own (never the bare "You can't ") and every
// command gets a new prompt.
TEST(DemoPlay, EveryPlaceAnswersEveryCommand) {
    const struct {
        const char* name;
        std::vector<std::string> route;
        std::string looks;  // how "look" begins there
    } places[] = {
        {"hillside", {}, "\nYou are on the flank of Hollin Hill"},
        {"cleft", {"n"}, "\nYou are in a narrow cleft"},
        {"hall", toHall, "\nYou are in the Gloaming Hall"},
        {"lodge", joined(toHall, {"e"}), "\nYou are in a watch lodge"},
        {"gallery", joined(toHall, {"e", "n"}), "\nYou are in the Whispering Gallery"},
        {"mine", joined(toHall, {"e", "e"}), "\nYou are in an old mine working"},
        {"hollow", joined(toHall, {"e", "e", "e"}), "\nYou are in a hollow heaped"},
        {"mere", joined(toHall, {"w"}), "\nYou are on the shore of a black mere"},
        {"weir", joined(toHall, {"w", "n"}), "\nYou are on a stone weir"},
        {"face chamber", joined(toHall, {"n"}), "\nYou are in a hushed chamber"},
        {"lichen stair", joined(toHall, {"u"}), "\nYou are on a stair furred"},
        {"moth loft", joined(toHall, {"u", "u"}), "\nYou are in the Moth Loft"},
        {"stair in the dark", joined(toHall, {"w", "d"}), "\nIt is utterly dark."},
        {"stair", joined(lit, {"d"}), "\nYou are at the foot of a stair"},
        {"chapel", joined(lit, {"d", "w"}), "\nYou are in a chapel half drowned"},
        {"root chamber", joined(lit, {"d", "w", "n"}), "\nYou are in a cramped chamber"},
        {"crypt", joined(lit, {"d", "w", "w"}), "\nYou are in a low crypt"},
        {"channel", toChannel, "\nYou are in the bed of the channel"},
        {"vault", joined(toChannel, {"e"}), "\nYou are in a vault"},
        {"ledge", toLedge, "\nYou are on a ledge above a chasm"},
        {"throne room", joined(toLedge, {"n"}), "\nYou are in a round chamber"},
    };
    const std::vector<std::string> tries = {"look", "sing", "lantern", "take heather"};
    for (const auto& p : places) {
        const auto world = playDemo(typed(joined(p.route, tries)));
        const auto parts = replies(world.output);
        ASSERT_EQ(parts.size(), p.route.size() + tries.size() + 2) << p.name << ":\n" << world.output;
        EXPECT_TRUE(startsWith(parts[p.route.size() + 1], p.looks)) << p.name << ":\n" << parts[p.route.size() + 1];
        EXPECT_EQ(world.output.find("You can't \n"), std::string::npos) << p.name << ":\n" << world.output;
        EXPECT_EQ(parts.back(), "\nBYE\n") << p.name;
        EXPECT_EQ(world.errors, "") << p.name;
    }
}

// Short and long words, and synonyms, give the same replies, and a real one.
TEST(DemoPlay, SynonymsAgree) {
    const std::string hollowWithBread = "n\nn\ne\ntake bread\ne\ne\n";
    const std::string weirWithCrank = typed(joined(lit, {"n"}));
    const struct {
        std::string before;
        const char* one;
        const char* other;
    } pairs[] = {
        {"", "n", "north"},
        {"", "n", "in"},
        {"n\n", "s", "south"},
        {"n\n", "s", "out"},
        {"n\nn\n", "e", "east"},
        {"n\nn\n", "w", "west"},
        {"n\nn\n", "u", "up"},
        {"n\nn\n", "u", "climb"},
        {"n\nn\nu\n", "d", "down"},
        {"n\n", "take lantern", "get lamp"},
        {"n\ntake lantern\n", "drop lantern", "put lamp"},
        {"", "i", "inventory"},
        {"", "inv", "inventory"},
        {"", "l", "look"},
        {"", "x note", "examine note"},
        {"", "read note", "examine note"},
        {"", "z", "wait"},
        {"", "help", "hint"},
        {"", "q\nn", "quit\nn"},
        {hollowWithBread, "give bread", "feed hob"},
        {weirWithCrank, "fit crank", "insert crank"},
        {weirWithCrank + "fit crank\n", "turn crank", "wind crank"},
        {"save\nn\nn\n", "load\nn", "restore\nn"},
    };
    for (const auto& p : pairs) {
        const auto one = playDemo(p.before + p.one + "\n");
        const auto other = playDemo(p.before + p.other + "\n");
        EXPECT_EQ(one.output, other.output) << "'" << p.one << "' and '" << p.other << "'";
        const auto parts = replies(one.output);
        ASSERT_GE(parts.size(), 2u);
        const std::string& reply = parts[parts.size() - 2];
        EXPECT_FALSE(reply.empty() || startsWith(reply, "You can't") || startsWith(reply, "That word is lost") ||
                     startsWith(reply, "The dusk swallows"))
            << "'" << p.one << "' got no real reply: " << reply;
    }
}

// Players' kept games, slots and histories (gloam play, the page) are filed
// under the identity of the database's bytes, so a rewrite of the demo's
// source that changes a byte would lose them all without a word: it must
// build to the bytes of release 0.3.0.
TEST(Demo, BuildsToTheBytesPlayersGamesAreKeptUnder) {
    EXPECT_EQ(database::identityOf(demoDatabase()), 0xd363a2cf0a6ff00cu);
}

}  // namespace
