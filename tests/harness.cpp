/*
 * Runs the interpreter inside the test process against an in-memory console. Each way in fills a
 * world, binds it and then calls the interpreter, which is not handed the world and reaches it
 * through that binding. A game can be run to its end, loaded without being played, or started and
 * left at its first unanswered question. The bound world, the play state and the line trace
 * outlive a single call, so the helpers reset or restore what they need.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include "database/database.h"
#include "interpreter/interpreter.h"
#include "savegame/play_state.h"

namespace harness {

void play(console::InMemory& world, const std::vector<std::string>& arguments) {
    const LineTrace kept;
    console::bindInMemory(world);
    interpreter::runProgram(arguments);
}

console::InMemory play(const std::string& database, const std::string& input, const std::vector<std::string>& arguments,
                       std::time_t now) {
    console::InMemory world;
    world.files["glo1"] = database;
    world.input = input;
    world.now = now;
    play(world, arguments);
    return world;
}

bool load(console::InMemory& world, const std::string& database) {
    world = {};
    world.files["glo1"] = database;
    console::bindInMemory(world);
    // Play state outlives a game, so a default one is put in before the new database is loaded.
    savegame::restore({});
    if (database::loadDatabase(database) != database::LoadResult::LOADED) return false;
    database::readHeader();
    return true;
}

const std::string& demoDatabase() {
    static const std::string bytes = readWhole(DEMO_DATABASE);
    return bytes;
}

std::string typed(const std::vector<std::string>& lines) {
    std::string input;
    for (const std::string& line : lines) (input += line) += '\n';
    return input;
}

void startWaiting(console::InMemory& world, const std::string& database) {
    world.files["glo1"] = database;
    // The world is not cleared here, so input the caller has already put in it is kept and read
    // before the waiting begins.
    world.waitForInput = true;
    console::bindInMemory(world);
    EXPECT_TRUE(interpreter::startGame());
    interpreter::runStates();
}

bool loadBoundDatabase() {
    const auto file = console::readFile(std::string(database::databaseFileName), database::databaseFileSize);
    return database::loadDatabase(file) == database::LoadResult::LOADED;
}

builder::Game smallGame() {
    builder::Game game;
    game.objects = {{0, 0, "a test box"}};
    game.locations = {{"in a test room.", {}}};
    game.words = {{10, "look"}, {130, "box"}};
    for (int n = 0; n < 30; ++n) game.messages.push_back("message " + std::to_string(n));
    game.statuses = {{builder::anyWord, builder::anyWord, {}, {database::END_TURN}}};
    return game;
}

LineTrace::LineTrace() : found_(interpreter::lineTrace) {}

// The initializer saves the old setting before the body overwrites it; the destructor depends on
// that order.
LineTrace::LineTrace(bool on) : found_(interpreter::lineTrace) { interpreter::lineTrace = on; }

LineTrace::~LineTrace() { interpreter::lineTrace = found_; }

}  // namespace harness
