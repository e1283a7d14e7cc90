// The decompiler's source form, its raw-image fallback, and `gloam dump`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dump/dump.h"
#include "fixtures.h"
#include "gloam/commands.h"

namespace {

using namespace fixtures;

// Small enough for its whole source to be compared, yet with a reason for most output rules: TAKE
// and GET are synonyms parted by another word, the word numbers jump from 1 to 12, message 14
// needs escapes, and flag 5 has no fixed name while flag 20 has.
Game goldenGame() {
    Game g;
    g.objects = {{0, 0, "a brass lamp"}};
    g.locations = {{"in a narrow cleft._", {{0, 1}}}, {"on a ledge._", {{1, 0}}}};
    g.words = {{0, "N"}, {1, "S"}, {12, "TAKE"}, {128, "LAMP"}, {12, "GET"}};
    g.messages.assign(23, "");
    g.messages[0] = "Dark.";
    g.messages[14] = "Hi \"you\"\\_";
    g.messages[21] = "What?";
    g.messages[22] = "Eh?";
    g.flags[20] = 2;
    g.flags[5] = 1;
    g.responses = {{12, 128, {PRESENT, 0}, {GET, 0, STOP}}};
    g.statuses = {{anyWord, anyWord, {}, {END_TURN}}};
    return g;
}

// The complete text is compared, so any change of wording, spacing or order shows up here. A pin
// such as @12 appears where a number does not follow from the one before; GET needs none because
// take is already declared. Messages 4 to 13 and 15 to 20 are empty and unnamed, so they are
// missing from the source.
TEST(Decompile, WritesAReadableSourceInNumberAndVocabularyOrder) {
    EXPECT_EQ(R"(# Written by gloam dump: 2 locations, 1 object, 5 words, 23 messages, 1 response, 1 every-turn rule.

# ---- Flags ----

flag flag_5 @5 = 1  # 5
flag capacity = 2  # 20

# ---- Messages (the empty ones that nothing names are left to the compiler) ----

message in_the_dark "Dark."  # 0
message dark_1 ""  # 1
message dark_2 ""  # 2
message dark_3 ""  # 3
message opening "Hi \"you\"\\_"  # 14
message unknown_1 "What?"  # 21
message unknown_2 "Eh?"  # 22

# ---- Locations (number 0 is where play starts) ----

location narrow_cleft "in a narrow cleft._"  # 0
  n -> ledge

location ledge "on a ledge._"  # 1
  s -> narrow_cleft

# ---- Words, and the objects their nouns name (in vocabulary order) ----

direction n "N"  # 0
direction s "S"  # 1
word take @12 "TAKE"  # 12

object brass_lamp "a brass lamp" at narrow_cleft  # 0
  noun "LAMP"  # word 128

word take "GET"  # 12

# ---- Responses (scanned after a command no exit takes) ----

on take brass_lamp  # response 0
  if present brass_lamp
  get brass_lamp
  stop

# ---- Every turn (scanned at the start of every turn and after every command) ----

every turn  # status 0
  end_turn
)",
              dump::decompile(bytesOf(goldenGame())));
}

TEST(Decompile, WritesEachConstructAsTheLanguageSaysIt) {
    const std::string source = dump::decompile(bytesOf(richGame()));
    // Fragments to be found anywhere in the source. Those ending in a line break also prove that
    // nothing follows on that line; the others check just the beginning of a longer one.
    const char* lines[] = {
        "direction d @5 \"D\"  # 5\n",  // a gap before it
        "word quit \"QUIT\"  # 9\n",    // the next free number needs no pin
        "word take \"GET\"  # 12\n",    // synonyms split in the vocabulary
        "flag flag_7 @7 = 3  # 7\n",
        "flag flag_30 @30 = 9  # allow flag-not-saved\n",      // kept as the game has it
        "message tab_here \"tab\\x09here \\xC3\\xA9 \\x01\"",  // bytes outside the printable range
        "message message_6 \"\"  # 6\n",                       // empty, but a rule names it
        "object lucky_coin \"a \\\"lucky\\\" coin\" carried  # 1\n",
        // An object with its nouns where they stand in the vocabulary, one without after the words.
        "word take \"GET\"  # 12\nword look @40 \"LOOK\" \"L\"  # 40\n\nobject lucky_coin",
        "object woollen_cloak \"a woollen cloak\" worn  # 2\n  noun \"CLOAK\"  # word 130\n  attributes 0x40\n",
        "# ---- Objects without nouns of their own ----\n\nobject brass_lamp_2 \"a brass lamp\" nowhere  # 3\n",
        "object iron_key_bar \"an iron key\\\\bar\" at hall  # 4\n",
        "location hall \"in the hall of the mountain king._\"  # 2\n  s -> narrow_cleft\n",
        "location location_3 \"\"  # 3\n",  // empty, but set_location names it
        "on n 7  # response 2\n  if noun_is attr_any 0x40\n  noun_object attr_or 0x02\n  say_ok\n  end_turn\n",
        "  stop\n  # never reached: the list has ended\n  message tab_here  # allow unreachable\n",
        "  if raw 77 1 2  # no such code: play stops here with its error\n  skip\n  set_location location_3\n",
        "on * lucky_coin  # response 5\n  if flag_set flag_30\n  raw 99 4  # no such code",
        "  noun_object say_ok\n  let_flag flag_30 1\n",
        "every turn  # status 0\n  if at hall\n  if fail\n  message message_6\n",
    };
    for (const char* line : lines) EXPECT_NE(std::string::npos, source.find(line)) << line << "\nin:\n" << source;
}

