// Coverage: the counts of the watch against counts made from the trace on
// every demo transcript, the places and objects of a small game, and the
// three reports of `gloam test`.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "console/console.h"
#include "gloam/commands.h"
#include "harness.h"
#include "interpreter/interpreter.h"
#include "transcript/coverage.h"
#include "transcript/transcript.h"

namespace {

namespace fs = std::filesystem;

const std::string demoSource = std::string(SOURCE_DIR) + "/games/gloamdeep/gloamdeep.gloam";

// Counts made from the trace alone: each [1900] is a rule firing with P on
// its entry's action-list field; each [3050] a message action with X its
// message; [1010] prints the opening.
struct Traced {
    // The index is the rule's place in its table. The vectors grow as rules fire, so a short one
    // means that the rules after its end did not fire; read them through at().
    std::vector<std::uint64_t> responses, statuses;
    std::map<int, std::uint64_t> messageActions;
    std::uint64_t openings = 0;
};

// Reads the interpreter's own P and X, so it must be called while the interpreter is in the state
// named, before it moves on.
void noteState(Traced& t, int state) {
    using namespace database;
    if (state == 1010) ++t.openings;
    if (state == 3050) ++t.messageActions[interpreter::X];
    if (state != 1900) return;
    // The action-list field lies 4 past the start of the entry, so stepping back 4 gives the entry
    // itself.
    const long entry = interpreter::P - 4;
    // Either table may come first in memory. With responses at 1000 and statuses at 2000, an entry
    // at 1500 is below the status table and so a response. With the two swapped, 1500 is past the
    // status table and before the responses, so a status, while 2100 is a response.
    const bool status = entry >= statusTable && (statusTable >= responseTable || entry < responseTable);
    std::vector<std::uint64_t>& counts = status ? t.statuses : t.responses;
    const std::size_t n = static_cast<std::size_t>(entry - (status ? statusTable : responseTable)) / ruleEntryWidth;
    // Grows the vector up to this rule; the rules skipped over get 0.
    if (counts.size() <= n) counts.resize(n + 1);
    ++counts[n];
}

// Plays a transcript's runs with the trace on, as the runner plays them
// (the clock of each run and step, files shared between runs).
Traced traceCounts(const transcript::Transcript& t, const std::string& database) {
    Traced traced;
    // One world for all the runs, so a file saved in one run is there to load in the next.
    console::InMemory world;
    for (const transcript::Run& run : t.runs) {
        world.files["glo1"] = database;
        // A run without a clock of its own goes on with the time the run before it ended on.
        if (run.clock) world.now = *run.clock;
        std::size_t next = 0;
        console::Binding binding = console::inMemoryBinding(world);
        // Takes the place of the console's output: nothing is kept, the trace is read as it is
        // written. It relies on a state's number reaching it at the start of a write. Because the
        // call comes from inside the interpreter, P and X still have the values that belong to
        // that state.
        binding.writeOut = [&traced](std::string_view bytes) {
            if (bytes.size() >= 3 && bytes.front() == '[') {
                int state = 0;
                // For "[1900]" the digits give 1900 and end points at the bracket. Text of the
                // game that happens to begin with '[' is passed over unless a number and a bracket
                // follow.
                const auto [end, problem] = std::from_chars(bytes.data() + 1, bytes.data() + bytes.size(), state);
                if (problem == std::errc() && *end == ']') noteState(traced, state);
            }
        };
        // Hands out the run's commands one by one and then reports the end of input, which is what
        // ends the run.
        binding.readLine = [&](std::string_view) -> console::LineRead {
            if (next >= run.commands.size()) return {console::LineStatus::END, {}};
            const transcript::Command& c = run.commands[next++];
            // Set before the line is handed over, so that the command is already played at its new
            // time.
            if (c.clock) world.now = *c.clock;
            return {console::LineStatus::LINE, c.text};
        };
        const harness::LineTrace keep;
        // Ends with this pass of the loop. The binding's functions refer to `next` and `run`,
        // which belong to the pass too.
        const console::ScopedBinding bound(binding);
        interpreter::runProgram({"trace"});
    }
    return traced;
}

std::uint64_t at(const std::vector<std::uint64_t>& v, std::size_t i) { return i < v.size() ? v[i] : 0; }

TEST(Coverage, CountsOnTheDemosTranscriptsAgreeWithTheTrace) {
    diagnostics::Report report;
    const std::optional<coverage::MappedGame> game = coverage::loadMapped(demoSource, report);
    ASSERT_TRUE(game) << report.render();
    // With no rules in the map the comparisons below would pass without comparing anything.
    ASSERT_FALSE(game->map.responses.empty());
    // Whatever path a transcript names, it gets the database compiled above. The map and the game
    // played then come from one compilation, and the rule numbers of the two agree.
    const transcript::GameLoader loader = [&game](const std::string&, diagnostics::Report&) {
        return std::optional<std::string>(game->database);
    };
    std::uint64_t fired = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "games/gloamdeep/transcripts")) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        coverage::Counts counts;
        std::ostringstream out;
        {
            // The block ends the watch before traceCounts plays the same commands again; otherwise
            // that second playing would be counted too.
            const coverage::Watch watch(counts);
            ASSERT_TRUE(transcript::testFile(path, transcript::defaultClock, loader, out)) << out.str();
        }
        diagnostics::Report parsing;
        const std::optional<transcript::Transcript> t = transcript::parse(path, harness::readWhole(path), parsing);
        ASSERT_TRUE(t) << parsing.render();
        const Traced traced = traceCounts(*t, game->database);
        // Goes by the map and not by the vectors, so that rules that never fired are compared as
        // well, as 0 against 0.
        for (std::size_t i = 0; i < game->map.responses.size(); ++i) {
            EXPECT_EQ(at(counts.responses, i), at(traced.responses, i)) << game->map.responses[i].name;
            fired += at(counts.responses, i);
        }
        for (std::size_t i = 0; i < game->map.statuses.size(); ++i) {
            EXPECT_EQ(at(counts.statuses, i), at(traced.statuses, i)) << game->map.statuses[i].name;
        }
        // No count may lie beyond the last rule of the map.
        EXPECT_EQ(counts.responses.size() <= game->map.responses.size(), true);
        // The interpreter prints a few messages of its own (the opening, the
        // dark, an unknown word); every other print is a message action.
        for (const auto& [n, c] : counts.messages) {
            const std::uint64_t actions = traced.messageActions.count(n) ? traced.messageActions.at(n) : 0;
            // For these numbers the interpreter's own prints come on top of the message actions,
            // so the watch may count more but not fewer. A message printed once by the interpreter
            // and never by a rule gives 1 against 0.
            const bool interpretersOwn = n <= 3 || n == 14 || n == 21 || n == 22;
            if (interpretersOwn) {
                EXPECT_GE(c, actions) << "message " << n;
            } else {
                EXPECT_EQ(c, actions) << "message " << n;
            }
        }
        // The loop above goes through the messages the watch saw; this one goes the other way and
        // finds a message action that the watch missed altogether.
        for (const auto& [n, c] : traced.messageActions) EXPECT_TRUE(counts.messages.contains(n)) << "message " << n;
        // The opening prints message 14, so it must be counted at least once for each opening in
        // the trace.
        EXPECT_GE(counts.messages[14], traced.openings);
    }
    // Guards against an agreement of zeros, which a watch and a trace that both saw nothing would
    // give.
    EXPECT_GT(fired, 100u);
}

