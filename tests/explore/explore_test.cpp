// The explorer on small games made for it, each with a known answer: a key
// that can be dropped down a well (a point of no return), a point that
// cannot be scored, a death, and a win that needs the right clock. Each
// winning route is checked by the transcript runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "explore/explore.h"
#include "gloam/commands.h"
#include "harness.h"
#include "transcript/coverage.h"
#include "transcript/transcript.h"

namespace {

// What every game needs, after its own lines so that theirs count from 1.
const std::string base =
    "direction north \"n\"\n"
    "direction south \"s\"\n"
    "word take \"take\"\n"
    "word drop \"drop\"\n"
    "word eat \"eat\"\n"
    "word roll \"roll\"\n"
    "flag capacity = 4\n"
    "message opening \"Hello.\"\n"
    "message unknown_1 \"What?\"\n"
    "message unknown_2 \"Eh?\"\n"
    "message in_the_dark \"dark\"\n"
    "message dark_1 \"d1\"\n"
    "message dark_2 \"d2\"\n"
    "message dark_3 \"d3\"\n"
    "every turn\n"
    "  end_turn\n";

// The key opens the vault, where the gem wins; dropped, it falls down the
// well, and the gem is out of reach for good.
const std::string well =
    "location yard \"in a yard with a well. A door is north.\"\n"  // 1
    "location vault \"in a vault.\"\n"                             // 2
    "object key \"a key\" at yard\n"                               // 3
    "  noun \"key\"\n"                                             // 4
    "object gem \"a gem\" at vault\n"                              // 5
    "  noun \"gem\"\n"                                             // 6
    "on take key\n"                                                // 7
    "  if present key\n"                                           // 8
    "  get key\n"                                                  // 9
    "  stop\n"                                                     // 10
    "on drop key\n"                                                // 11
    "  if held key\n"                                              // 12
    "  destroy key\n"                                              // 13
    "  message \"The key falls down the well.\"\n"                 // 14
    "  stop\n"                                                     // 15
    "on north\n"                                                   // 16
    "  if at yard\n"                                               // 17
    "  if held key\n"                                              // 18
    "  set_location vault\n"                                       // 19
    "  describe\n"                                                 // 20
    "on take gem\n"                                                // 21
    "  if present gem\n"                                           // 22
    "  get gem\n"                                                  // 23
    "  gain 10\n"                                                  // 24
    "  end_game\n";                                                // 25

// Ten points for the coin; ten more for a rule no state can pass.
const std::string unscorable =
    "location hall \"in a hall.\"\n"     // 1
    "location attic \"in an attic.\"\n"  // 2
    "object coin \"a coin\" at hall\n"   // 3
    "  noun \"coin\"\n"                  // 4
    "on take coin\n"                     // 5
    "  if present coin\n"                // 6
    "  get coin\n"                       // 7
    "  gain 10\n"                        // 8
    "  stop\n"                           // 9
    "on drop coin\n"                     // 10
    "  if at attic\n"                    // 11
    "  gain 10\n"                        // 12
    "  stop\n";                          // 13

// A toadstool that kills.
const std::string deadly =
    "location glade \"in a glade.\"\n"             // 1
    "object toadstool \"a toadstool\" at glade\n"  // 2
    "  noun \"toadstool\"\n"                       // 3
    "on eat toadstool\n"                           // 4
    "  if present toadstool\n"                     // 5
    "  message \"It was not a mushroom.\"\n"       // 6
    "  die\n";                                     // 7

// A die that wins half the time.
const std::string lucky =
    "location den \"in a gambling den.\"\n"  // 1
    "object dice \"two dice\" at den\n"      // 2
    "on roll\n"                              // 3
    "  if chance 50\n"                       // 4
    "  gain 5\n"                             // 5
    "  end_game\n"                           // 6
    "on roll\n"                              // 7
    "  message \"You lose.\"\n"              // 8
    "  stop\n";                              // 9

// A roll that must pass, then a toss that must fail: the win needs the clock
// to change between the two commands.
const std::string twoClocks =
    "location den \"in a gambling den.\"\n"  // 1
    "object dice \"two dice\" at den\n"      // 2
    "flag rolled\n"                          // 3
    "on roll\n"                              // 4
    "  if chance 50\n"                       // 5
    "  set_flag rolled\n"                    // 6
    "  stop\n"                               // 7
    "on eat\n"                               // 8
    "  if flag_set rolled\n"                 // 9
    "  if chance 50\n"                       // 10
    "  clear_flag rolled\n"                  // 11
    "  stop\n"                               // 12
    "on eat\n"                               // 13
    "  if flag_set rolled\n"                 // 14
    "  gain 5\n"                             // 15
    "  end_game\n";                          // 16

// A door out of play, answered by where the player stands: its noun must be
// tried though its object is never here.
const std::string door =
    "location porch \"on a porch. A door is north.\"\n"  // 1
    "location parlour \"in a parlour.\"\n"               // 2
    "object door \"a door\"\n"                           // 3
    "  noun \"door\"\n"                                  // 4
    "word open \"open\"\n"                               // 5
    "on open door\n"                                     // 6
    "  if at porch\n"                                    // 7
    "  set_location parlour\n"                           // 8
    "  gain 10\n"                                        // 9
    "  end_game\n";                                      // 10

// A roll that runs a code with no state: play stops in the error state.
const std::string broken =
    "location den \"in a gambling den.\"\n"  // 1
    "object dice \"two dice\" at den\n"      // 2
    "on roll\n"                              // 3
    "  raw 99\n";                            // 4

struct Case {
    const char* name;
    const std::string& source;
    std::vector<std::time_t> clocks;
    int bestScore;
    std::vector<std::pair<explore::EndingKind, int>> endings;  // kind and rule line, besides quitting
    std::vector<std::pair<std::string, int>> noReturn;         // command and rule line
    std::vector<int> rulesNever;                               // lines
};

int ruleLine(const coverage::MappedGame& game, int rule) {
    if (rule < 0) return 0;
    const auto n = static_cast<std::size_t>(rule);
    return n < game.map.responses.size() ? game.map.responses[n].rule.line
                                         : game.map.statuses[n - game.map.responses.size()].rule.line;
}

class Explorer : public ::testing::TestWithParam<int> {};

TEST(Explorer, SmallGamesWithKnownAnswers) {
    // A clock at which chance 50 fails, and one at which it passes.
    const std::time_t losing = harness::clockFor(100, 90), winning = harness::clockFor(100, 10);
    using K = explore::EndingKind;
    const Case cases[] = {
        {"well", well, {0}, 10, {{K::WIN, 21}}, {{"drop key", 11}}, {}},
        {"unscorable", unscorable, {0}, 10, {}, {}, {10}},
        {"deadly", deadly, {0}, 0, {{K::DEATH, 4}}, {}, {}},
        {"lucky, the wrong clock", lucky, {losing}, 0, {}, {}, {3}},
        {"lucky, both clocks", lucky, {losing, winning}, 5, {{K::WIN, 3}}, {}, {}},
        {"two clocks", twoClocks, {winning, losing}, 5, {{K::WIN, 13}}, {}, {}},
        {"broken", broken, {0}, 0, {{K::ERROR, 3}}, {}, {}},
        {"a door out of play", door, {0}, 10, {{K::WIN, 6}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Folder folder;
        const std::string path = folder.write("game.gloam", c.source + base);
        diagnostics::Report report;
        const std::optional<coverage::MappedGame> game = coverage::loadMapped(path, report);
        ASSERT_TRUE(game) << report.render();
        explore::Options options;
        options.clocks = c.clocks;
        options.maxSeconds = 60;
        const explore::Report found = explore::explore(*game, options);
        EXPECT_TRUE(found.exhaustive);
        EXPECT_EQ(found.bestScore, c.bestScore);

        std::vector<std::pair<K, int>> endings;
        for (const explore::Ending& e : found.endings) {
            if (e.kind != K::QUIT) endings.emplace_back(e.kind, ruleLine(*game, e.rule));
        }
        EXPECT_EQ(endings, c.endings);
        std::vector<std::pair<std::string, int>> noReturn;
        for (const explore::NoReturn& p : found.noReturn) {
            noReturn.emplace_back(p.route.back().command, ruleLine(*game, p.rule));
        }
        EXPECT_EQ(noReturn, c.noReturn);
        std::vector<int> never;
        for (const int r : found.rulesNever) never.push_back(ruleLine(*game, r));
        EXPECT_EQ(never, c.rulesNever);

        // The best route, written as a transcript, passes and scores as found;
        // a route whose clock changes has a clock line where it does.
        EXPECT_EQ(explore::scoreOf(*game, found.bestRoute), c.bestScore);
        if (c.source == twoClocks) {
            const std::string written = explore::routeTranscript(*game, "game.gloam", found.bestRoute);
            EXPECT_NE(written.find("@clock " + std::to_string(winning) + "\n"), std::string::npos) << written;
            EXPECT_NE(written.find("> eat\n@clock " + std::to_string(losing) + "\n"), std::string::npos) << written;
        }
        const std::string route =
            folder.write("best.transcript", explore::routeTranscript(*game, "game.gloam", found.bestRoute));
        std::ostringstream out;
        EXPECT_TRUE(transcript::testFile(route, 0, transcript::loadForPlay, out))
            << out.str() << folder.read("best.transcript");
        for (const explore::Ending& e : found.endings) {
            const std::string ending =
                folder.write("ending.transcript", explore::routeTranscript(*game, "game.gloam", e.route));
            EXPECT_TRUE(transcript::testFile(ending, 0, transcript::loadForPlay, out)) << out.str();
        }
    }
}

}  // namespace

namespace {

// Workers take slices of each level, and the parent keeps their states in
// the frontier's order: any number of jobs finds the states one job finds.
TEST(Explorer, WorkersFindWhatOneJobFinds) {
    diagnostics::Report report;
    const std::optional<coverage::MappedGame> game =
        coverage::loadMapped(std::string(SOURCE_DIR) + "/games/gloamdeep/gloamdeep.gloam", report);
    ASSERT_TRUE(game) << report.render();
    explore::Options options;
    options.maxStates = 20'000;
    options.noReturn = false;
    const explore::Report one = explore::explore(*game, options);
    options.jobs = 4;
    const explore::Report four = explore::explore(*game, options);
    EXPECT_EQ(one.stoppedBy, "--states 20000");
    EXPECT_EQ(four.states, one.states);
    EXPECT_EQ(four.byDepth, one.byDepth);
    EXPECT_EQ(four.tried, one.tried);
    EXPECT_EQ(four.bestScore, one.bestScore);
    ASSERT_EQ(four.endings.size(), one.endings.size());
    for (std::size_t i = 0; i < one.endings.size(); ++i) {
        EXPECT_EQ(four.endings[i].rule, one.endings[i].rule);
        EXPECT_EQ(four.endings[i].route.size(), one.endings[i].route.size());
    }
    EXPECT_EQ(four.rulesNever, one.rulesNever);
    EXPECT_EQ(four.messagesNever, one.messagesNever);
}

}  // namespace

namespace {

// `gloam check --explore` warns on the rule that made the gem unreachable,
// and on a rule no play fires.
TEST(Explorer, CheckWarnsOnTheLinesOfItsFindings) {
    harness::Folder folder;
    const std::string path = folder.write("well.gloam", well +
                                                            "on drop gem\n"
                                                            "  if at yard\n"
                                                            "  if held gem\n"
                                                            "  stop\n" +
                                                            base);
    std::ostringstream out, err;
    gloam::checkCommand({path, "--explore"}, out, err);
    const std::string text = err.str();
    EXPECT_NE(text.find("well.gloam:11:1: warning: after 'drop key' the score of 10 can no longer be reached in any "
                        "play; first after: take key, drop key [no-return]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("well.gloam:26:1: warning: 'on drop gem' fires in any play not once [never-played]"),
              std::string::npos)
        << text;
}

}  // namespace

namespace {

// The command: the report on standard output, the route where --route says
// (naming the game from the route's folder), the report as JSON; bad
// numbers are usage errors.
TEST(Explorer, TheCommandWritesItsReportRouteAndJson) {
    harness::Folder folder;
    const std::string game = folder.write("well.gloam", well + base);
    std::filesystem::create_directories(folder.path / "routes");
    const std::string route = (folder.path / "routes" / "best.transcript").string();
    const std::string json = (folder.path / "report.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(gloam::exploreCommand({game, "--route", route, "--json", json, "--quiet", "-j", "2"}, out, err), 0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("the search was exhaustive"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("highest score: 10 in 3 commands: take key, n, take gem\n"), std::string::npos);
    EXPECT_NE(out.str().find("points of no return (a proof for the clocks searched): 1\n"), std::string::npos);
    EXPECT_NE(harness::readWhole(route).find("@game ../well.gloam\n"), std::string::npos);
    std::ostringstream tested;
    EXPECT_TRUE(transcript::testFile(route, 0, transcript::loadForPlay, tested)) << tested.str();
    const nlohmann::json report = nlohmann::json::parse(harness::readWhole(json));
    EXPECT_EQ(report["bestScore"], 10);
    EXPECT_EQ(report["exhaustive"], true);
    EXPECT_EQ(report["pointsOfNoReturn"][0]["command"], "drop key");
    EXPECT_EQ(report["pointsOfNoReturn"][0]["rule"]["line"], 11);

    for (const gloam::Args& wrong :
         {gloam::Args{game, "--states", "0"}, gloam::Args{game, "-j", "x"}, gloam::Args{game, "--clocks", "1,,2"}}) {
        std::ostringstream o, e;
        EXPECT_EQ(gloam::exploreCommand(wrong, o, e), 2) << wrong[1];
        EXPECT_NE(e.str().find("gloam explore: '" + wrong[1] + "'"), std::string::npos) << e.str();
    }
}

}  // namespace
