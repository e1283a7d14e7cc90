// The map: the exact DOT of small games, and `gloam map` on files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "check/fixture.h"
#include "gloam/commands.h"
#include "graph/graph.h"
#include "harness_core.h"

namespace {

using namespace fixture;

TEST(Map, ExitsMovesAndTheStart) {
    Game game = soundGame();
    // Both exits are on word 0, and just the first, to location 9, is drawn. The game has no
    // location 9, so that gets a dashed node. The description tries quotes, a backslash,
    // underscores, which come out as spaces, and a length that is cut with dots.
    game.locations.push_back({"in a \"vault\" \\ dark_and cold,_ with a very long description", {{0, 9}, {0, 1}}});
    game.locations[1].exits.push_back({13, 2});
    game.locations[0].exits.push_back({13, 1});  // a second word to the stair: one arrow
    // A move from the stair on "use lantern"; one without an `at` has no source.
    game.responses.push_back({13, 128, {AT, 1, PRESENT, 0}, {MESSAGE, 4, SET_LOCATION, 2, DESCRIBE}});
    game.responses.push_back({13, anyWord, {}, {SET_LOCATION, 0, DESCRIBE}});
    // With any word on both sides the move needs no command, hence the label "every turn". AT 2
    // gives the arrow its source, and CHANCE leaves no mark on it.
    game.statuses.insert(game.statuses.begin(), {anyWord, anyWord, {AT, 2, CHANCE, 10}, {SET_LOCATION, 0}});
    // The third name repeats the first, so location 2 falls back to its number: DOT would merge
    // two nodes called cellar into one. The start has the double border.
    EXPECT_EQ(graph::dot(game, symbolsFor(game, {"cellar", "stair", "cellar"})),
              "digraph map {\n"
              "  node [shape=box];\n"
              "  \"cellar\" [label=\"cellar\\nin a damp cellar.\", peripheries=2];\n"
              "  \"stair\" [label=\"stair\\non a stone stair.\"];\n"
              "  \"location_2\" [label=\"location_2\\nin a \\\"vault\\\" \\\\ dark and cold,  with a...\"];\n"
              "  \"location_9\" [label=\"location 9\\n(no entry)\", style=dashed];\n"
              "  \"cellar\" -> \"stair\" [label=\"north, use\"];\n"
              "  \"stair\" -> \"cellar\" [label=\"south\"];\n"
              "  \"stair\" -> \"location_2\" [label=\"use\"];\n"
              "  \"location_2\" -> \"location_9\" [label=\"north\"];\n"
              "  \"stair\" -> \"location_2\" [label=\"use lantern\", style=dashed];\n"
              "  \"location_2\" -> \"cellar\" [label=\"every turn\", style=dashed];\n"
              "}\n");
}

// A decoded database may name nothing, and its bytes may be anything.
TEST(Map, WithoutSymbolsAndWithOddBytes) {
    Game game = soundGame();
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // would become part of it. Each of the two odd bytes comes out as one question mark.
    game.locations[0].description = std::string("a\x01\xff") + "b";
    // Word 1 has no name in this list, so the exit that uses it is labelled with its number.
    game.words = {{0, "GO\"N"}};
    EXPECT_EQ(graph::dot(game, Symbols{}),
              "digraph map {\n"
              "  node [shape=box];\n"
              "  \"location_0\" [label=\"location_0\\na??b\", peripheries=2];\n"
              "  \"location_1\" [label=\"location_1\\non a stone stair.\"];\n"
              "  \"location_0\" -> \"location_1\" [label=\"GO\\\"N\"];\n"
              "  \"location_1\" -> \"location_0\" [label=\"1\"];\n"
              "}\n");
}

// Any game gives a graph: every line a node, an edge, or the frame.
TEST(Map, AnyGameGivesAGraph) {
    // The fixed seed gives the same 200 games on each run, so a failure can be repeated.
    std::mt19937 random(54321);
    for (int round = 0; round < 200; ++round) {
        const Game game = randomGame(random);
        std::istringstream lines(graph::dot(game, random() % 2 ? symbolsFor(game) : Symbols{}));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "digraph map {");
        std::size_t nodes = 0;
        // The closing brace ends the loop and stays in the variable for the check after it, where
        // a text that stops short fails.
        while (std::getline(lines, line) && line != "}") {
            EXPECT_EQ(line.back(), ';') << line;
            // A node line has a label and no arrow. The frame's "node [shape=box];" has no label
            // and is not counted.
            nodes += line.find(" -> ") == std::string::npos && line.find(" [label=") != std::string::npos;
        }
        EXPECT_EQ(line, "}");
        // There may be more nodes than locations, because an exit to a missing location adds one:
        // the first test has 3 locations and 4 nodes.
        EXPECT_GE(nodes, game.locations.size());
    }
}

class MapCommand : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) { return folder_.write(name, bytes); }
    // Both streams are emptied first, so the checks see the last run alone, and output needed
    // later must be copied before the next run.
    int run(const gloam::Args& args) {
        out_.str("");
        err_.str("");
        return gloam::mapCommand(args, out_, err_);
    }
    harness::Folder folder_;
    std::ostringstream out_, err_;
};

TEST_F(MapCommand, WritesTheGraphOfADatabase) {
    const std::string database = write("glo1", build(soundGame()).file());
    EXPECT_EQ(run({database}), 0) << err_.str();
    EXPECT_EQ(out_.str().rfind("digraph map {\n", 0), 0u);
    EXPECT_NE(out_.str().find(" -> "), std::string::npos);
    const std::string dotFile = (folder_.path / "map.dot").string();
    const std::string printed = out_.str();
    EXPECT_EQ(run({database, "-o", dotFile}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "");
    std::ifstream in(dotFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), printed);
}

// Status 2 is for wrong usage and 1 for a file that cannot be opened. The test makes no file
// called a or b, as the usage errors do not depend on one.
TEST_F(MapCommand, StatusesForUsageAndBadInput) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(out_.str().rfind("usage: gloam map FILE", 0), 0u);
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"a", "b"}), 2);
    EXPECT_EQ(run({"a", "--wat"}), 2);
    EXPECT_EQ(run({"a", "-o"}), 2);
    EXPECT_EQ(run({(folder_.path / "missing.gloam").string()}), 1);
    EXPECT_NE(err_.str().find("cannot open"), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
