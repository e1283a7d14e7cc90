// Plays the demo game as built for `make play`: the winning walkthrough, the
// deaths with "another go", every place of the map, saving and loading, and
// the words a new player is likely to try.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string& demoDatabase() {
    static const std::string bytes = [] {
        std::ifstream in(DEMO_DATABASE, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }();
    return bytes;
}

console::InMemory playDemo(const std::string& input, std::time_t now = 0) {
    return harness::play(demoDatabase(), input, {}, now);
}

// The commands joined into typed input, one line each.
std::string typed(const std::vector<std::string>& commands) {
    std::string input;
    for (const auto& c : commands) input += c + "\n";
    return input;
}

// What the game printed between one "?" prompt and the next: element 0 is all
// before the first prompt, element k the reply to the k-th command. (The
// game's own texts hold no "?"; only the questions of quitting, dying and
// saving do, and the tests that meet them look for their text instead.)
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

const std::string opening =
    "PLEASE WAIT FOR THE SECOND PART TO LOAD\n"
    "WELCOME TO GLOAMDEEP\n"
    "\n"
    "Under Hollin Hill, the old stories say, lies a cavern where the day\n"
    "never ends but only fades, for ever, into gloaming. Your grandmother\n"
    "called it Gloamdeep. Tonight, with the sun just down, you have come to\n"
    "see it.\n"
    "(Type help if you are stuck.)\n"
    "\n"
    "You are on the flank of Hollin Hill, knee-deep in heather wet with dew.\n"
    "The sun is down and the sky is the colour of a bruise. To the north a\n"
    "black cleft in the rock breathes cool air at you. The path home runs\n"
    "south, down to the village lights.\n";

// The first line of every place's description.
const std::string hillside = "\nYou are on the flank of Hollin Hill, knee-deep in heather wet with dew.\n";
const std::string cleft = "\nYou are in a narrow cleft between walls slick with seep-water. Behind\n";
const std::string hall = "\nYou are in the Gloaming Hall, a cavern so wide that its walls are lost\n";
const std::string lodge = "\nYou are in a snug chamber hewn square from the rock. A stone bench, a\n";
const std::string gallery = "\nYou are in the Whispering Gallery, a long curved passage where every\n";
const std::string mere = "\nYou are on the shore of a black mere so still that the lichen-light lies\n";
const std::string faceChamber = "\nYou are in a high, hushed chamber. Long ago the whole of its north wall\n";
const std::string stair = "\nYou are at the foot of a stair that runs on down into black water. The\n";
const std::string chapel = "\nYou are in a little chapel half drowned in still water. Stone pews rise\n";
const std::string roots = "\nYou are in a cramped chamber where the roots of the hill break through\n";
const std::string ledge = "\nYou are on a ledge above a chasm whose floor is lost in blue dusk. A\n";
const std::string throne = "\nYou are in a round chamber where the lichen-glow gathers thickest,\n";

// What the dark prints at the end of every turn, with the clock at 0.
const std::string darkness =
    "It is utterly dark. You can see nothing at all.\n"
    "Cold water drips on your neck. You hope it is water.\n";

const std::string gained25 = "\nYou've just gained 25 points!\n";
const std::string gained50 = "\nYou've just gained 50 points!\n";

struct Step {
    std::string command;
    std::string reply;  // how the reply begins
};