// A game of two places and a coin: the coin is taken and dropped in the
// second place, the player walks there and back.
const char* const smallSource =
    "location first \"in the first room.\"\n"
    "  east -> second\n"
    "location second \"in the second room.\"\n"
    "  west -> first\n"
    "location third \"in a room no one reaches.\"\n"
    "object coin \"a coin\" at first\n"
    "  noun \"coin\"\n"
    "object stone \"a stone\" at third\n"
    "  noun \"stone\"\n"
    "direction east \"e\"\n"
    "direction west \"w\"\n"
    "word take \"take\"\n"
    "word drop \"drop\"\n"
    "word sing \"sing\"\n"
    "flag capacity = 4\n"
    "message opening \"Hello.\"\n"
    "message unknown_1 \"What?\"\n"
    "message unknown_2 \"Eh?\"\n"
    "message in_the_dark \"dark\"\n"
    "message dark_1 \"d1\"\n"
    "message dark_2 \"d2\"\n"
    "message dark_3 \"d3\"\n"
    "on take coin\n"
    "  if present coin\n"
    "  get coin\n"
    "  stop\n"
    "on drop coin\n"
    "  drop coin\n"
    "  stop\n"
    "on sing *\n"
    "  message \"La.\"\n"
    "  stop\n"
    "every turn\n"
    "  end_turn\n";

class CoverageCommand : public ::testing::Test {
protected:
    harness::Folder files;
    std::string in(const std::string& name) const { return (files.path / name).string(); }
    void SetUp() override {
        files.write("small.gloam", smallSource);
        // Four commands: the coin is taken in the first place and dropped in the second, then the
        // player walks back. The third place, the stone and the rule for `sing` are left
        // untouched, so each kind has something uncovered.
        files.write("walk.transcript",
                    "@game small.gloam\n@contains Hello.\n> take coin\nO.K.\n> e\n@contains second\n"
                    "> drop coin\nO.K.\n> w\n@contains first\n");
    }
    std::pair<int, std::string> test(gloam::Args args) {
        std::ostringstream out, err;
        const int status = gloam::testCommand(args, out, err);
        // Joins both streams, so that a failing check shows the errors as well.
        return {status, out.str() + err.str()};
    }
};

