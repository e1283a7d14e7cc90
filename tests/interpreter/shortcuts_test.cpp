// With the trace off, the scan passes over entries that cannot fit the
// command and takes its fixed next steps without going back to the loop. With
// it on, every step goes through the loop. Both must leave play exactly
// alike: the same output (but for the trace lines), the same state of play,
// and the stuck-play rule stopping at the same step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "harness_sources.h"
#include "interpreter/interpreter.h"
#include "savegame/play_state.h"

namespace {

using namespace builder;
using database::END_TURN;

// The output with every trace line "[n]\n" taken out, wherever it stands (it
// may follow a prompt on its line).
std::string withoutTraceLines(const std::string& traced) {
    std::string plain;
    plain.reserve(traced.size() / 4);
    for (std::size_t at = 0; at < traced.size();) {
        std::size_t end = at + 1;
        while (traced[at] == '[' && end < traced.size() && traced[end] >= '0' && traced[end] <= '9') ++end;
        if (traced[at] == '[' && end > at + 1 && traced.compare(end, 2, "]\n") == 0) {
            at = end + 2;
        } else {
            plain += traced[at++];
        }
    }
    return plain;
}

struct Played {
    console::InMemory world;
    savegame::PlayState state;
};

Played play(const std::string& database, const std::string& input, bool trace) {
    Played run{harness::play(database, input, trace ? std::vector<std::string>{"trace"} : std::vector<std::string>{}),
               {}};
    run.state = savegame::capture();
    return run;
}

TEST(Shortcuts, EveryDemoTranscriptEndsInTheSameStateWithTheTraceOnAndOff) {
    const std::string& database = harness::demoDatabase();
    for (const auto& lines : harness::demoScripts()) {
        const Played plain = play(database, harness::typed(lines), false);
        const Played traced = play(database, harness::typed(lines), true);
        ASSERT_EQ(plain.world.output, withoutTraceLines(traced.world.output)) << "first command: " << lines.front();
        EXPECT_TRUE(plain.state == traced.state) << "first command: " << lines.front();
        EXPECT_EQ(plain.state.variables.idleSteps, traced.state.variables.idleSteps);
    }
}

TEST(Shortcuts, TheStuckPlayLimitStopsAtTheSameStepAmongEntriesPassedOver) {
    // A status table of entries for a verb never typed, then one that passes
    // and does nothing: the scan goes round for ever. Among the table sizes
    // the limit falls inside the entries passed over for some, elsewhere in
    // the round for others; the state it stops in must be the same.
    bool stoppedAmongThem = false;
    for (const int unfit : {1, 2, 5, 8}) {
        SCOPED_TRACE(unfit);
        Game game = harness::smallGame();
        game.statuses.assign(static_cast<std::size_t>(unfit), {99, anyWord, {}, {END_TURN}});
        game.statuses.push_back({anyWord, anyWord, {}, {}});
        const std::string database = build(game).file();
        const Played plain = play(database, "look\n", false);
        const Played traced = play(database, "look\n", true);
        EXPECT_EQ(plain.world.output, withoutTraceLines(traced.world.output));
        EXPECT_EQ(plain.world.errors, traced.world.errors);
        EXPECT_TRUE(plain.state == traced.state);
        EXPECT_EQ(plain.state.variables.P, traced.state.variables.P);
        stoppedAmongThem =
            stoppedAmongThem || plain.state.variables.P < database::statusTable + database::ruleEntryWidth * unfit;
    }
    EXPECT_TRUE(stoppedAmongThem) << "no table size put the limit among the entries passed over";
}

TEST(Shortcuts, AStateRestoredNearOrPastTheLimitStopsAtTheSameStep) {
    // A state file may carry any count: near the limit, at it, or past it.
    Game game = harness::smallGame();
    game.statuses.assign(6, {99, anyWord, {}, {END_TURN}});
    game.statuses.push_back({anyWord, anyWord, {}, {}});
    const std::string database = build(game).file();
    for (const std::uint64_t count : {interpreter::stuckPlayLimit - 9, interpreter::stuckPlayLimit - 1,
                                      interpreter::stuckPlayLimit, interpreter::stuckPlayLimit + 4}) {
        SCOPED_TRACE(count);
        Played runs[2];
        for (const bool trace : {false, true}) {
            const harness::LineTrace traced(trace);
            runs[trace].world.files["glo1"] = database;
            console::bindInMemory(runs[trace].world);
            ASSERT_TRUE(interpreter::startGame());
            // As if restored in the middle of a scan.
            interpreter::stateNumber = 1300;
            interpreter::variables.idleSteps = count;
            interpreter::runStates();
            runs[trace].state = savegame::capture();
        }
        EXPECT_EQ(runs[false].world.output, withoutTraceLines(runs[true].world.output));
        EXPECT_EQ(runs[false].world.errors, runs[true].world.errors);
        EXPECT_FALSE(runs[false].world.errors.empty());
        EXPECT_TRUE(runs[false].state == runs[true].state);
    }
}

TEST(Shortcuts, AWaitingGameCountsTheStepsBeforeItsQuestionAlike) {
    // Long scans before every question, resumed one line at a time: the count
    // the state carries across each wait is the loop's count.
    Game game = harness::smallGame();
    game.statuses.assign(40, {99, anyWord, {}, {END_TURN}});
    game.statuses.push_back({anyWord, anyWord, {database::FLAG_SET, 50}, {database::CLEAR_FLAG, 50, END_TURN}});
    game.statuses.push_back({anyWord, anyWord, {}, {database::SET_FLAG, 50}});
    const std::string database = build(game).file();
    std::vector<std::uint64_t> counts[2];
    for (const bool trace : {false, true}) {
        const harness::LineTrace traced(trace);
        console::InMemory world;
        harness::startWaiting(world, database);
        counts[trace].push_back(interpreter::variables.idleSteps);
        for (const char* line : {"look", "box", "look"}) {
            world.input += std::string(line) + "\n";
            interpreter::runStates();
            counts[trace].push_back(interpreter::variables.idleSteps);
        }
    }
    EXPECT_EQ(counts[false], counts[true]);
    EXPECT_GT(counts[false].back(), 80u);
}

TEST(Shortcuts, ARuleTableWrittenDuringPlayIsScannedAsItNowReads) {
    // The entries passed over are found through an index of the tables'
    // word bytes: a write into them, or a whole restore of the state, must
    // be scanned as the bytes now read, as the loop (the trace on) scans them.
    Game game = harness::smallGame();
    game.words.push_back({20, "wait"});
    for (int n = 0; n < 6; ++n) game.responses.push_back({99, anyWord, {}, {database::MESSAGE, n, database::STOP}});
    game.responses.push_back({10, anyWord, {}, {database::MESSAGE, 10, database::STOP}});
    game.responses.push_back({20, anyWord, {}, {database::MESSAGE, 20, database::STOP}});
    const std::string database = build(game).file();
    const auto verbByte = [](int entry) { return database::responseTable + database::ruleEntryWidth * entry; };
    std::string outputs[2];
    for (const bool trace : {false, true}) {
        const harness::LineTrace traced(trace);
        console::InMemory world;
        harness::startWaiting(world, database);
        const auto type = [&](const char* line) {
            world.input += std::string(line) + "\n";
            interpreter::runStates();
        };
        type("look");
        const savegame::PlayState saved = savegame::capture();
        database::poke(verbByte(6), 20);  // "look"'s entry now answers "wait"
        type("look");
        type("wait");
        database::poke(verbByte(2), 10);  // an entry passed over now fits "look"
        type("look");
        database::poke(verbByte(6), 0);  // and now is turned away by its verb byte
        type("wait");
        savegame::restore(saved);  // the table as it was
        type("look");
        type("wait");
        outputs[trace] = world.output;
    }
    EXPECT_EQ(outputs[false], withoutTraceLines(outputs[true]));
    EXPECT_NE(outputs[false].find(
                  "message 10\n?You can't \n?message 10\n?message 2\n?message 20\n?message 10\n?message 20\n"),
              std::string::npos)
        << outputs[false];
}

}  // namespace
