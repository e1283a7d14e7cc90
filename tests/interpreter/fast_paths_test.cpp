// The fast paths turned off (console::fastPaths): the plain code is what play
// means, and every fast path must leave play exactly as it does. The suite's
// transcripts and the fuzzers' corpora are played both ways and compared line
// by line: the output, the stuck-play count and the whole state of play,
// image included. The pass over unfit entries is also checked on its own
// against the plain loop of 1610 and 1700.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_play.h"
#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "decoder/decoder.h"
#include "harness.h"
#include "input/input.h"
#include "interpreter/interpreter.h"
#include "interpreter/rule_index.h"
#include "language/language.h"
#include "savegame/play_state.h"
#include "transcript/transcript.h"

namespace {

namespace fs = std::filesystem;
using namespace builder;
using database::Address;

// Turns every fast path off while it lives, even when an assertion fails.
struct FastPathsOff {
    FastPathsOff() { console::fastPaths = false; }
    ~FastPathsOff() { console::fastPaths = true; }
    FastPathsOff(const FastPathsOff&) = delete;
    FastPathsOff& operator=(const FastPathsOff&) = delete;
};

// Runs `play` with the fast paths on, then off.
template <typename Play>
auto bothWays(Play play) {
    auto on = play();
    const FastPathsOff off;
    return std::make_pair(std::move(on), play());
}

// What play left after the opening or after one line: what it wrote, the
// steps counted without a line, and the whole state.
struct Moment {
    std::string output;
    std::string errors;
    std::uint64_t idleSteps = 0;
    savegame::PlayState state;
};

void expectAlike(const std::vector<Moment>& on, const std::vector<Moment>& off) {
    ASSERT_EQ(on.size(), off.size());
    for (std::size_t i = 0; i < on.size(); ++i) {
        SCOPED_TRACE("after line " + std::to_string(i));
        ASSERT_EQ(on[i].output, off[i].output);
        EXPECT_EQ(on[i].errors, off[i].errors);
        EXPECT_EQ(on[i].idleSteps, off[i].idleSteps);
        EXPECT_TRUE(on[i].state == off[i].state);
    }
}

// The transcript's runs played one line at a time, each line given once the
// game waits for it, with the clocks the transcript sets.
std::vector<Moment> playLineByLine(const std::string& database, const transcript::Transcript& t) {
    std::vector<Moment> moments;
    console::InMemory world;
    world.waitForInput = true;
    world.now = transcript::defaultClock;
    const auto keep = [&] {
        moments.push_back({world.output, world.errors, interpreter::variables.idleSteps, savegame::capture()});
        world.output.clear();
        world.errors.clear();
    };
    const harness::LineTrace untraced(false);
    for (const transcript::Run& run : t.runs) {
        world.files["glo1"] = database;
        if (run.clock) world.now = *run.clock;
        console::bindInMemory(world);
        if (!interpreter::startGame()) {
            keep();
            continue;
        }
        interpreter::runStates();
        keep();
        for (const transcript::Command& command : run.commands) {
            if (interpreter::quitFlag) break;
            if (command.clock) world.now = *command.clock;
            world.input += command.text + "\n";
            interpreter::runStates();
            keep();
        }
    }
    return moments;
}

// Every transcript of the suite: the demo's, the standard library's games'
// and the starter game's.
std::vector<fs::path> transcriptFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"games/gloamdeep/transcripts", "tests/library/games", "toolkit/library"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / folder)) {
            if (entry.path().extension() == ".transcript") files.push_back(entry.path());
        }
    }
    return files;
}

TEST(FastPaths, EveryTranscriptPlaysAlikeWithTheFastPathsOff) {
    const std::vector<fs::path> files = transcriptFiles();
    ASSERT_GE(files.size(), 15u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        diagnostics::Report report;
        const auto parsed = transcript::parse(file.string(), harness::readWhole(file), report);
        ASSERT_TRUE(parsed) << report.render();
        // The starter transcript names its game after the author's: @NAME@.
        std::string game = parsed->game;
        if (const auto at = game.find("@NAME@"); at != std::string::npos) game.replace(at, 6, "starter");
        const auto database = transcript::loadForPlay((file.parent_path() / game).string(), report);
        ASSERT_TRUE(database) << report.render();

        const auto [on, off] = bothWays([&] { return playLineByLine(*database, *parsed); });
        expectAlike(on, off);

        // And the plain way gives the replies the transcript expects.
        const FastPathsOff plain;
        std::ostringstream out;
        EXPECT_TRUE(transcript::check(*parsed, *database, transcript::defaultClock, out)) << out.str();
    }
}

