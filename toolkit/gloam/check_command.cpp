// `gloam check`: a source or a database, its structural faults as errors and
// its play problems as warnings.
#include <ostream>

#include <thread>

#include "check/check.h"
#include "explore/explore.h"
#include "gloam/commands.h"
#include "loader/loader.h"
#include "transcript/coverage.h"

namespace gloam {

namespace {

// The limits named under --explore repeat the values set in `exploreProblems`; a change to one
// needs the other.
constexpr const char* checkHelp =
    "usage: gloam check FILE [--werror] [--diagnostics-format FORMAT] [--explore]\n"
    "\n"
    "Reports the problems of a game source (.gloam) or a 13,056-byte database:\n"
    "errors for faults of its bytes, warnings for problems of play (places that\n"
    "cannot be reached, parts never used, rules that never fire, flags set but\n"
    "never tested, a status table that never ends the turn, commands left to the\n"
    "bare \"You can't \", points that do not add up to the score report's 250,\n"
    "...). In a source, '# allow NAME' at the end of a line silences the\n"
    "warning NAME there.\n"
    "Exits with 1 when there are errors, 0 otherwise.\n"
    "\n"
    "options:\n"
    "  --werror   treat warnings as errors\n"
    "  --explore  also play every way through the game (gloam explore, at most\n"
    "             200,000 states and 60 seconds, on every core), and warn of\n"
    "             each point of no return where the rule that made it so is\n"
    "             written, and of each of the game's rules no play reached\n"
    "  --diagnostics-format FORMAT\n"
    "             text (the default) or json: one JSON object a line for each\n"
    "             diagnostic, for editors and CI\n"
    "  --help     show this help\n";

// A bounded search's findings as warnings on the lines of the rules they
// name: each point of no return on the rule that made it so, each of the
// game's own rules that no play fired.
void exploreProblems(const std::string& file, diagnostics::Report& report) {
    // `check` has loaded the same file and reported on it already. This second load, which adds
    // the map from rules to source lines, reports into a throwaway so that nothing is said twice.
    diagnostics::Report quiet;
    const std::optional<coverage::MappedGame> game = coverage::loadMapped(file, quiet);
    // Without a mapped game there are no source lines to put a warning on, so the search is
    // skipped silently.
    if (!game) return;
    explore::Options options;
    options.maxStates = 200'000;
    options.maxSeconds = 60;
    // `hardware_concurrency()` may return 0 when the number of cores is unknown; at least one job
    // is asked for.
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    options.guided = false;
    const explore::Report found = explore::explore(*game, options);
    // A search cut short proves nothing about the states it did not reach, so the warnings then
    // name their bound: "in any play within the search's 200000 states".
    const std::string within = found.exhaustive
                                   ? "in any play"
                                   : "in any play within the search's " + std::to_string(found.states) + " states";
    // Rule numbers run through the responses first and go on through the statuses. With 40
    // responses and 5 statuses, rule 42 is `statuses[2]`, and 45 or more gives null, as does a
    // negative number.
    const auto ruleAt = [&game](int rule) -> const language::RuleLines* {
        if (rule < 0) return nullptr;
        const auto n = static_cast<std::size_t>(rule);
        if (n < game->map.responses.size()) return &game->map.responses[n];
        // The subtraction cannot wrap round, since the line above has returned for each `n` below
        // the number of responses.
        if (n - game->map.responses.size() < game->map.statuses.size()) {
            return &game->map.statuses[n - game->map.responses.size()];
        }
        return nullptr;
    };
    const auto at = [](const language::SourceLine& l) { return diagnostics::Position{l.file, l.line, 1}; };
    for (const explore::NoReturn& p : found.noReturn) {
        const language::RuleLines* rule = ruleAt(p.rule);
        // A rule written in the standard library has no line in the game's source to warn on, so
        // its point of no return is left out.
        if (!rule || rule->rule.fromLibrary()) continue;
        std::string route;
        // Joins the commands from the start of play into one line, such as "north, take lamp",
        // which can be replayed to reach the point.
        for (const transcript::Step& step : p.route) route += (route.empty() ? "" : ", ") + step.command;
        report.warning(at(rule->rule), "no-return",
                       "after '" + p.route.back().command + "' the score of " + std::to_string(found.noReturnScore) +
                           " can no longer be reached " + within + "; first after: " + route);
    }
    // Rules no play fired, numbered as above; those of the library are again left out, as a game
    // need not use all of it.
    for (const int n : found.rulesNever) {
        const language::RuleLines* rule = ruleAt(n);
        if (!rule || rule->rule.fromLibrary()) continue;
        report.warning(at(rule->rule), "never-played", "'" + rule->name + "' fires " + within + " not once");
    }
}

// Loads the file, adds the play problems, then explores if asked; all three stages add to one
// report, which is written once at the end. The exit status is 2 for a usage error, otherwise it
// follows from the report.
int check(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"check",
                        checkHelp,
                        {{"--werror"}, {"--diagnostics-format", "a format, text or json"}, {"--explore"}},
                        1,
                        1,
                        "no file given",
                        "one file at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    const std::string& file = line->operands[0];
    const bool werror = line->has("--werror");
    bool json = false;
    if (!readDiagnosticsFormat(*line, "check", json, err)) return 2;

    diagnostics::Report report;
    // A result and errors can come together, so neither one alone tells whether the file is sound.
    const std::optional<loader::LoadedGame> loaded = loader::loadGame(file, report);
    // A database with faults still yields what could be read of it; its play
    // problems are worth seeing beside the faults.
    if (loaded) check::playProblems(loaded->game, loaded->symbols, report);
    // The search plays the game, so it runs only when loading and the play checks left no errors;
    // warnings do not hold it back. Its own warnings count towards --werror below.
    if (loaded && !report.hasErrors() && line->has("--explore")) exploreProblems(file, report);
    // The summary is asked for here even when there is nothing to report, so in the text format a
    // check without findings still prints its result.
    writeDiagnostics(report, file, json, werror, true, err);
    // `||` binds tighter than `?:`, so the whole condition chooses between 1 and 0.
    return report.hasErrors() || (werror && report.warnings() > 0) ? 1 : 0;
}

}  // namespace

int checkCommand(const Args& args, std::ostream& out, std::ostream& err) {
    return withJsonMessages(args, err, [&](std::ostream& messages) { return check(args, out, messages); });
}

}  // namespace gloam
