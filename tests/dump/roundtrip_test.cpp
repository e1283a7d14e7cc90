// The decompiler's promises, with the compiler: a dumped database compiles to
// one that plays the same; dumping is a fixed point; and a compiled source
// comes back byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "decoder/decoder.h"
#include "dump/dump.h"
#include "fixtures.h"
#include "language/language.h"

namespace {

using namespace fixtures;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string demo() { return readFile(DEMO_DATABASE); }

// The demo with its quick-save area holding a saved game, as a database
// writer may leave it: more than the language can say.
std::string demoWithSeed() {
    std::string bytes = demo();
    for (long a = 0x58E0; a < 0x58E0 + 26; ++a) bytes.at(static_cast<std::size_t>(a - 0x2A00)) = '\x01';
    return bytes;
}

// The demo with a location byte 255 at object 5: play's walks of the object
// table stop there, but the rules still reach the later objects (the note
// among them) by number.
std::string demoWithEarlyEnd() {
    std::string bytes = demo();
    bytes.at(0x2A30 - 0x2A00) = '\xFF';
    return bytes;
}

std::string compiled(const std::string& source) {
    diagnostics::Report report;
    const std::optional<language::Compiled> c = language::compile("dumped.gloam", source, report);
    EXPECT_FALSE(report.hasErrors()) << report.render() << "\n" << source.substr(0, 2000);
    return c ? c->image.file() : std::string();
}

// A malformed database: the object table runs on without its end marker.
std::string noEndMarker() {
    builder::Image im = build(harness::smallGame());
    im.setWord(0x2A00, 0x5CF0);
    return im.file();
}

struct Database {
    const char* name;
    std::string bytes;
    std::string script;
};

std::vector<Database> databases() {
    Game shared = harness::smallGame();
    shared.locations = {{"in a hub.", {{0, 1}, {1, 2}}}, {"in a spoke.", {{9, 0}}}, {"in a spoke.", {{9, 0}}}};
    // The crate starts carried while flag 1 says nothing is.
    shared.objects = {{0, 0, "a box"}, {CARRIED, 0, "a crate"}, {2, 0, "a chest"}};
    // The chest's nouns are split by another word: they stay words of their own.
    shared.words = {{0, "N"}, {130, "CHEST"}, {1, "S"}, {9, "BACK"}, {10, "LOOK"}, {130, "TRUNK"}, {129, "CRATE"}};
    shared.statuses = {{anyWord, anyWord, {AT, 1}, {MESSAGE, 5}},
                       {anyWord, anyWord, {AT, 1}, {MESSAGE, 5}},
                       {anyWord, anyWord, {}, {END_TURN}}};
    const std::string walk = "N\nBACK\nS\nLOOK\nBACK\nTRUNK\nLOOK CHEST\nLOOK CRATE\n";
    // A text of every byte but the carriage return that ends it, a gap of
    // empty messages below it, and flags above 20 with values, named or not.
    Game bytes = harness::smallGame();
    std::string every;
    for (int c = 0; c < 256; ++c) {
        if (c != 13) every += static_cast<char>(c);
    }
    bytes.messages.resize(41);
    bytes.messages[40] = every;
    bytes.objects[0].description = every.substr(1, 200);
    bytes.words.push_back({200, every.substr(100, 20)});
    bytes.flags[25] = 200;
    bytes.flags[60] = 7;
    bytes.responses.push_back({200, anyWord, {FLAG_EQ, 25, 200}, {MESSAGE, 40, INC_FLAG, 25}});
    return {
        {"the small game", bytesOf(harness::smallGame()), "look\nlook box\nbox\nfoo\n"},
        {"a game of everything", bytesOf(richGame()), scriptFor(richGame())},
        {"shared lists and texts, split nouns", bytesOf(shared), walk},
        {"every byte in a text, gaps, flags above 20", bytesOf(bytes), "look\n" + every.substr(100, 20) + "\nlook\n"},
        {"the demo", demo(), scriptFor(decoder::decode(demo()).game)},
        {"the demo with a seeded quick-save area", demoWithSeed(), "load\nlook\n"},
        {"the demo with its object table ended early", demoWithEarlyEnd(),
         "read note\n" + scriptFor(decoder::decode(demoWithEarlyEnd()).game)},
        {"a database without an end marker", noEndMarker(), "look\n"},
    };
}

// Each command in a game of its own, then the whole script in one.
void expectSamePlay(const std::string& expected, const std::string& actual, const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_EQ(harness::play(expected, line + "\n").output, harness::play(actual, line + "\n").output) << line;
    }
    EXPECT_EQ(harness::play(expected, script).output, harness::play(actual, script).output);
}

