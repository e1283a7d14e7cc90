// Builds the demo game, "Gloamdeep": a small adventure in a twilight cavern
// under Hollin Hill. Writes the 13,056-byte database to the path it is given.
//
// The game in brief: the player starts on the hillside at dusk carrying a note,
// finds a lantern and a tinderbox, goes down into the dark beneath the mere for
// a moonstone and a silver bell, wakes the great stone face with the bell,
// crosses a windy span wearing a warm cloak to reach a crown, and walks home
// carrying both treasures. Points: 25 for the first light, 50 for each
// treasure, 50 for waking the face, 25 for the first crossing, 50 for coming
// home: 250 in all.
//
// How the rules are laid out:
// - Every response that the player's command reaches ends its action list with
//   STOP (or DESCRIBE when the player has moved), so that the scan ends there
//   and the status table runs next; the status table's last entry ends the turn
//   unconditionally, so play can always go on.
// - Connections only join places of the same kind. The two stairs between the
//   half-lit caves and the dark below are response rules, which set or clear
//   the dark flag before the new place is described.
// - The lantern is lit exactly while flag 8 is set; it can only be lit while it
//   is carried, and putting it down puts it out, so the light always goes where
//   the player goes.
// - All the game's own flags lie below 21, so that saving and "another go"
//   keep and reset them with the rest.
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "savegame/savegame.h"

namespace {

using namespace builder;
using namespace database;

// ---- Places -----------------------------------------------------------------

enum Place : int {
    HILLSIDE = 0, CLEFT = 1, HALL = 2, LODGE = 3, GALLERY = 4, MERE = 5, FACE_CHAMBER = 6,
    DROWNED_STAIR = 7, CHAPEL = 8, ROOT_CHAMBER = 9, LEDGE = 10, THRONE_ROOM = 11,
};

// ---- Objects (a noun naming object k has the word number 128 + k) -----------

enum Thing : int {
    LANTERN = 0, TINDERBOX = 1, CLOAK = 2, BELL = 3, MOONSTONE = 4, CROWN = 5,
    SLEEPING_FACE = 6, WAKING_FACE = 7,  // exchanged by SWAP when the face wakes
    NOTE = 8, BREAD = 9,
};

constexpr int nounOf(Thing t) { return 128 + t; }

// ---- Words ------------------------------------------------------------------
// 0 to 8 are the movements; the rest are verbs and nouns of the rules.

enum WordNumber : int {
    NORTH = 0, SOUTH = 1, EAST = 2, WEST = 3, UP = 4, DOWN = 5, IN = 6, OUT = 7,
    LOOK = 10, INVENTORY_WORD = 11, TAKE = 12, DROP_WORD = 13, WEAR_WORD = 14, REMOVE_WORD = 15,
    LIGHT = 16, SNUFF = 17, RING = 18, READ = 19, EXAMINE = 20, SCORE = 21, QUIT = 22,
    SAVE = 23, LOAD = 24, HELP = 25, JUMP = 26, EAT = 27, GO = 28, WAKE = 29, LISTEN = 30,
    SWIM = 31, WAIT = 32, SIT = 33, OPEN = 34,
    FACE = 40, WATER = 41, CHASM = 42, THRONE = 43, ALTAR = 44, SPAN = 45, LICHEN = 46,
    STAIR = 47, ROOTS = 48, MOUTH = 49,
};

// ---- Flags ------------------------------------------------------------------

enum FlagNumber : int {
    DARK = 0, CARRIED_COUNT = 1, DARK_COUNTDOWN = 4, LIGHT_FLAG = 8, CAPACITY = 20,
    FACE_AWAKE = 2, LIT_BEFORE = 9, CROSSED_BEFORE = 10, MOONSTONE_FOUND = 11, CROWN_FOUND = 12,
};

constexpr int carryLimit = 5;
// Commands the player gets in the dark without light before what lives there
// arrives: the countdown falls by one before each command given in the dark.
constexpr int darkGrace = 4;

// ---- Text -------------------------------------------------------------------

constexpr std::size_t screenWidth = 72;
constexpr std::size_t maxText = 255;  // a text record holds at most 255 characters

// Cuts prose into lines of at most screenWidth characters, joined with "_"
// (which ends a printed line); a "\n" in the prose forces a break. `indent`
// counts what the interpreter prints before the first line ("You are ").
std::string wrap(const std::string& prose, std::size_t indent = 0) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(prose);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word, line;
        while (words >> word) {
            const std::size_t used = (lines.empty() ? indent : 0) + line.size();
            if (!line.empty() && used + 1 + word.size() > screenWidth) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "_" : "") + lines[i];
    if (text.size() > maxText) throw std::length_error("text longer than 255 characters: " + text);
    return text;
}

// The message table. The interpreter itself prints messages 0 to 3 (the dark),
// 14 (the opening) and 21 and 22 (unknown words); the rules' own messages take
// the other numbers in the order they are written.
class Messages {
public:
    Messages() : list_(23) {}