// ---- The fuzzers' corpora ---------------------------------------------------

struct BoundedMoment {
    fuzzing::BoundedRun run;
    std::uint64_t idleSteps = 0;
    savegame::PlayState state;
};

template <typename Play>
void expectBoundedAlike(const std::string& name, Play play) {
    SCOPED_TRACE(name);
    const auto [on, off] = bothWays([&] {
        BoundedMoment m{play(), 0, {}};
        m.idleSteps = interpreter::variables.idleSteps;
        m.state = savegame::capture();
        return m;
    });
    ASSERT_EQ(on.run.output, off.run.output);
    EXPECT_EQ(on.run.errors, off.run.errors);
    EXPECT_EQ(on.run.files, off.run.files);
    EXPECT_EQ(on.run.cut, off.run.cut);
    EXPECT_EQ(on.idleSteps, off.idleSteps);
    EXPECT_TRUE(on.state == off.state);
}

std::map<std::string, std::string> corpus(const char* name) {
    std::map<std::string, std::string> inputs;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "fuzz/corpus" / name)) {
        inputs[entry.path().filename().string()] = harness::readWhole(entry.path());
    }
    EXPECT_FALSE(inputs.empty()) << name;
    return inputs;
}

// Each word of a game alone, then the first with each object's noun, and the
// answers to the questions a game may ask last.
std::string scriptOfWords(const Game& game) {
    std::string script;
    for (const Word& w : game.words) script += w.text + "\n";
    for (const Word& w : game.words) {
        if (w.number >= 128 && !game.words.empty()) script += game.words.front().text + " " + w.text + "\n";
    }
    return script + "save\ny\nload\ny\ny\ny\n";
}

TEST(FastPaths, ThePlayCorpusPlaysAlike) {
    // As the fuzzer cuts them: the database, the typed lines, and after
    // "#GSAVE" a save file.
    for (const auto& [name, bytes] : corpus("play")) {
        std::string database = bytes.substr(0, database::databaseFileSize);
        database.resize(database::databaseFileSize, '\0');
        std::string input = bytes.size() > database::databaseFileSize ? bytes.substr(database::databaseFileSize) : "";
        std::map<std::string, std::string> files{{"glo1", database}};
        if (const auto marker = input.find("#GSAVE"); marker != std::string::npos) {
            files["GSAVE"] = input.substr(marker + 6);
            input.resize(marker);
        }
        expectBoundedAlike(name, [&] { return fuzzing::boundedPlay(files, input, fuzzing::Keep::ALL); });
    }
}

TEST(FastPaths, TheRestoreCorpusPlaysAlike) {
    const std::map<std::string, std::string> demo{{"glo1", fuzzing::demoDatabase()}};
    for (const auto& [name, bytes] : corpus("restore")) {
        std::map<std::string, std::string> files = demo;
        files["GSAVE"] = bytes;
        expectBoundedAlike(name, [&] {
            return fuzzing::boundedResume(fuzzing::waitingGame(demo), files, std::string(fuzzing::restoreScript),
                                          fuzzing::Keep::ALL, 7, fuzzing::restoreBounds);
        });
    }
}

TEST(FastPaths, TheCompileCorpusPlaysAlike) {
    std::size_t played = 0;
    for (const auto& [name, source] : corpus("compile")) {
        diagnostics::Report report;
        const auto compiled = language::compile(name, source, report);
        if (!compiled) continue;  // most of the corpus is fragments and faults
        ++played;
        const std::string script = scriptOfWords(compiled->game);
        expectBoundedAlike(name, [&] {
            return fuzzing::boundedPlay({{"glo1", compiled->image.file()}}, script, fuzzing::Keep::ALL);
        });
    }
    EXPECT_GE(played, 3u);
}

TEST(FastPaths, TheImageCorpusPlaysAlike) {
    for (const auto& [name, bytes] : corpus("image")) {
        std::string database = bytes.substr(0, database::databaseFileSize);
        database.resize(database::databaseFileSize, '\0');
        const std::string script = scriptOfWords(decoder::decode(database).game);
        expectBoundedAlike(name, [&] {
            return fuzzing::boundedPlay({{"glo1", database}}, script, fuzzing::Keep::ALL);
        });
    }
}