// The shortest winning game, with how each reply begins.
const std::vector<Step> walkthrough = {
    {"read note", "The note is in your grandmother's spidery hand:\n"},
    {"n", cleft},
    {"take lantern", "O.K.\n"},
    {"n", hall},
    {"e", lodge},
    {"take tinderbox", "O.K.\n"},
    {"n", gallery},
    {"take cloak", "O.K.\n"},
    {"wear cloak", "You swing the cloak about your shoulders. It is warmer than it has any\n"},
    {"s", lodge},
    {"w", hall},
    {"w", mere},
    {"light lantern",
     "You strike a spark into the tinder and touch it to the wick. The lantern\n"
     "takes the flame, and a warm circle of golden light opens around you.\n" +
         gained25},
    {"d", stair},
    {"w", chapel + "from it like the backs of sleeping beasts, and a low altar stands dry at\n"
                   "the far end. Arches lead north and east.\n"
                   "You can see a milk-pale moonstone\n"},
    {"take moonstone",
     "O.K.\n"
     "As you lift the moonstone from the altar, a slow tide of blue light\n"
     "moves inside it.\n" +
         gained50},
    {"n", roots},
    {"take bell", "O.K.\n"},
    {"s", chapel},
    {"e", stair},
    {"u", mere},
    {"e", hall},
    {"n", faceChamber},
    {"ring bell", "You ring the little bell. Its note is thin and pure; it runs all round\n"},
    {"n", ledge},
    {"n",
     "You draw the grey cloak tight. The wind claws at it and finds no way in,\n"
     "and you walk the span as if it were a garden path.\n" +
         gained25 + throne},
    {"take crown", "You can't - your hands are full\n"},
    {"drop bell", "O.K.\n"},
    {"take crown", "O.K.\nYou lift the crown from the throne."},
    {"s", "You draw the grey cloak tight."},
    {"s", faceChamber},
    {"s", hall},
    {"s", cleft},
    {"s", hillside},
    {"i",
     "You have \n"
     "a brass lantern\n"
     "a tinderbox\n"
     "a moth-grey cloak\n"
     " -which you are wearing\n"
     "a milk-pale moonstone\n"
     "a crown of twisted silver\n"
     "a folded note\n"},
    {"score", "Your score is 200 out of 250\nYou have taken 36 turns\n\n"},
    {"s",
     "You come down off the hill in the last of the gloaming, the crown cold\n"
     "in one hand and the moonstone glowing softly in the other. Below you the\n"
     "village lights are warm and yellow.\n"
     "Behind you, Hollin Hill settles into the night. You are home in time for\n"
     "supper, and Gloamdeep keeps, for now, the rest of its secrets.\n"
     "\n"
     "You've just gained 50 points!\n"
     "Your score is 250 out of 250\n"
     "You have taken 37 turns\n"
     "\n"
     "Thank you for playing Gloamdeep.\n"
     "BYE\n"},
};

std::vector<std::string> commandsOf(const std::vector<Step>& steps, std::size_t count) {
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < count && i < steps.size(); ++i) commands.push_back(steps[i].command);
    return commands;
}

TEST(DemoDatabase, IsAWholeDatabaseFile) { EXPECT_EQ(demoDatabase().size(), 13056u); }

TEST(DemoPlay, OpensOnTheHillsideCarryingTheNote) {
    const auto world = playDemo("i\n");
    EXPECT_EQ(world.output, opening + "?You have \na folded note\n?\nBYE\n");
    EXPECT_EQ(world.errors, "");
}

// Every reply of the winning game, from the first command to the ending,
// which gives full marks and ends the program with no further prompt.
TEST(DemoPlay, WalkthroughWinsWithFullMarks) {
    const auto world = playDemo(typed(commandsOf(walkthrough, walkthrough.size())));
    const auto parts = replies(world.output);
    ASSERT_EQ(parts.size(), walkthrough.size() + 1) << world.output;
    EXPECT_EQ(parts[0], opening);
    for (std::size_t k = 0; k < walkthrough.size(); ++k) {
        EXPECT_TRUE(startsWith(parts[k + 1], walkthrough[k].reply))
            << "after '" << walkthrough[k].command << "' (command " << k + 1 << ") the game said:\n"
            << parts[k + 1];
    }
    EXPECT_EQ(parts.back(), walkthrough.back().reply);
    EXPECT_EQ(world.errors, "");
}

