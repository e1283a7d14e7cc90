// `gloam explore GAME`: plays every way through a game and reports the best
// score and its route, the endings, what is never reached and the points of
// no return.
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <thread>

#include "explore/explore.h"
#include "gloam/commands.h"
#include "transcript/coverage.h"

namespace gloam {

namespace {

// Runs a search over a game's states and writes up what it found. exploreCommand turns the command
// line into explore::Options, with count and readClocks checking the numbers, before it loads the
// game, so a usage error costs no work. The search's one result then feeds three outputs: the text
// report on `out`, the best route as a transcript, and JSON if asked for. Usage errors give status
// 2; a game that cannot be loaded or started, or a file that cannot be written, gives 1.
constexpr const char* exploreHelp =
    "usage: gloam explore GAME [--clock N | --clocks A,B,...] [--states N] [--time S]\n"
    "                     [--memory MB] [-j N] [--json FILE] [--route FILE] [--quiet]\n"
    "\n"
    "Plays every way through a game (a source or a database), breadth-first\n"
    "over its distinct states, trying every command that can matter and\n"
    "answering every question both ways. Reports on standard output the\n"
    "highest score and the shortest route to it, every ending with its\n"
    "shortest route, the places, objects, rules and messages never reached, and\n"
    "the points of no return: commands after which the highest score can no\n"
    "longer be reached. The best route is written as a transcript that\n"
    "'gloam test' passes. docs/exploring.md tells how to read the report.\n"
    "\n"
    "options:\n"
    "  --clock N      the clock (seconds) behind the game's random numbers; 0\n"
    "  --clocks A,B   try each command with each of these clocks\n"
    "  --states N     keep at most N states (default 2000000)\n"
    "  --time S       search for at most S seconds (default 600)\n"
    "  --memory MB    keep at most MB megabytes of states (default 4096)\n"
    "  -j N           worker processes (default: every core)\n"
    "  --json FILE    also write the report as JSON\n"
    "  --route FILE   where the best route goes (default NAME.best.transcript\n"
    "                 in the current folder)\n"
    "  --quiet        no progress line on standard error\n";

// Reads a count option, or gives the fallback when it is absent. stoull stops at the first
// character that is no digit, so `used` must reach the end of the text: "12x" leaves it at 2 of 3
// and is refused. Text without a number, or with one too large, makes stoull throw; the empty
// handler lets both fall through to the same message.
std::optional<std::size_t> count(const CommandLine& line, const char* option, std::size_t fallback, std::ostream& err) {
    if (!line.has(option)) return fallback;
    const std::string text = line.value(option);
    std::size_t used = 0;
    try {
        const unsigned long long n = std::stoull(text, &used);
        if (used == text.size() && n > 0 && text[0] != '-') return static_cast<std::size_t>(n);
    } catch (const std::exception&) {
    }
    err << "gloam explore: '" << option << "' needs a whole number above 0, not '" << text << "'\n";
    return std::nullopt;
}

// Fills `clocks` with the one --clock value, 0 when it is not given, unless --clocks replaces it.
// A bad --clock is refused even when --clocks is there too.
bool readClocks(const CommandLine& line, std::vector<std::time_t>& clocks, std::ostream& err) {
    std::time_t clock = 0;
    if (!readClock(line, "explore", clock, err)) return false;
    clocks = {clock};
    if (!line.has("--clocks")) return true;
    clocks.clear();
    const std::string text = line.value("--clocks");
    std::size_t start = 0;
    // Cuts the text at its commas. For "10,20" the first piece ends at 2 and `start` becomes 3;
    // then find gives npos, min turns that into the size 5, and `start` becomes 6, which ends the
    // loop. Because of the <=, an empty piece after a last comma is also handed to clockValue.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::optional<std::time_t> value = transcript::clockValue(text.substr(start, comma - start));
        // Tested before the push, so a 255th clock is still taken and a 256th refused.
        if (!value || clocks.size() >= 255) {
            err << "gloam explore: '--clocks' needs up to 255 whole numbers of seconds, split by commas, not '" << text
                << "'\n";
            return false;
        }
        clocks.push_back(*value);
        start = comma + 1;
    }
    return true;
}

}  // namespace

int exploreCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"explore",
                        exploreHelp,
                        {{"--clock", "a whole number of seconds from 0"},
                         {"--clocks", "clocks split by commas"},
                         {"--states", "a number of states"},
                         {"--time", "a number of seconds"},
                         {"--memory", "a number of megabytes"},
                         {"-j", "a number of processes"},
                         {"--json", "a file name"},
                         {"--route", "a file name"},
                         {"--quiet"}},
                        1,
                        1,
                        "no game given",
                        "one game at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    const std::string& path = line->operands[0];
    explore::Options options;
    if (!readClocks(*line, options.clocks, err)) return 2;
    // hardware_concurrency may return 0 when the number of cores is unknown; at least one worker
    // is needed.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const auto states = count(*line, "--states", options.maxStates, err);
    const auto seconds = count(*line, "--time", static_cast<std::size_t>(options.maxSeconds), err);
    // Megabytes on the command line, bytes in the options: 4096 becomes 4096 << 20, and the
    // default is shifted down first so that both go through the same conversion.
    const auto megabytes = count(*line, "--memory", options.maxBytes >> 20, err);
    const auto jobs = count(*line, "-j", cores, err);
    // Tested after all four are read, so each bad value gets its own message in one run.
    if (!states || !seconds || !megabytes || !jobs) return 2;
    options.maxStates = *states;
    options.maxSeconds = static_cast<double>(*seconds);
    options.maxBytes = *megabytes << 20;
    // However many are asked for, or however many cores there are, at most 256 workers run.
    options.jobs = static_cast<int>(std::min<std::size_t>(*jobs, 256));
    if (!line->has("--quiet")) options.progress = &err;

    diagnostics::Report report;
    const std::optional<coverage::MappedGame> game = coverage::loadMapped(path, report);
    // The diagnostics are shown only when loading fails; those of a game that loads are not
    // printed here.
    if (!game) {
        err << report.render();
        return 1;
    }
    const explore::Report found = explore::explore(*game, options);
    if (found.states == 0) {
        err << "gloam explore: the game in '" << path << "' does not start\n";
        return 1;
    }
    out << explore::text(found, *game, path);

    namespace fs = std::filesystem;
    const std::string routeFile = line->value("--route", fs::path(path).stem().string() + ".best.transcript");
    const fs::path routeFolder = fs::absolute(fs::path(routeFile)).parent_path();
    // The transcript names its game relative to its own folder, not the current one. With
    // games/cave.gloam and --route out/best.transcript, that is ../games/cave.gloam.
    const std::string gamePath = fs::relative(fs::absolute(path), routeFolder).generic_string();
    int written =
        writeResult(routeFile, explore::routeTranscript(*game, gamePath, found.bestRoute), "explore", out, err);
    if (written == 0) out << "the best route is in " << routeFile << "\n";
    // The JSON is tried even when the route could not be written, and the |= keeps a failure of
    // either in the status.
    if (line->has("--json"))
        written |= writeResult(line->value("--json"), explore::json(found, *game, path), "explore", out, err);
    return written;
}

}  // namespace gloam