// ---- Layouts the index must not carry over ----------------------------------

// A game of many response entries for few verbs, so that the pass has work.
Game manyEntries() {
    Game game = harness::smallGame();
    game.words = {{10, "look"}, {20, "wait"}, {30, "sing"}, {130, "box"}, {131, "lamp"}};
    for (int n = 0; n < 12; ++n) {
        game.responses.push_back({n % 3 == 0 ? 30 : 99, n % 4 == 0 ? 130 : anyWord, {}, {database::MESSAGE, n}});
    }
    game.responses.push_back({10, anyWord, {}, {database::MESSAGE, 20}});
    game.responses.push_back({20, 131, {}, {database::MESSAGE, 21}});
    return game;
}

std::vector<Moment> playGames(const std::vector<std::string>& databases, const char* script) {
    std::vector<Moment> moments;
    for (const std::string& database : databases) {
        const console::InMemory world = harness::play(database, script);
        moments.push_back({world.output, world.errors, interpreter::variables.idleSteps, savegame::capture()});
    }
    return moments;
}

// A table's address as a database file's header gives it.
Address tableIn(const std::string& bytes, database::Table t) {
    const std::size_t slot = 4 * static_cast<std::size_t>(t);
    return static_cast<Address>(static_cast<unsigned char>(bytes[slot]) +
                                256 * static_cast<unsigned char>(bytes[slot + 1]));
}

TEST(FastPaths, GamesOfOtherLayoutsPlayedInTurnScanAlike) {
    // The same rules at other addresses, played one after another in one
    // process: an index or a cursor kept from the game before would scan the
    // next game's tables at the old addresses.
    Game shifted = manyEntries();
    shifted.objects.push_back({database::NOWHERE, 0, "a spare object, moving the tables after it"});
    Game fewer = manyEntries();
    fewer.responses.erase(fewer.responses.begin(), fewer.responses.begin() + 5);
    const std::vector<std::string> databases{build(manyEntries()).file(), build(shifted).file(), build(fewer).file(),
                                             build(manyEntries()).file()};
    EXPECT_NE(tableIn(databases[0], database::Table::RESPONSES), tableIn(databases[1], database::Table::RESPONSES));
    EXPECT_NE(tableIn(databases[0], database::Table::STATUS), tableIn(databases[2], database::Table::STATUS));
    const char* script = "look\nsing\nsing box\nwait lamp\nwait\nlook box\n";
    const auto [on, off] = bothWays([&] { return playGames(databases, script); });
    expectAlike(on, off);
}

TEST(FastPaths, AStatusTableJustPastTheResponseTablesEndScansAlike) {
    // A pass that reaches the response table's end marker leaves the entry
    // after it as where the next would go on from; here the status table
    // starts right there, so the next pass must not take it for the response
    // table's. The response table is ended early, at an entry made (0, 0),
    // and the entry after it, one that ends the turn, is the status table.
    Game game = manyEntries();
    game.responses.push_back({99, 99, {}, {}});
    game.responses.push_back({anyWord, anyWord, {}, {database::END_TURN}});
    std::string bytes = build(game).file();
    const std::size_t responses = tableIn(bytes, database::Table::RESPONSES) - database::imageStart;
    const std::size_t end = responses + database::ruleEntryWidth * (game.responses.size() - 2);
    bytes[end] = bytes[end + 1] = 0;
    const auto status = static_cast<Address>(end + database::ruleEntryWidth + database::imageStart);
    const std::size_t slot = 4 * static_cast<std::size_t>(database::Table::STATUS);
    bytes[slot] = static_cast<char>(status & 0xFF);
    bytes[slot + 1] = static_cast<char>(status >> 8);

    const auto [on, off] = bothWays([&] { return playGames({bytes}, "sing\nlook\nsing\nwait lamp\n"); });
    expectAlike(on, off);
    EXPECT_NE(on.front().output.find("?message 20\n?"), std::string::npos) << on.front().output;
}

// ---- The pass on its own ------------------------------------------------------

// What 1610 and 1700 do step by step from p: the entries turned away before
// the first that fits or ends the table, at most `most` of them.
interpreter::PassedOver plainPass(Address p, int verb, int noun, std::uint64_t most) {
    for (std::uint32_t k = 0;; ++k) {
        const auto e = static_cast<Address>(p + database::ruleEntryWidth * k);
        if (k == most || database::isTableEnd(e)) return {k, false};
        if (interpreter::fits(database::peek(e), verb) && interpreter::fits(database::peek(e + 1), noun)) {
            return {k, true};
        }
    }
}