// Going down without light: the stair is not described, the darkness speaks
// at the end of every turn, nothing but the lantern can be found by touch, and
// lighting the lantern shows the place.
TEST(DemoPlay, DarkWithoutLightAndThenLit) {
    const auto world = playDemo(typed(
        {"n", "take lantern", "n", "e", "take tinderbox", "w", "w", "d", "take moonstone", "drop lantern",
         "take lantern", "light lantern"}));
    const auto parts = replies(world.output);
    ASSERT_EQ(parts.size(), 14u) << world.output;
    EXPECT_EQ(parts[8], "\n" + darkness);
    EXPECT_EQ(parts[9],
              "You grope about in the blackness, but your fingers find only cold, wet\n"
              "stone.\n" +
                  darkness);
    EXPECT_EQ(parts[10], "O.K.\n" + darkness);
    EXPECT_EQ(parts[11], "O.K.\nWhatever it is, it is very close now.\n" + darkness);
    EXPECT_EQ(parts[12],
              "You strike a spark into the tinder and touch it to the wick. The lantern\n"
              "takes the flame, and a warm circle of golden light opens around you.\n" +
                  gained25 + stair +
                  "air is cold and smells of old rain. An arch leads west; the steps climb\n"
                  "back up to the mere.\n");
    EXPECT_EQ(world.errors, "");
}

// The darkness picks one of its three murmurs by the clock; each is there.
TEST(DemoPlay, EveryMurmurOfTheDarkExists) {
    const struct {
        int roll;
        std::string murmur;
    } cases[] = {
        {1, "Somewhere close, something draws a long, slow breath.\n"},
        {2, "Cold water drips on your neck. You hope it is water.\n"},
        {3, "Something moves over the stone nearby, softly, and then is still.\n"},
    };
    for (const auto& c : cases) {
        const auto world = playDemo("n\nn\nw\nd\n", harness::clockFor(3, c.roll));
        EXPECT_NE(world.output.find("\n?\nIt is utterly dark. You can see nothing at all.\n" + c.murmur + "?"),
                  std::string::npos)
            << "roll " << c.roll << ":\n" << world.output;
    }
}

// Each way to die ends with the score report and the offer of another go;
// "y" starts the game afresh (the note alone carried, no points), "n" ends it.
TEST(DemoPlay, DeathsOfferAnotherGo) {
    const std::vector<std::string> toTheLedge = {
        "n", "take lantern", "n", "e", "take tinderbox", "w", "w", "light lantern", "d", "w", "n",
        "take bell", "s", "e", "u", "e", "n", "ring bell", "n"};
    const struct {
        const char* name;
        std::vector<std::string> commands;
        std::string death;
        std::string score;
    } cases[] = {
        {"lingering in the dark",
         {"n", "n", "w", "d", "wait", "wait", "wait", "wait"},
         "Time passes, the way it does in Gloamdeep: slowly.\n"
         "Something that has waited in the dark is waiting no longer. There is a\n"
         "rush of cold air, the brush of something vast and soft, and then nothing\n"
         "at all.\n",
         "Your score is 0 out of 250\nYou have taken 8 turns\n"},
        {"jumping into the chasm", {},
         "You step off the ledge into the blue nothing. The wind catches you,\n"
         "turns you over once, almost kindly, and lets you go. The chasm is very,\n"
         "very deep.\n",
         "Your score is 75 out of 250\nYou have taken 20 turns\n"},
    };
    const std::string afterDeath =
        "\n\nYou've become an Ex-adventurer.\nBetter luck next time.\n\n\n\nanother go?";
    for (const auto& c : cases) {
        std::vector<std::string> commands = c.commands;
        if (commands.empty()) {
            commands = toTheLedge;
            commands.push_back("jump");
        }
        const std::string deathAt = c.death + c.score + afterDeath;

        const auto again = playDemo(typed(commands) + "y\ni\nscore\n");
        const auto at = again.output.find(deathAt);
        ASSERT_NE(at, std::string::npos) << c.name << ":\n" << again.output;
        EXPECT_EQ(again.output.substr(at + deathAt.size()),
                  opening.substr(opening.find("WELCOME")) +
                      "?You have \na folded note\n"
                      "?Your score is 0 out of 250\nYou have taken 2 turns\n\n"
                      "?\nBYE\n")
            << c.name;
        EXPECT_EQ(again.errors, "") << c.name;

        const auto over = playDemo(typed(commands) + "n\nlook\n");
        EXPECT_TRUE(over.output.size() >= deathAt.size() &&
                    over.output.compare(over.output.size() - deathAt.size() - 4, std::string::npos,
                                        deathAt + "BYE\n") == 0)
            << c.name << ":\n" << over.output;
    }
}