// Nouns split by another word in the vocabulary cannot all be an object's
// `noun` lines, so they stay words of their own.
TEST(Decompile, WritesSplitNounsAsPinnedWords) {
    // TAKE stands between the two synonyms of noun 128. Gathering both under the object would
    // change the vocabulary order, so they become two word lines, the first with the pin and the
    // second without.
    Game g = goldenGame();
    g.words = {{128, "LAMP"}, {12, "TAKE"}, {128, "LANTERN"}};
    const std::string source = dump::decompile(bytesOf(g));
    // The word goes by its longest synonym.
    EXPECT_NE(std::string::npos, source.find("word lantern @128 \"LAMP\"  # 128, the noun of object brass_lamp\n"
                                             "word take @12 \"TAKE\"  # 12\n"
                                             "word lantern \"LANTERN\"  # 128, the noun of object brass_lamp\n"))
        << source;
    // The blank line directly after the object shows that it was given no noun lines.
    EXPECT_NE(std::string::npos, source.find("object brass_lamp \"a brass lamp\" at narrow_cleft  # 0\n\n"));
}

// The rows of an `image` block back into bytes.
std::string imageBytes(const std::string& source) {
    // The source must contain an image block. The 7 skips the searched text itself, two line
    // breaks and the five letters between them, so reading starts at the first row.
    std::istringstream in(source.substr(source.find("\nimage\n") + 7));
    std::string bytes, line;
    long expected = 0x2A00;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string address;
        row >> address;
        // Rows must follow on without a gap, 16 bytes apart from 0x2A00 on. stol stops at the
        // colon behind the address, so it need not be cut off.
        EXPECT_EQ(expected, std::stol(address, nullptr, 16)) << line;
        std::string byte;
        while (row >> byte) bytes += static_cast<char>(std::stoi(byte, nullptr, 16));
        expected += 16;
    }
    return bytes;
}

TEST(Decompile, WritesARawImageWithTheReasonsWhenTheLanguageCannotSayIt) {
    builder::Image im = build(harness::smallGame());
    im.setWord(0x2A00, 0x5CF0);  // the object table runs off the image
    const std::string bytes = im.file();
    const std::string source = dump::decompile(bytes);
    // rfind with position 0 matches at the very start or not at all, so this tests a prefix.
    EXPECT_EQ(0u, source.rfind("# This database is written as a raw image: its structure cannot be said\n"
                               "# in the language without changing how it plays.\n",
                               0));
    // Four entries of 4 bytes fit from 0x5CF0 on, which puts the missing end marker at 0x5D00, one
    // past the image.
    EXPECT_NE(std::string::npos,
              source.find("#   0x5D00: object table: no end marker (255) before the end of the image\n"));
    // Words are stored low byte first, so the patched 0x5CF0 appears as F0 5C.
    EXPECT_NE(std::string::npos, source.find("\nimage\n  2A00: F0 5C 00 00 "));
    EXPECT_EQ(bytes, imageBytes(source));
}

