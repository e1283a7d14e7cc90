// gloam test FILE... [--clock N] [--coverage ...]: runs transcript tests, and
// reports what of each game they reached.
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>

#include "gloam/commands.h"
#include "transcript/coverage.h"
#include "transcript/transcript.h"

namespace gloam {

namespace {

// Plays each transcript in turn, counts passes and failures, and on request adds up what the
// transcripts reached in each game. The loader handed to testFile ties the two together: while a
// transcript is being tested, it looks up or loads the game and leaves `current` pointing at its
// entry. The counts watched during that test are then added to the entry's totals. The coverage
// reports are made from these totals after the last transcript, with the games in the order of
// their paths.
constexpr const char* testUsage =
    "usage: gloam test FILE... [--clock N]\n"
    "                  [--coverage] [--coverage-library] [--annotate FILE] [--coverage-json FILE]\n"
    "\n"
    "Plays each transcript against the game it names and reports every reply\n"
    "that differs from what the transcript expects, with a diff. Ends with\n"
    "'N passed, N failed'; the exit status is 1 when any transcript failed.\n"
    "\n"
    "  --clock N   the clock (seconds) behind the game's random numbers, for\n"
    "              transcripts that set none with '@clock'; default 0\n"
    "  --coverage  after the tests, for each game: how many of its rules fired,\n"
    "              messages were printed, places entered and objects moved over\n"
    "              all the transcripts\n"
    "  --coverage-library\n"
    "              the standard library's own rules and messages too, apart\n"
    "  --annotate FILE\n"
    "              the game's source with a count before each line that declares\n"
    "              a rule, message, place or object, '#####' where none happened\n"
    "              (- for standard output)\n"
    "  --coverage-json FILE\n"
    "              every rule, message, place and object with its line and count\n"
    "\n"
    "The format is described in docs/transcripts.md; coverage there too.\n";

// The games the transcripts named, each with its map and its counts.
struct Covered {
    coverage::MappedGame game;
    // Totals over the transcripts tested so far; they start empty and grow as runs are added.
    coverage::Counts counts;
};

}  // namespace

int testCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"test",
                        testUsage,
                        {{"--clock", "a whole number of seconds from 0"},
                         {"--coverage"},
                         {"--coverage-library"},
                         {"--annotate", "a file name"},
                         {"--coverage-json", "a file name"}},
                        1,
                        SIZE_MAX,
                        "no transcript given",
                        ""};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    std::time_t clock = transcript::defaultClock;
    if (!readClock(*line, "test", clock, err)) return 2;
    const bool covering = line->has("--coverage") || line->has("--coverage-library") || line->has("--annotate") ||
                          line->has("--coverage-json");

    // Each game is loaded with its map once; its counts go on over every
    // transcript that plays it.
    std::map<std::string, std::unique_ptr<Covered>> games;
    // Set by the loader and read once testFile returns. The entries are held by pointer and a
    // loaded one is never erased, so it stays valid while the map grows.
    Covered* current = nullptr;
    const transcript::GameLoader loader = [&](const std::string& path, diagnostics::Report& report) {
        // Without a coverage option nothing is kept: the game is loaded again for each transcript,
        // and `current` stays null.
        if (!covering) return transcript::loadForPlay(path, report);
        auto& slot = games[path];
        if (!slot) {
            std::optional<coverage::MappedGame> mapped = coverage::loadMapped(path, report);
            if (!mapped) {
                // The lookup above has already made an empty entry. Left in place, it would be a
                // null pointer to the report loop at the end, which follows every entry. A later
                // transcript naming this path tries the load again.
                games.erase(path);
                current = nullptr;
                // The type is spelled out because the lambda's returns must all have the same one;
                // a bare nullopt would not compile.
                return std::optional<std::string>{};
            }
            slot = std::make_unique<Covered>(Covered{std::move(*mapped), {}});
        }
        current = slot.get();
        return std::optional<std::string>(current->game.database);
    };

    int passed = 0;
    int failed = 0;
    for (const std::string& file : line->operands) {
        coverage::Counts counts;
        bool ok = false;
        {
            // The inner block ends the watch before its counts are read below.
            const coverage::Watch watch(counts);
            // Cleared for each transcript, so that one which loads no game does not add its counts
            // to the game before it.
            current = nullptr;
            ok = transcript::testFile(file, clock, loader, out);
        }
        // A failed transcript adds its counts too, as long as its game was loaded.
        if (current) {
            // Added after the run: the watch counts whichever game it plays.
            coverage::Counts& total = current->counts;
            // The total is lengthened first where needed, never cut: {2, 0} with {1, 0, 4} added
            // becomes {3, 0, 4}.
            const auto addAll = [](std::vector<std::uint64_t>& to, const std::vector<std::uint64_t>& from) {
                if (to.size() < from.size()) to.resize(from.size());
                for (std::size_t i = 0; i < from.size(); ++i) to[i] += from[i];
            };
            addAll(total.responses, counts.responses);
            addAll(total.statuses, counts.statuses);
            for (const auto& [n, c] : counts.messages) total.messages[n] += c;
            for (const auto& [n, c] : counts.places) total.places[n] += c;
            for (const auto& [n, c] : counts.objects) total.objects[n] += c;
        }
        ++(ok ? passed : failed);
    }
    out << passed << " passed, " << failed << " failed\n";

    const coverage::ReportOptions options{line->has("--coverage-library")};
    std::string annotatedText, jsonText;
    for (const auto& [path, covered] : games) {
        if (line->has("--coverage") || line->has("--coverage-library")) {
            out << "coverage of " << path << ":\n" << coverage::summary(covered->game, covered->counts, options);
        }
        // Both texts are built whenever a game was covered, and written only if their options were
        // given. The JSON takes no options, so --coverage-library does not change it.
        annotatedText += coverage::annotated(covered->game, covered->counts, options);
        // The first game opens the array and later ones are set apart by a comma; the closing
        // bracket is added after the loop. With no game loaded the text is still empty there, and
        // becomes an empty array.
        jsonText += (jsonText.empty() ? "[\n" : ",\n") + coverage::json(path, covered->game, covered->counts);
    }
    int written = 0;
    if (line->has("--annotate")) written |= writeResult(line->value("--annotate"), annotatedText, "test", out, err);
    if (line->has("--coverage-json")) {
        // One object a game, in an array.
        jsonText = jsonText.empty() ? "[]\n" : jsonText + "]\n";
        // Joined with |= so that a failure to write the annotated source is kept, and this file is
        // still tried.
        written |= writeResult(line->value("--coverage-json"), jsonText, "test", out, err);
    }
    return failed > 0 || written != 0 ? 1 : 0;
}

}  // namespace gloam