TEST_F(CoverageCommand, PlacesEnteredAndObjectsMovedAreCountedByCommand) {
    diagnostics::Report report;
    const std::optional<coverage::MappedGame> game = coverage::loadMapped(in("small.gloam"), report);
    ASSERT_TRUE(game) << report.render();
    coverage::Counts counts;
    {
        // Counting lasts as long as this object; the counts are read after the block.
        const coverage::Watch watch(counts);
        std::ostringstream out;
        ASSERT_TRUE(transcript::testFile(in("walk.transcript"), 0, transcript::loadForPlay, out)) << out.str();
    }
    // The first place is entered at the start and again after `w`, the second once after `e`. The
    // third has no entry at all, not an entry of 0.
    EXPECT_EQ(counts.places, (std::map<int, std::uint64_t>{{0, 2}, {1, 1}}));
    // Object 0 is the coin, moved once by `take` and once by `drop`.
    EXPECT_EQ(counts.objects, (std::map<int, std::uint64_t>{{0, 2}}));
    EXPECT_EQ(at(counts.responses, 0), 1u);  // take coin
    EXPECT_EQ(at(counts.responses, 1), 1u);  // drop coin
    EXPECT_EQ(at(counts.responses, 2), 0u);  // sing
    // Four commands and the one turn before them make 5.
    EXPECT_EQ(at(counts.statuses, 0), 5u);   // every turn: before the first command too
}

TEST_F(CoverageCommand, TheSummaryTheAnnotatedSourceAndTheJson) {
    const auto [status, out] = test({in("walk.transcript"), "--coverage", "--annotate", in("annotated.txt"),
                                     "--coverage-json", in("coverage.json")});
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("1 passed, 0 failed\n"), std::string::npos) << out;
    // The rule for `sing` is the one that did not fire: 3 of 4 is 75.0%. The rule for every turn
    // counts as a rule like the others.
    EXPECT_NE(out.find("  rules     3 of 4 fired (75.0%)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  places    2 of 3 entered (66.7%)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  objects   1 of 2 moved (50.0%)\n"), std::string::npos) << out;
    const std::string annotated = files.read("annotated.txt");
    // The first column is the count, the second the line in the source. '#####' marks something
    // countable that was never reached, '-' a line that has no count of its own, such as a
    // condition inside a rule.
    for (const char* expected :
         {"        2:    1:location first", "    #####:    5:location third", "        2:    6:object coin",
          "    #####:    8:object stone", "        1:   23:on take coin", "        -:   24:  if present coin\n",
          "    #####:   30:on sing *\n", "    #####:   31:  message \"La.\"\n", "        5:   33:every turn\n"}) {
        EXPECT_NE(annotated.find(expected), std::string::npos) << expected << "\n" << annotated;
    }
    const nlohmann::json json = nlohmann::json::parse(files.read("coverage.json"));
    ASSERT_EQ(json.size(), 1u);
    // The rules stand in one list, the three responses first and the status rule after them, each
    // with the name of its table.
    const nlohmann::json& rules = json[0]["rules"];
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(rules[2]["name"], "on sing *");
    EXPECT_EQ(rules[2]["line"], 30);
    EXPECT_EQ(rules[2]["fired"], 0);
    EXPECT_EQ(rules[3]["table"], "status");
    EXPECT_EQ(rules[3]["fired"], 5);
    EXPECT_EQ(json[0]["places"][1]["entered"], 1);
}

// A database has no source: its map is that of its dump, whose lines the
// annotated copy shows.
TEST_F(CoverageCommand, ADatabaseIsMappedOntoItsDump) {
    std::ostringstream out, err;
    // The map must be made from the database alone, so the source is built into a file and that
    // file is loaded.
    ASSERT_EQ(gloam::buildCommand({in("small.gloam"), "-o", in("small.glo1")}, out, err), 0) << err.str();
    diagnostics::Report report;
    const std::optional<coverage::MappedGame> game = coverage::loadMapped(in("small.glo1"), report);
    ASSERT_TRUE(game) << report.render();
    ASSERT_EQ(game->map.responses.size(), 3u);
    ASSERT_EQ(game->map.statuses.size(), 1u);
    // The dump's text is held in the game's sources under this name, made from the database's
    // path; the rules' lines refer to it.
    const std::string dumpName = in("small.glo1") + ".dump.gloam";
    ASSERT_TRUE(game->sources.contains(dumpName));
    const std::string& dumped = game->sources.at(dumpName);
    // Each rule's line of the dump opens a rule.
    for (const language::RuleLines& rule : game->map.responses) {
        EXPECT_EQ(rule.rule.file, dumpName);
        std::size_t start = 0;
        for (int line = 1; line < rule.rule.line; ++line) start = dumped.find('\n', start) + 1;
        EXPECT_EQ(dumped.substr(start, 3), "on ") << rule.name;
    }
    files.write("walk-db.transcript", "@game small.glo1\n> take coin\nO.K.\n");
    const auto [status, text] = test({in("walk-db.transcript"), "--coverage"});
    EXPECT_EQ(status, 0) << text;
    // `take coin` and the rule for every turn fire, which is 2 of 4. The total is the same as when
    // the game is loaded from its source.
    EXPECT_NE(text.find("  rules     2 of 4 fired (50.0%)\n"), std::string::npos) << text;
}

}  // namespace
