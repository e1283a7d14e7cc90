// The state of play as one value: a game that waits for its line and resumes,
// and a copy of the whole state that undoes a command. Both must play on
// exactly as one continuous run does, trace and stuck count included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "harness_sources.h"
#include "interpreter/interpreter.h"
#include "savegame/play_state.h"

namespace {

// One line handed over per resume, then the end of input.
console::InMemory playResumed(const std::string& database, const std::vector<std::string>& lines) {
    const harness::LineTrace traced(true);
    console::InMemory world;
    harness::startWaiting(world, database);
    for (const std::string& line : lines) {
        if (!console::awaitingLine()) break;  // the game ended by itself
        world.input += line + "\n";
        interpreter::runStates();
    }
    world.waitForInput = false;
    interpreter::runStates();
    return world;
}

TEST(Resume, OneLinePerResumePlaysAsOneContinuousRun) {
    const std::string& database = harness::demoDatabase();
    const auto scripts = harness::demoScripts();
    EXPECT_GE(scripts.size(), 10u);
    for (const auto& lines : scripts) {
        const console::InMemory continuous = harness::play(database, harness::typed(lines), {"trace"});
        const savegame::PlayState ended = savegame::capture();
        const console::InMemory resumed = playResumed(database, lines);
        ASSERT_EQ(resumed.output, continuous.output) << "first command: " << lines.front();
        EXPECT_EQ(resumed.errors, continuous.errors);
        EXPECT_EQ(resumed.files, continuous.files);
        EXPECT_TRUE(savegame::capture() == ended) << "the whole state, stuck count and all";
    }
}

TEST(Resume, TheStuckCountCarriesAcrossAResume) {
    // Each command leaves the status table spinning for a while before the
    // next question; the count of steps without a line must come out the
    // same whether the line was there at once or came later.
    builder::Game game = harness::smallGame();
    game.statuses = {
        {builder::anyWord, builder::anyWord, {database::FLAG_CLEAR, 40}, {database::INC_FLAG, 41}},
        {builder::anyWord, builder::anyWord, {database::FLAG_EQ, 41, 200}, {database::SET_FLAG, 40}},
        {builder::anyWord, builder::anyWord, {database::FLAG_SET, 40}, {database::CLEAR_FLAG, 40, database::END_TURN}}};
    const std::string database = builder::build(game).file();
    const std::vector<std::string> lines{"look", "box", "look"};
    const console::InMemory continuous = harness::play(database, harness::typed(lines), {"trace"});
    const savegame::PlayState ended = savegame::capture();
    const console::InMemory resumed = playResumed(database, lines);
    EXPECT_EQ(resumed.output, continuous.output);
    EXPECT_EQ(interpreter::variables.idleSteps, ended.variables.idleSteps);
    EXPECT_GT(ended.variables.idleSteps, 0u);
    EXPECT_TRUE(savegame::capture() == ended);
}

TEST(Undo, AStateRestoredAfterACommandPlaysItAgainByteForByte) {
    const std::string& database = harness::demoDatabase();
    for (const auto& lines : harness::demoScripts()) {
        const harness::LineTrace untraced(false);
        console::InMemory world;
        harness::startWaiting(world, database);
        for (const std::string& line : lines) {
            if (!console::awaitingLine()) break;
            const savegame::PlayState before = savegame::capture();
            const auto filesBefore = world.files;
            world.output.clear();
            world.input += line + "\n";
            interpreter::runStates();
            const std::string first = world.output;

            savegame::restore(before);
            world.files = filesBefore;
            world.output.clear();
            world.input += line + "\n";
            interpreter::runStates();
            ASSERT_EQ(world.output, first) << "the command " << line;
        }
    }
}

}  // namespace