TEST(Decompile, WritesARawImageWhenTheGameWouldNotFitLaidOutAgain) {
    // Every message starts inside one long text: 256 texts once laid out apart.
    builder::Image im = build(harness::smallGame());
    const Address text = 0x4000;
    // One text of 250 letters and its carriage return serves all 256 messages, each starting up to
    // 199 letters into it. Stored apart, the 200 different texts would need 250 + 249 + ... + 51 =
    // 30,100 letters, far more than the 13,056 bytes of an image.
    for (int k = 0; k < 250; ++k) im.at(static_cast<Address>(text + k)) = 'a';
    im.at(static_cast<Address>(text + 250)) = 13;
    im.setWord(0x2A18, 0x4200);
    for (int n = 0; n < 256; ++n) im.setWord(static_cast<Address>(0x4200 + 2 * n), text + n % 200);
    const std::string source = dump::decompile(im.file());
    // The cause here is size and not a structural fault, so the reason in the heading is a
    // different one, but the bytes must survive just the same.
    EXPECT_NE(std::string::npos, source.find("#   laid out again, it would not fit: the game does not fit"))
        << source.substr(0, 400);
    EXPECT_EQ(im.file(), imageBytes(source));
}

// ---- gloam dump --------------------------------------------------------------

struct CommandRun {
    int status;
    std::string out, err;
};

// Runs the command inside the test process with both streams captured. The arguments start after
// the command's own name.
CommandRun dumpWith(const gloam::Args& args) {
    std::ostringstream out, err;
    const int status = gloam::dumpCommand(args, out, err);
    return {status, out.str(), err.str()};
}

class DumpCommand : public ::testing::Test {
protected:
    // Returns the path of the new file, ready to be passed as an argument.
    std::string write(const std::string& name, const std::string& bytes) { return folder_.write(name, bytes); }
    harness::Folder folder_;
};

TEST_F(DumpCommand, WritesTheSourceToStandardOutputOrAFile) {
    const std::string bytes = bytesOf(goldenGame());
    const std::string glo1 = write("glo1", bytes);
    const CommandRun toOut = dumpWith({glo1});
    EXPECT_EQ(0, toOut.status);
    EXPECT_EQ(dump::decompile(bytes), toOut.out);
    EXPECT_EQ("", toOut.err);

    const std::string target = (folder_.path / "game.gloam").string();
    // With -o the source goes to the file and standard output stays empty.
    const CommandRun toFile = dumpWith({glo1, "-o", target});
    EXPECT_EQ(0, toFile.status);
    EXPECT_EQ("", toFile.out);
    // Opened in binary so that line ends are compared exactly as they were written.
    std::ifstream in(target, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_EQ(dump::decompile(bytes), written.str());
}

TEST_F(DumpCommand, ReportsBadInputWithStatusOne) {
    const std::string missing = (folder_.path / "nothing").string();
    const std::string shortFile = write("short", "abc");
    // A valid database, so that the cases using it fail because of the argument that follows it
    // and not because of the file.
    const std::string good = write("glo1", bytesOf(goldenGame()));
    // Status 1 stands for a file that cannot be used, status 2 for a wrong command line.
    struct Case {
        gloam::Args args;
        int status;
        std::string err;
    } cases[] = {
        {{missing}, 1, "gloam dump: cannot open '" + missing + "': No such file or directory\n"},
        {{folder_.path.string()}, 1, "gloam dump: cannot read '" + folder_.path.string() + "': it is a directory\n"},
        {{shortFile}, 1, "gloam dump: '" + shortFile + "' holds 3 bytes; a game database holds exactly 13,056\n"},
        {{good, "-o", (folder_.path / "no" / "such" / "dir.gloam").string()}, 1, "gloam dump: "},
        {{}, 2, "gloam dump: no database given\n"},
        {{good, "-o"}, 2, "gloam dump: '-o' needs a file name\n"},
        {{good, "--fast"}, 2, "gloam dump: unknown option '--fast'\n"},
        {{good, good}, 2, "gloam dump: only one database at a time"},
    };
    for (const Case& c : cases) {
        const CommandRun r = dumpWith(c.args);
        EXPECT_EQ(c.status, r.status) << c.err;
        // Compared as a prefix: the case of the unwritable target gives just the command's name,
        // and others may be followed by more text.
        EXPECT_EQ(0u, r.err.rfind(c.err, 0)) << r.err;
        // A failed run must leave standard output empty, so that redirected output never holds
        // half a source.
        EXPECT_EQ("", r.out);
    }
}

// Asking for help counts as success: status 0, with the text on standard output rather than among
// the errors.
TEST_F(DumpCommand, HelpDescribesTheCommand) {
    const CommandRun r = dumpWith({"--help"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.rfind("usage: gloam dump DATABASE [-o GAME.gloam]\n", 0));
    EXPECT_NE(std::string::npos, r.out.find("-o FILE"));
}

}  // namespace