TEST(RuleIndex, PassesExactlyTheEntriesThePlainLoopTurnsAway) {
    // Every starting entry, verb, noun and bound; verb byte 0 with a noun
    // byte other than 0 is an entry, not the end. Each pass starts where the
    // last stopped too, as the scan goes on after an entry, so that the
    // cursor is used as well as the index, and one of them for another verb.
    Game game = harness::smallGame();
    game.words = {{0, "up"}, {10, "look"}, {20, "wait"}, {130, "box"}};
    const int verbs[] = {0, 10, 20, 99, 255, 10, 0, 20, 10, 10, 99, 20};
    const int nouns[] = {5, anyWord, 130, anyWord, anyWord, 130, anyWord, 131, 131, anyWord, 130, anyWord};
    for (std::size_t n = 0; n < std::size(verbs); ++n) game.responses.push_back({verbs[n], nouns[n], {}, {}});
    console::InMemory world;
    ASSERT_TRUE(harness::load(world, build(game).file()));
    const Address table = database::responseTable;
    const std::size_t entries = game.responses.size() + 1;  // and the end
    for (const int verb : {-1, 0, 10, 20, 99, 254, 255}) {
        for (const int noun : {-1, 0, 5, 130, 131, 255}) {
            for (const std::uint64_t most : {1u, 2u, 3u, 5u, 1000u}) {
                for (std::size_t start = 0; start < entries; ++start) {
                    SCOPED_TRACE(testing::Message()
                                 << "verb " << verb << " noun " << noun << " most " << most << " from entry " << start);
                    auto p = static_cast<Address>(table + database::ruleEntryWidth * start);
                    for (int passes = 0; passes < 4; ++passes) {
                        // The third pass is for another verb, from where
                        // the last stopped: the cursor is the verb's alone.
                        const int v = passes == 2 ? (verb == 20 ? 10 : 20) : verb;
                        const auto expected = plainPass(p, v, noun, most);
                        const auto passed = interpreter::passUnfitEntries(p, v, noun, most);
                        ASSERT_EQ(passed.entries, expected.entries);
                        ASSERT_EQ(passed.nextFits, expected.nextFits);
                        p = static_cast<Address>(p + database::ruleEntryWidth * (passed.entries + 1));
                        if (p >= table + database::ruleEntryWidth * entries) break;
                    }
                }
            }
        }
    }
}

TEST(RuleIndex, ATableRunningOffTheImageIsPassedAsThePlainLoopPassesIt) {
    // A response table without its end marker in the image is not indexed:
    // the pass goes entry by entry while both word bytes lie in the image,
    // and leaves the entry it stopped at to the states. Entry 3 is for verb
    // 10, the others for verb 99.
    console::InMemory world;
    ASSERT_TRUE(harness::load(world, build(harness::smallGame()).file()));
    for (const Address start : {0x5DC0, 0x5DC1, 0x5DE9, 0x5DEA, 0x5DFD, 0x5DFE}) {
        savegame::PlayState moved = savegame::capture();
        moved.loaded.tables[static_cast<std::size_t>(database::Table::RESPONSES)] = start;
        savegame::restore(moved);
        for (long k = 0; start + database::ruleEntryWidth * k <= database::imageEnd; ++k) {
            database::poke(start + database::ruleEntryWidth * k, k == 3 ? 10 : 99);
            database::poke(start + database::ruleEntryWidth * k + 1, anyWord);
        }
        const std::uint64_t inImage =
            start < database::imageEnd ? (database::imageEnd - 1u - start) / database::ruleEntryWidth + 1 : 0;
        for (const int verb : {10, 20}) {
            SCOPED_TRACE(testing::Message() << "from " << start << " verb " << verb);
            const auto passed = interpreter::passUnfitEntries(start, verb, -1, 1000);
            const auto expected = plainPass(start, verb, -1, 1000);
            if (expected.entries < inImage) {
                EXPECT_EQ(passed.entries, expected.entries);
                EXPECT_EQ(passed.nextFits, expected.nextFits);
            } else {
                EXPECT_EQ(passed.entries, inImage);
                EXPECT_FALSE(passed.nextFits);
            }
        }
    }
}

}  // namespace