// Every place can be reached, and in each the turn ends whatever is typed:
// a command the place answers, one nobody answers, a word the game does not
// know and an object action, each followed by a new prompt, and no stuck
// play reported.
TEST(DemoPlay, EveryPlaceEndsTheTurn) {
    const std::vector<std::string> lit = {"n", "take lantern", "n", "e", "take tinderbox", "n",
                                          "take cloak", "wear cloak", "s", "w", "w", "light lantern"};
    auto route = [&lit](std::vector<std::string> more) {
        std::vector<std::string> all = lit;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::vector<std::string> toFace = {"d", "w", "n", "take bell", "s", "e", "u", "e", "n"};
    auto toFaceAnd = [&](std::vector<std::string> more) {
        std::vector<std::string> all = toFace;
        all.insert(all.end(), more.begin(), more.end());
        return route(all);
    };
    const struct {
        const char* name;
        std::vector<std::string> commands;
        std::string looks;  // what "look" begins with there
        bool dark = false;  // without light only a look: the dark soon kills
    } places[] = {
        {"hillside", {}, hillside},
        {"cleft", {"n"}, cleft},
        {"hall", {"n", "n"}, hall},
        {"lodge", {"n", "n", "e"}, lodge},
        {"gallery", {"n", "n", "e", "n"}, gallery},
        {"mere", {"n", "n", "w"}, mere},
        {"face chamber", {"n", "n", "n"}, faceChamber},
        {"stair in the dark", {"n", "n", "w", "d"}, "\n" + darkness, true},
        {"chapel in the dark", {"n", "n", "w", "d", "w"}, "\n" + darkness, true},
        {"root chamber in the dark", {"n", "n", "w", "d", "w", "n"},
         "\nWhatever it is, it is very close now.\n" + darkness, true},
        {"stair", route({"d"}), stair},
        {"chapel", route({"d", "w"}), chapel},
        {"root chamber", route({"d", "w", "n"}), roots},
        {"ledge", toFaceAnd({"ring bell", "n"}), ledge},
        {"throne room", toFaceAnd({"ring bell", "n", "n"}), throne},
    };
    const std::vector<std::string> tries = {"look", "wait", "sing", "take bread", "drop note"};
    for (const auto& p : places) {
        std::vector<std::string> commands = p.commands;
        if (p.dark) {
            commands.push_back("look");
        } else {
            commands.insert(commands.end(), tries.begin(), tries.end());
        }
        const auto world = playDemo(typed(commands));
        const auto parts = replies(world.output);
        ASSERT_EQ(parts.size(), commands.size() + 2) << p.name << ":\n" << world.output;
        EXPECT_TRUE(startsWith(parts[p.commands.size() + 1], p.looks)) << p.name << ":\n" << world.output;
        EXPECT_EQ(parts.back(), "\nBYE\n") << p.name;
        EXPECT_EQ(world.errors, "") << p.name;
    }
}

// The save file holds 4 bytes for each of the 10 objects and 26 more; loading
// it in a later run puts the player back where the save was made.
TEST(DemoPlay, SaveAndLoadAcrossRuns) {
    const auto first = playDemo("n\ntake lantern\nsave\ny\n");
    EXPECT_NE(first.output.find("?save to tape?Your place in Gloamdeep is marked. Type load to come back to it.\n"
                                "?\nBYE\n"),
              std::string::npos)
        << first.output;
    ASSERT_EQ(first.files.count("GSAVE"), 1u);
    EXPECT_EQ(first.files.at("GSAVE").size(), 66u);

    console::InMemory later;
    later.files["glo1"] = demoDatabase();
    later.files["GSAVE"] = first.files.at("GSAVE");
    later.input = "load\ny\ni\n";
    harness::play(later);
    EXPECT_EQ(later.output, opening +
                                "?restore from tape?" + cleft +
                                "you, to the south, is the last grey of the sky. Ahead, to the north, the\n"
                                "passage opens into a soft violet glow.\n"
                                "?You have \na brass lantern\na folded note\n?\nBYE\n");
}

// A load with no save made in this run, and the tape declined, goes back to
// the start of the game, where objects can still be taken.
TEST(DemoPlay, LoadBeforeAnySaveGoesBackToTheStart) {
    const auto world = playDemo("n\nn\nload\nn\ni\nn\ntake lantern\n");
    const auto parts = replies(world.output);
    ASSERT_EQ(parts.size(), 9u) << world.output;
    EXPECT_EQ(parts[4], opening.substr(opening.find("\nYou are on")));
    EXPECT_EQ(parts[5], "You have \na folded note\n");
    EXPECT_EQ(parts[7], "O.K.\n");
}

// Short and long words, and synonyms, give the same replies.
TEST(DemoPlay, SynonymsAgree) {
    const struct {
        const char* before;
        const char* one;
        const char* other;
    } pairs[] = {
        {"", "n", "north"},
        {"", "n", "in"},
        {"n\n", "s", "south"},
        {"n\n", "s", "out"},
        {"n\nn\n", "e", "east"},
        {"n\nn\n", "w", "west"},
        {"n\nn\nw\nd\n", "u", "up"},
        {"n\nn\nw\n", "d", "down"},
        {"n\n", "take lantern", "get lamp"},
        {"n\n", "take lantern", "grab lantern"},
        {"n\ntake lantern\n", "drop lantern", "put lamp"},
        {"", "i", "inventory"},
        {"", "inv", "inventory"},
        {"", "l", "look"},
        {"", "x note", "read note"},
        {"n\n", "x lantern", "examine lamp"},
        {"", "z", "wait"},
        {"", "help", "hint"},
    };
    for (const auto& p : pairs) {
        const auto one = playDemo(std::string(p.before) + p.one + "\n");
        const auto other = playDemo(std::string(p.before) + p.other + "\n");
        EXPECT_EQ(one.output, other.output) << "'" << p.one << "' and '" << p.other << "'";
        const auto parts = replies(one.output);
        ASSERT_GE(parts.size(), 2u);
        const std::string& reply = parts[parts.size() - 2];
        EXPECT_FALSE(reply.empty() || startsWith(reply, "You can't ") || startsWith(reply, "I don't know"))
            << "'" << p.one << "' got no real reply: " << reply;
    }
}

// A word the game does not know gets one of its two replies; a known verb
// with nothing to act on gets the game's own answer, not a dead end.
TEST(DemoPlay, RepliesToWhatItCannotDo) {
    EXPECT_EQ(replies(playDemo("sing\n", harness::clockFor(3, 1)).output).at(1), "I don't know that word.\n");
    EXPECT_EQ(replies(playDemo("sing\n", harness::clockFor(3, 3)).output).at(1),
              "That word means nothing down here.\n");
    const Step cases[] = {
        {"e", "You can't go in that direction\n"},
        {"s", "The village lights call to you, but you have come this far. Your\n"},
        {"take crown", "You see no such thing here.\n"},
        {"take heather", "That is not something you can carry.\n"},
        {"take face", "That is not something you can carry.\n"},
        {"drop lantern", "You aren't carrying that.\n"},
        {"wear note", "You can't wear that.\n"},
        {"light lantern", "You need to be holding the lantern to light it.\n"},
        {"ring bell", "You need to hold the bell to ring it.\n"},
        {"go north", "Just say the direction: north, south, east, west, up or down.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replies(playDemo(c.command + "\n").output).at(1).substr(0, c.reply.size()), c.reply)
            << c.command;
    }
}

TEST(DemoPlay, QuitAsksFirst) {
    const auto world = playDemo("quit\nn\nquit\ny\nlook\n");
    const std::string tail = "?Are you sure you want to quit now??Are you sure you want to quit now?BYE\n";
    ASSERT_GE(world.output.size(), tail.size());
    EXPECT_EQ(world.output.substr(world.output.size() - tail.size()), tail);
}

}  // namespace