TEST(RoundTrip, ADumpedDatabaseCompilesToOneThatPlaysTheSame) {
    for (const Database& d : databases()) {
        SCOPED_TRACE(d.name);
        const std::string source = dump::decompile(d.bytes);
        const std::string rebuilt = compiled(source);
        ASSERT_EQ(database::databaseFileSize, rebuilt.size());
        EXPECT_TRUE(decoder::decode(d.bytes).game == decoder::decode(rebuilt).game);
        expectSamePlay(d.bytes, rebuilt, d.script);
    }
}

TEST(RoundTrip, DumpingIsAFixedPoint) {
    for (const Database& d : databases()) {
        SCOPED_TRACE(d.name);
        const std::string source = dump::decompile(d.bytes);
        EXPECT_EQ(source, dump::decompile(compiled(source)));
    }
}

TEST(RoundTrip, ADatabaseTheLanguageCannotSayComesBackByteForByte) {
    for (const std::string& bytes : {demoWithSeed(), noEndMarker(), demoWithEarlyEnd()}) {
        const std::string source = dump::decompile(bytes);
        EXPECT_EQ(0u, source.rfind("# This database is written as a raw image", 0));
        EXPECT_EQ(bytes, compiled(source));
    }
}

// The first `gloam` block of the language's own page: a game as authors write it.
std::string documentedGame() {
    const std::string page = readFile(std::string(SOURCE_DIR) + "/docs/language.md");
    const std::size_t start = page.find("```gloam\n");
    if (start == std::string::npos) return {};
    const std::size_t body = start + 9;
    return page.substr(body, page.find("```", body) - body);
}

// A source with pins, gaps, raw codes, noun lines, inline messages and
// synonyms declared in two places.
constexpr const char* pinnedSource = R"(
direction north "N" "NORTH"
direction down @5 "D"
word take "TAKE"
word wait @40 "WAIT" "Z"
word take "GET"
flag capacity = 2
flag tide @12 = 3
flag far @30
attribute lit
message in_the_dark "Dark."
message dark_1 "One."
message dark_2 "Two."
message dark_3 "Three."
message opening "Hello._"
message unknown_1 "What?"
message unknown_2 "Eh?"
message late @40 "Late."
location top "at the top._"
  north -> top
  down -> bottom
location bottom @3 "at the bottom._"
  north -> top
object lamp "a lamp" at bottom
  noun "LAMP"
  attributes lit | 0x40
object coin "a coin" carried
on take lamp
  if present lamp
  if raw 77 1
  get lamp
  stop
on wait *
  message "You wait."
  inc_flag tide
  noun_object attr_or lit
  raw 99 1 2
every turn on * lamp
  if flag_eq far 0
  message late
every turn
  end_turn
)";

TEST(RoundTrip, ACompiledSourceComesBackByteForByte) {
    const std::string documented = documentedGame();
    ASSERT_FALSE(documented.empty());
    const std::string demoSource = readFile(std::string(SOURCE_DIR) + "/games/gloamdeep/gloamdeep.gloam");
    ASSERT_FALSE(demoSource.empty());
    for (const std::string& source : {documented, std::string(pinnedSource), demoSource}) {
        const std::string built = compiled(source);
        ASSERT_EQ(database::databaseFileSize, built.size());
        const std::string again = compiled(dump::decompile(built));
        EXPECT_TRUE(built == again) << dump::decompile(built);
    }
}

}  // namespace

namespace {

// Databases a byte or a few away from a good one: whatever the decompiler
// makes of them (a source or a raw image) compiles to a database that plays
// the same, and dumps the same again.
TEST(RoundTrip, DatabasesNearAGoodOneKeepBothPromises) {
    std::mt19937 random(11);
    const std::string good = bytesOf(richGame());
    const std::string script = "N\nS\nD\nTAKE LAMP\nLOOK\nGET COIN\nQUIT\n";
    int sources = 0;
    for (int k = 0; k < 40; ++k) {
        std::string bytes = good;
        for (int n = 0; n <= k % 3; ++n) {
            // Most changes land in the tables, where they matter.
            const std::size_t at = random() % 0x300;
            bytes[at] = static_cast<char>(random() & 0xFF);
        }
        const std::string source = dump::decompile(bytes);
        if (source.rfind("# This database is written as a raw image", 0) != 0) ++sources;
        const std::string rebuilt = compiled(source);
        ASSERT_EQ(database::databaseFileSize, rebuilt.size()) << k;
        EXPECT_EQ(harness::play(bytes, script).output, harness::play(rebuilt, script).output) << k;
        EXPECT_EQ(source, dump::decompile(rebuilt)) << k;
    }
    EXPECT_GT(sources, 5);  // not every change makes a raw image
}

}  // namespace