    void fixed(int n, const std::string& prose) { list_.at(n) = wrap(prose); }

    int add(const std::string& prose) {
        while (next_ < list_.size() && isReserved(next_)) ++next_;
        if (next_ >= 255) throw std::length_error("too many messages");
        if (next_ >= list_.size()) list_.resize(next_ + 1);
        list_[next_] = wrap(prose);
        return static_cast<int>(next_++);
    }

    const std::vector<std::string>& list() const { return list_; }

private:
    static bool isReserved(std::size_t n) { return n <= 3 || n == 14 || n == 21 || n == 22; }
    std::vector<std::string> list_;
    std::size_t next_ = 0;
};

// ---- The game -----------------------------------------------------------------

Game gloamdeep() {
    Game game;
    Messages msg;

    // Places. Exits listed here are plain walking; the stairs into and out of
    // the dark, the stone mouth and the span are rules further down.
    auto place = [](const std::string& prose, std::vector<Exit> exits) {
        return Location{wrap(prose, 8), std::move(exits)};
    };
    game.locations = {
        place("on the flank of Hollin Hill, knee-deep in heather wet with dew. The sun is down "
              "and the sky is the colour of a bruise. To the north a black cleft in the rock "
              "breathes cool air at you. The path home runs south, down to the village lights.",
              {{NORTH, CLEFT}, {IN, CLEFT}}),
        place("in a narrow cleft between walls slick with seep-water. Behind you, to the south, "
              "is the last grey of the sky. Ahead, to the north, the passage opens into a soft "
              "violet glow.",
              {{NORTH, HALL}, {SOUTH, HILLSIDE}, {OUT, HILLSIDE}}),
        place("in the Gloaming Hall, a cavern so wide that its walls are lost in dusk. Pale "
              "lichen freckles the roof like the first stars of evening, and everything swims "
              "in violet half-light. Ways lead north, east and west; the cleft is south.",
              {{NORTH, FACE_CHAMBER}, {EAST, LODGE}, {WEST, MERE}, {SOUTH, CLEFT}}),
        place("in a snug chamber hewn square from the rock. A stone bench, a cold hearth and a "
              "row of empty pegs tell you that someone once kept watch here. An arch leads "
              "west and a curving passage runs north.",
              {{WEST, HALL}, {NORTH, GALLERY}}),
        place("in the Whispering Gallery, a long curved passage where every sound comes back "
              "changed. Your footsteps return to you as someone else's. The only way out is "
              "south.",
              {{SOUTH, LODGE}}),
        place("on the shore of a black mere so still that the lichen-light lies on it like a "
              "second sky. Steps cut in the rock go down beside the water into utter darkness. "
              "The Gloaming Hall is east.",
              {{EAST, HALL}}),
        place("in a high, hushed chamber. Long ago the whole of its north wall was carved "
              "into a single face, so large that you could walk into its mouth. The hall lies "
              "south.",
              {{SOUTH, HALL}}),
        place("at the foot of a stair that runs on down into black water. The air is cold and "
              "smells of old rain. An arch leads west; the steps climb back up to the mere.",
              {{WEST, CHAPEL}}),
        place("in a little chapel half drowned in still water. Stone pews rise from it like "
              "the backs of sleeping beasts, and a low altar stands dry at the far end. Arches "
              "lead north and east.",
              {{EAST, DROWNED_STAIR}, {NORTH, ROOT_CHAMBER}}),
        place("in a cramped chamber where the roots of the hill break through the ceiling and "
              "hang down like an old woman's hair, stirring though there is no wind. The only "
              "way out is south.",
              {{SOUTH, CHAPEL}}),
        place("on a ledge above a chasm whose floor is lost in blue dusk. A wind howls up out "
              "of it, bitterly cold. A span of rock, narrow as a plank, leaps the gap to the "
              "north. Behind you, to the south, is the stone mouth.",
              {{SOUTH, FACE_CHAMBER}, {OUT, FACE_CHAMBER}}),
        place("in a round chamber where the lichen-glow gathers thickest, pooling on an empty "
              "throne of black rock. This was a place of honour once. The span back across the "
              "chasm is south.",
              {}),
    };

    game.objects = {
        {CLEFT, 0, "a brass lantern"},
        {LODGE, 0, "a tinderbox"},
        {GALLERY, 0, "a moth-grey cloak"},
        {ROOT_CHAMBER, 0, "a small silver bell"},
        {CHAPEL, 0, "a milk-pale moonstone"},
        {THRONE_ROOM, 0, "a crown of twisted silver"},
        {FACE_CHAMBER, 0, "a great stone face, fast asleep"},
        {NOWHERE, 0, "a great stone face, its mouth yawning open like a doorway"},
        {CARRIED, 0, "a folded note"},
        {LODGE, 0, "a heel of black bread"},
    };
    game.flags[CARRIED_COUNT] = 1;  // the note
    game.flags[CAPACITY] = carryLimit;

    game.words = {
        {NORTH, "n"}, {NORTH, "north"}, {SOUTH, "s"}, {SOUTH, "south"}, {EAST, "e"}, {EAST, "east"},
        {WEST, "w"}, {WEST, "west"}, {UP, "u"}, {UP, "up"}, {UP, "climb"}, {UP, "ascend"},
        {DOWN, "d"}, {DOWN, "down"}, {DOWN, "descend"}, {IN, "in"}, {IN, "enter"}, {IN, "inside"},
        {OUT, "out"}, {OUT, "exit"}, {OUT, "outside"},
        {LOOK, "look"}, {LOOK, "l"}, {INVENTORY_WORD, "inventory"}, {INVENTORY_WORD, "i"},
        {INVENTORY_WORD, "inv"}, {TAKE, "take"}, {TAKE, "get"}, {TAKE, "grab"}, {TAKE, "carry"},
        {DROP_WORD, "drop"}, {DROP_WORD, "put"}, {DROP_WORD, "discard"}, {WEAR_WORD, "wear"},
        {WEAR_WORD, "don"}, {REMOVE_WORD, "remove"}, {REMOVE_WORD, "doff"}, {LIGHT, "light"},
        {LIGHT, "ignite"}, {LIGHT, "kindle"}, {SNUFF, "snuff"}, {SNUFF, "extinguish"},
        {SNUFF, "douse"}, {RING, "ring"}, {RING, "shake"}, {READ, "read"}, {EXAMINE, "examine"},
        {EXAMINE, "x"}, {EXAMINE, "inspect"}, {EXAMINE, "search"}, {EXAMINE, "study"},
        {SCORE, "score"}, {QUIT, "quit"}, {QUIT, "q"}, {SAVE, "save"}, {LOAD, "load"},
        {LOAD, "restore"}, {HELP, "help"}, {HELP, "hint"}, {HELP, "hints"}, {JUMP, "jump"},
        {JUMP, "leap"}, {EAT, "eat"}, {GO, "go"}, {GO, "walk"}, {GO, "run"}, {WAKE, "wake"},
        {LISTEN, "listen"}, {SWIM, "swim"}, {WAIT, "wait"}, {WAIT, "z"}, {SIT, "sit"},
        {OPEN, "open"},
        {nounOf(LANTERN), "lantern"}, {nounOf(LANTERN), "lamp"}, {nounOf(TINDERBOX), "tinderbox"},
        {nounOf(TINDERBOX), "tinder"}, {nounOf(TINDERBOX), "flint"}, {nounOf(TINDERBOX), "box"},
        {nounOf(CLOAK), "cloak"}, {nounOf(CLOAK), "mantle"}, {nounOf(BELL), "bell"},
        {nounOf(MOONSTONE), "moonstone"}, {nounOf(MOONSTONE), "stone"}, {nounOf(MOONSTONE), "gem"},
        {nounOf(CROWN), "crown"}, {nounOf(CROWN), "circlet"}, {MOUTH, "mouth"}, {MOUTH, "lips"},
        {nounOf(NOTE), "note"}, {nounOf(NOTE), "letter"}, {nounOf(BREAD), "bread"},
        {nounOf(BREAD), "heel"},
        {FACE, "face"}, {WATER, "mere"}, {WATER, "water"}, {WATER, "pool"}, {CHASM, "chasm"},
        {CHASM, "abyss"}, {CHASM, "gap"}, {THRONE, "throne"}, {ALTAR, "altar"}, {SPAN, "span"},
        {SPAN, "bridge"}, {LICHEN, "lichen"}, {STAIR, "stair"}, {STAIR, "stairs"},
        {STAIR, "steps"}, {ROOTS, "roots"},
    };

    // ---- Messages the interpreter prints by number ----
    msg.fixed(0, "It is utterly dark. You can see nothing at all.");
    msg.fixed(1, "Somewhere close, something draws a long, slow breath.");
    msg.fixed(2, "Cold water drips on your neck. You hope it is water.");
    msg.fixed(3, "Something moves over the stone nearby, softly, and then is still.");
    msg.fixed(14,
              "Under Hollin Hill, the old stories say, lies a cavern where the day never "
              "ends but only fades, for ever, into gloaming. Your grandmother called it "
              "Gloamdeep. Tonight, with the sun just down, you have come to see it.\n"
              "(Type help if you are stuck.)");
    msg.fixed(21, "I don't know that word.");
    msg.fixed(22, "That word means nothing down here.");

    // ---- The rules' own messages ----
    const int help1 = msg.add(
        "Talk to Gloamdeep in one or two words. Move with north, south, east, west, up, down, "
        "in and out (or n, s, e, w, u, d), and act with a verb and a thing: take lantern, "
        "examine face, wear cloak, drop bread.");
    const int help2 = msg.add(
        "Also: look (l), inventory (i), score, wait (z), save, load, quit. Read your note "
        "for what you came to find.");
    const int goHow = msg.add("Just say the direction: north, south, east, west, up or down.");
    const int waited = msg.add("Time passes, the way it does in Gloamdeep: slowly.");
    const int saved = msg.add("Your place in Gloamdeep is marked. Type load to come back to it.");
    const int unseen = msg.add("It is too dark to see anything.");
    const int grope = msg.add(
        "You grope about in the blackness, but your fingers find only cold, wet stone.");
    const int noSuchThing = msg.add("You see no such thing here.");
    const int cannotTake = msg.add("That is not something you can carry.");
    const int notCarried = msg.add("You aren't carrying that.");
    const int notWorn = msg.add("You aren't wearing that.");
    const int cannotWear = msg.add("You can't wear that.");
    const int nothingSpecial = msg.add("You see nothing special.");

    const int homeTooSoon = msg.add(
        "The village lights call to you, but you have come this far. Your grandmother spoke "
        "of two treasures in Gloamdeep, and you mean to bring both of them home.");
    const int homeWin1 = msg.add(
        "You come down off the hill in the last of the gloaming, the crown cold in one hand "
        "and the moonstone glowing softly in the other. Below you the village lights are warm "
        "and yellow.");
    const int homeWin2 = msg.add(
        "Behind you, Hollin Hill settles into the night. You are home in time for supper, "
        "and Gloamdeep keeps, for now, the rest of its secrets.");
    const int thanks = msg.add("Thank you for playing Gloamdeep.");

    const int stairDeep = msg.add("The stair runs on down into black water. You would drown.");
    const int mouthShut = msg.add(
        "The stone lips are shut fast. Not even a mouse could squeeze between them.");
    const int windBack = msg.add(
        "You step out onto the span and the wind's teeth find you at once, cold to the bone. "
        "Halfway over you lose your nerve and creep back, shaking.");
    const int windCross = msg.add(
        "You draw the grey cloak tight. The wind claws at it and finds no way in, and you "
        "walk the span as if it were a garden path.");
    const int fall = msg.add(
        "You step off the ledge into the blue nothing. The wind catches you, turns you over "
        "once, almost kindly, and lets you go. The chasm is very, very deep.");
    const int jumpHere = msg.add("You jump on the spot. Gloamdeep is not impressed.");

    const int darkClose = msg.add("Whatever it is, it is very close now.");
    const int darkDeath = msg.add(
        "Something that has waited in the dark is waiting no longer. There is a rush of cold "
        "air, the brush of something vast and soft, and then nothing at all.");

    const int alreadyLit = msg.add("The lantern is already burning.");
    const int holdLantern = msg.add("You need to be holding the lantern to light it.");
    const int noTinder = msg.add(
        "You have nothing to light it with. Flint and tinder would do.");
    const int lit = msg.add(
        "You strike a spark into the tinder and touch it to the wick. The lantern takes the "
        "flame, and a warm circle of golden light opens around you.");
    const int lightWhat = msg.add("Only the lantern is worth setting alight down here.");
    const int notLit = msg.add("The lantern isn't lit.");
    const int snuffed = msg.add("You pinch out the flame.");
    const int guttered = msg.add("The lantern's flame gutters and goes out as you set it down.");

    const int cloakOn = msg.add(
        "You swing the cloak about your shoulders. It is warmer than it has any right to be.");
    const int crownOn = msg.add(
        "You set the crown on your head. It sits there lightly, as if it had been waiting.");

    const int moonstoneFirst = msg.add(
        "As you lift the moonstone from the altar, a slow tide of blue light moves inside it.");
    const int crownFirst = msg.add(
        "You lift the crown from the throne. It weighs almost nothing, and for a moment you "
        "hear, far off, the sound of many people cheering.");

    const int needBell = msg.add("You need to hold the bell to ring it.");
    const int wake1 = msg.add(
        "You ring the little bell. Its note is thin and pure; it runs all round the chamber "
        "and sinks into the stone. The great face stirs.");
    const int wake2 = msg.add(
        "Slowly, with a sound like a millstone turning, it opens its eyes, mild and grey. It "
        "yawns enormously, and does not close its mouth again. Beyond its teeth a passage "
        "runs north.");
    const int bellAwake = msg.add("The face smiles at the sound. It is awake already.");
    const int bellEcho = msg.add(
        "The note runs away along the gallery and comes back changed into a voice, which "
        "whispers: wake the one who sleeps.");
    const int bellRing = msg.add(
        "A clear, small note runs away along the stone and does not come back.");
    const int nothingToRing = msg.add("You have nothing here that rings.");

    const int shout = msg.add(
        "You shout at the face. It sleeps on, untroubled. It would take a purer sound than "
        "your voice to reach it.");
    const int awakeAlready = msg.add("The face is awake, and watches you kindly.");
    const int nobodySleeps = msg.add("Nothing here is asleep.");
    const int pushLips = msg.add("You push at the stone lips. You might as well push the hill.");
    const int nothingToOpen = msg.add("There is nothing here to open.");

    const int noteText1 = msg.add(
        "The note is in your grandmother's spidery hand:\n\"Gloamdeep keeps two treasures: the "
        "moonstone that lies under the water, and the crown that no wind lets you reach.");
    const int noteText2 = msg.add(
        "Carry a light where the lichen fails. Ring true where the stone sleeps. Wrap up warm "
        "against the wind. And bring them home before supper.\"");
    const int nothingWritten = msg.add("There is nothing written on that.");
    const int ate = msg.add("You eat the bread. It is stale, but you feel better for it.");
    const int notHungry = msg.add("You aren't that hungry.");

    const int gallerySounds = msg.add(
        "The gallery gives you back your own breathing, and under it, very faint, a voice "
        "that whispers: the one who sleeps would wake to a bell.");
    const int darkSounds = msg.add(
        "Something breathes in the dark, slow and patient, not far off.");
    const int windSounds = msg.add("The wind howls up out of the chasm like a thing in pain.");
    const int drips = msg.add("Only the drip of water, somewhere far off.");
    const int tooCold = msg.add(
        "The water is cold enough to stop a heart. You think better of it.");
    const int nowhereToSwim = msg.add("There is nothing here to swim in.");
    const int throneSit = msg.add(
        "You sit on the black throne. For a moment you can see the whole of Gloamdeep, every "
        "passage and pool, as plainly as your own hand. Then it is only a cold stone chair.");
    const int rest = msg.add("You sit for a moment and get your breath back.");

    const int seeLantern = msg.add(
        "A miner's lantern of dented brass with a good wick. Oil sloshes in its belly.");
    const int burning = msg.add("It burns with a small, steady flame.");
    const int seeTinderbox = msg.add("A tin box holding flint, steel and a twist of dry tinder.");
    const int seeCloak = msg.add(
        "A long cloak of soft grey wool, the colour of a moth's wing. It feels oddly warm, as "
        "if someone had only just taken it off.");
    const int seeBell = msg.add(
        "A little bell of tarnished silver, no bigger than a thimble. Its clapper is shaped "
        "like a tiny closed eye.");
    const int seeMoonstone = msg.add(
        "A stone the size of a wren's egg, milky pale, with a blue light that moves inside it "
        "like a slow tide.");
    const int seeCrown = msg.add(
        "A slender crown of silver twisted like briar. Every thorn of it is fine work.");
    const int seeBread = msg.add("Your own supper, wrapped in a cloth and brought from home.");
    const int seeFaceAsleep = msg.add(
        "The face is as tall as a barn door, cut from the living rock: a broad brow, heavy "
        "lids, a mouth shut in a sleeper's half-smile. You could swear that it breathes.");
    const int seeFaceAwake = msg.add(
        "The face's eyes are open now, mild and grey, and its mouth gapes wide enough to walk "
        "through.");
    const int seeWater = msg.add(
        "Black and perfectly still. The glow of the roof lies on it, and under the glow, "
        "nothing.");
    const int seeChasm = msg.add(
        "The chasm falls away into blue dusk. You cannot see the bottom, and the wind that "
        "comes up from it is very cold.");
    const int seeSpan = msg.add("A rib of rock no wider than a plank, worn smooth by the wind.");
    const int seeThrone = msg.add(
        "A chair cut from black rock, too big for anyone you know. Its seat is worn smooth.");
    const int seeAltar = msg.add("A plain stone block, dry above the water. Nothing is carved on it.");
    const int seeLichen = msg.add(
        "The lichen glows a soft violet, like the sky a moment after sunset. It is the only "
        "light that Gloamdeep has ever had.");
    const int seeRoots = msg.add("Grey roots, fine as hair, stirring in air that does not move.");

    // ---- Rule helpers ----
    auto& R = game.responses;
    auto on = [&R](int verb, int noun, std::vector<int> conditions, std::vector<int> actions) {
        R.push_back({verb, noun, std::move(conditions), std::move(actions)});
    };
    const std::vector<int> inTheDark = {FLAG_SET, DARK, FLAG_CLEAR, LIGHT_FLAG};
    auto darkAnd = [&inTheDark](std::vector<int> more) {
        std::vector<int> all = inTheDark;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    constexpr int any = anyWord;

    // ---- Going home, and the win ----
    on(SOUTH, any, {AT, HILLSIDE, HELD, MOONSTONE, HELD, CROWN},
       {MESSAGE, homeWin1, MESSAGE, homeWin2, GAIN, 50, SHOW_SCORE, MESSAGE, thanks, END_GAME});
    on(SOUTH, any, {AT, HILLSIDE}, {MESSAGE, homeTooSoon, STOP});

    // ---- Into and out of the dark ----
    // Going down sets the dark flag before the stair is described, and gives
    // whatever lives there a few turns before it comes.
    on(DOWN, any, {AT, MERE},
       {LET_FLAG, DARK_COUNTDOWN, darkGrace, SET_FLAG, DARK, SET_LOCATION, DROWNED_STAIR, DESCRIBE});
    on(UP, any, {AT, DROWNED_STAIR}, {CLEAR_FLAG, DARK, SET_LOCATION, MERE, DESCRIBE});
    on(DOWN, any, {AT, DROWNED_STAIR}, {MESSAGE, stairDeep, STOP});

    // ---- The stone mouth ----
    for (int way : {NORTH, IN}) {
        on(way, any, {AT, FACE_CHAMBER, FLAG_SET, FACE_AWAKE}, {SET_LOCATION, LEDGE, DESCRIBE});
        on(way, any, {AT, FACE_CHAMBER}, {MESSAGE, mouthShut, STOP});
    }

    // ---- The windy span: only the cloak keeps the wind out ----
    on(NORTH, any, {AT, LEDGE, NOT_WORN, CLOAK}, {MESSAGE, windBack, STOP});
    on(NORTH, any, {AT, LEDGE, FLAG_CLEAR, CROSSED_BEFORE},
       {MESSAGE, windCross, SET_FLAG, CROSSED_BEFORE, GAIN, 25, SET_LOCATION, THRONE_ROOM, DESCRIBE});
    on(NORTH, any, {AT, LEDGE}, {MESSAGE, windCross, SET_LOCATION, THRONE_ROOM, DESCRIBE});
    on(SOUTH, any, {AT, THRONE_ROOM, NOT_WORN, CLOAK}, {MESSAGE, windBack, STOP});
    on(SOUTH, any, {AT, THRONE_ROOM}, {MESSAGE, windCross, SET_LOCATION, LEDGE, DESCRIBE});
    on(DOWN, any, {AT, LEDGE}, {MESSAGE, fall, DIE});
    on(JUMP, any, {AT, LEDGE}, {MESSAGE, fall, DIE});
    on(JUMP, any, {}, {MESSAGE, jumpHere, STOP});

    // ---- Game commands ----
    on(LOOK, any, {}, {DESCRIBE});
    on(INVENTORY_WORD, any, {}, {INVENTORY});
    on(SCORE, any, {}, {SHOW_SCORE, STOP});
    on(QUIT, any, {}, {ASK_QUIT, STOP});
    on(SAVE, any, {}, {QUICK_SAVE, MESSAGE, saved, STOP});
    on(LOAD, any, {}, {QUICK_LOAD, DESCRIBE});
    on(HELP, any, {}, {MESSAGE, help1, MESSAGE, help2, STOP});
    on(GO, any, {}, {MESSAGE, goHow, STOP});
    on(WAIT, any, {}, {MESSAGE, waited, STOP});

    // ---- Taking ----
    // The lantern and the tinderbox can be found by touch, so that neither is
    // ever lost in the dark; anything else needs light to be found.
    on(TAKE, nounOf(LANTERN), {}, {GET, LANTERN, STOP});
    on(TAKE, nounOf(TINDERBOX), {}, {GET, TINDERBOX, STOP});
    on(TAKE, any, inTheDark, {MESSAGE, grope, STOP});
    on(TAKE, nounOf(MOONSTONE), {PRESENT, MOONSTONE, FLAG_CLEAR, MOONSTONE_FOUND},
       {GET, MOONSTONE, SET_FLAG, MOONSTONE_FOUND, MESSAGE, moonstoneFirst, GAIN, 50, STOP});
    on(TAKE, nounOf(CROWN), {PRESENT, CROWN, FLAG_CLEAR, CROWN_FOUND},
       {GET, CROWN, SET_FLAG, CROWN_FOUND, MESSAGE, crownFirst, GAIN, 50, STOP});
    on(TAKE, any, {NOUN_IS, PRESENT}, {NOUN_OBJECT, GET, STOP});
    on(TAKE, any, {NOUN_IS, ABSENT}, {MESSAGE, noSuchThing, STOP});
    on(TAKE, any, {}, {MESSAGE, cannotTake, STOP});

    // ---- Dropping; a burning lantern goes out when it is put down ----
    on(DROP_WORD, nounOf(LANTERN), {FLAG_SET, LIGHT_FLAG},
       {DROP, LANTERN, CLEAR_FLAG, LIGHT_FLAG, MESSAGE, guttered, STOP});
    on(DROP_WORD, any, {NOUN_IS, HELD}, {NOUN_OBJECT, DROP, STOP});
    on(DROP_WORD, any, {}, {MESSAGE, notCarried, STOP});

    // ---- Wearing ----
    on(WEAR_WORD, nounOf(CLOAK), {}, {WEAR, CLOAK, MESSAGE, cloakOn, STOP});
    on(WEAR_WORD, nounOf(CROWN), {}, {WEAR, CROWN, MESSAGE, crownOn, STOP});
    on(WEAR_WORD, any, {}, {MESSAGE, cannotWear, STOP});
    on(REMOVE_WORD, any, {NOUN_IS, PRESENT}, {NOUN_OBJECT, REMOVE, STOP});
    on(REMOVE_WORD, any, {}, {MESSAGE, notWorn, STOP});

    // ---- The lantern ----
    // A successful lighting runs on through three entries: it lights, scores
    // the first time, and shows the place when that was dark.
    on(LIGHT, nounOf(LANTERN), {FLAG_SET, LIGHT_FLAG}, {MESSAGE, alreadyLit, STOP});
    on(LIGHT, nounOf(LANTERN), {NOT_CARRIED, LANTERN}, {MESSAGE, holdLantern, STOP});
    on(LIGHT, nounOf(LANTERN), {NOT_CARRIED, TINDERBOX}, {MESSAGE, noTinder, STOP});
    on(LIGHT, nounOf(LANTERN), {}, {SET_FLAG, LIGHT_FLAG, MESSAGE, lit});
    on(LIGHT, nounOf(LANTERN), {FLAG_CLEAR, LIT_BEFORE}, {SET_FLAG, LIT_BEFORE, GAIN, 25});
    on(LIGHT, nounOf(LANTERN), {FLAG_SET, DARK}, {DESCRIBE});
    on(LIGHT, nounOf(LANTERN), {}, {STOP});
    on(LIGHT, any, {}, {MESSAGE, lightWhat, STOP});
    on(SNUFF, nounOf(LANTERN), {FLAG_CLEAR, LIGHT_FLAG}, {MESSAGE, notLit, STOP});
    on(SNUFF, nounOf(LANTERN), {}, {CLEAR_FLAG, LIGHT_FLAG, MESSAGE, snuffed, STOP});
    on(SNUFF, any, {}, {MESSAGE, notLit, STOP});

    // ---- The bell and the sleeping face ----
    on(RING, nounOf(BELL), {NOT_CARRIED, BELL}, {MESSAGE, needBell, STOP});
    on(RING, nounOf(BELL), {AT, FACE_CHAMBER, FLAG_CLEAR, FACE_AWAKE},
       {MESSAGE, wake1, MESSAGE, wake2, SET_FLAG, FACE_AWAKE, SWAP, SLEEPING_FACE, GAIN, 50, STOP});
    on(RING, nounOf(BELL), {AT, FACE_CHAMBER}, {MESSAGE, bellAwake, STOP});
    on(RING, nounOf(BELL), {AT, GALLERY}, {MESSAGE, bellEcho, STOP});
    on(RING, nounOf(BELL), {}, {MESSAGE, bellRing, STOP});
    on(RING, any, {}, {MESSAGE, nothingToRing, STOP});
    for (int noun : {FACE, MOUTH}) {
        on(WAKE, noun, {AT, FACE_CHAMBER, FLAG_CLEAR, FACE_AWAKE}, {MESSAGE, shout, STOP});
        on(WAKE, noun, {AT, FACE_CHAMBER}, {MESSAGE, awakeAlready, STOP});
        on(OPEN, noun, {AT, FACE_CHAMBER, FLAG_CLEAR, FACE_AWAKE}, {MESSAGE, pushLips, STOP});
    }
    on(WAKE, any, {}, {MESSAGE, nobodySleeps, STOP});
    on(OPEN, any, {}, {MESSAGE, nothingToOpen, STOP});

    // ---- Reading, eating, listening and the rest ----
    on(READ, any, inTheDark, {MESSAGE, unseen, STOP});
    on(READ, nounOf(NOTE), {PRESENT, NOTE}, {MESSAGE, noteText1, MESSAGE, noteText2, STOP});
    on(READ, any, {}, {MESSAGE, nothingWritten, STOP});
    on(EAT, nounOf(BREAD), {HELD, BREAD}, {DESTROY, BREAD, MESSAGE, ate, STOP});
    on(EAT, any, {}, {MESSAGE, notHungry, STOP});
    on(LISTEN, any, {AT, GALLERY}, {MESSAGE, gallerySounds, STOP});
    on(LISTEN, any, {FLAG_SET, DARK}, {MESSAGE, darkSounds, STOP});
    on(LISTEN, any, {AT, LEDGE}, {MESSAGE, windSounds, STOP});
    on(LISTEN, any, {}, {MESSAGE, drips, STOP});
    on(SWIM, any, {AT, MERE}, {MESSAGE, tooCold, STOP});
    on(SWIM, any, {FLAG_SET, DARK}, {MESSAGE, tooCold, STOP});
    on(SWIM, any, {}, {MESSAGE, nowhereToSwim, STOP});
    on(SIT, any, {AT, THRONE_ROOM}, {MESSAGE, throneSit, STOP});
    on(SIT, any, {}, {MESSAGE, rest, STOP});

    // ---- Examining ----
    on(EXAMINE, any, inTheDark, {MESSAGE, unseen, STOP});
    on(EXAMINE, nounOf(LANTERN), {PRESENT, LANTERN, FLAG_SET, LIGHT_FLAG},
       {MESSAGE, seeLantern, MESSAGE, burning, STOP});
    const struct {
        Thing thing;
        int message;
    } lookAt[] = {
        {LANTERN, seeLantern}, {TINDERBOX, seeTinderbox}, {CLOAK, seeCloak}, {BELL, seeBell},
        {MOONSTONE, seeMoonstone}, {CROWN, seeCrown}, {BREAD, seeBread},
    };
    for (const auto& seen : lookAt) {
        on(EXAMINE, nounOf(seen.thing), {PRESENT, seen.thing}, {MESSAGE, seen.message, STOP});
    }
    on(EXAMINE, nounOf(NOTE), {PRESENT, NOTE}, {MESSAGE, noteText1, MESSAGE, noteText2, STOP});
    for (int noun : {FACE, MOUTH}) {
        on(EXAMINE, noun, {AT, FACE_CHAMBER, FLAG_CLEAR, FACE_AWAKE}, {MESSAGE, seeFaceAsleep, STOP});
        on(EXAMINE, noun, {AT, FACE_CHAMBER}, {MESSAGE, seeFaceAwake, STOP});
    }
    for (Place p : {MERE, DROWNED_STAIR, CHAPEL}) on(EXAMINE, WATER, {AT, p}, {MESSAGE, seeWater, STOP});
    on(EXAMINE, CHASM, {AT, LEDGE}, {MESSAGE, seeChasm, STOP});
    on(EXAMINE, SPAN, {AT, LEDGE}, {MESSAGE, seeSpan, STOP});
    on(EXAMINE, SPAN, {AT, THRONE_ROOM}, {MESSAGE, seeSpan, STOP});
    on(EXAMINE, THRONE, {AT, THRONE_ROOM}, {MESSAGE, seeThrone, STOP});
    on(EXAMINE, ALTAR, {AT, CHAPEL}, {MESSAGE, seeAltar, STOP});
    on(EXAMINE, ROOTS, {AT, ROOT_CHAMBER}, {MESSAGE, seeRoots, STOP});
    on(EXAMINE, LICHEN, {FLAG_CLEAR, DARK, NOT_AT, HILLSIDE}, {MESSAGE, seeLichen, STOP});
    on(EXAMINE, any, {NOUN_IS, ABSENT}, {MESSAGE, noSuchThing, STOP});
    on(EXAMINE, any, {}, {MESSAGE, nothingSpecial, STOP});

    // ---- The status table: after every description and every command ----
    // In the dark without light the countdown falls before each command; one
    // command before it runs out comes a warning, and when it is out, death.
    // The last entry ends the turn, whatever else has happened.
    game.statuses = {
        {any, any, darkAnd({FLAG_CLEAR, DARK_COUNTDOWN}), {MESSAGE, darkDeath, DIE}},
        {any, any, darkAnd({FLAG_EQ, DARK_COUNTDOWN, 1}), {MESSAGE, darkClose}},
        {any, any, {}, {END_TURN}},
    };

    game.messages = msg.list();
    return game;
}

// Fills the quick save's snapshot with the state of a new game, so that a
// load before any save in the run goes back to the start rather than to
// zeroed bytes (a capacity of 0 would leave the player unable to take
// anything). The snapshot holds 4 bytes per object, of which the first two are
// its location and attribute bytes, then the location, score and turns (all 0
// here), then flags 0 to 20.
void seedQuickSave(Image& image, const Game& game) {
    const Address start = savegame::tapeBufferAddress;
    const std::size_t n = game.objects.size();
    for (std::size_t k = 0; k < n; ++k) {
        image.at(static_cast<Address>(start + 4 * k)) = static_cast<std::uint8_t>(game.objects[k].location);
        image.at(static_cast<Address>(start + 4 * k + 1)) = static_cast<std::uint8_t>(game.objects[k].attributes);
    }
    for (int j = 0; j < savegame::savedFlags; ++j) {
        image.at(static_cast<Address>(start + 4 * n + 5 + j)) = game.flags[static_cast<std::size_t>(j)];
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: build_demo OUTPUT\n";
        return 2;
    }
    try {
        const Game game = gloamdeep();
        Image image = build(game);
        seedQuickSave(image, game);
        std::ofstream out(argv[1], std::ios::binary);
        out << image.file();
        out.close();
        if (!out) {
            std::cerr << "build_demo: cannot write " << argv[1] << "\n";
            return 1;
        }
        std::cout << "demo database: " << image.layout.end - imageStart << " of "
                  << databaseFileSize << " bytes used\n";
    } catch (const std::exception& e) {
        std::cerr << "build_demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
