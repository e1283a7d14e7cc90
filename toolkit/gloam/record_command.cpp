// gloam record GAME COMMANDS [-o FILE] [--clock N]: plays a command list and
// writes its transcript, for an author to read and keep.
#include <filesystem>
#include <ostream>

#include "fileio/fileio.h"
#include "gloam/commands.h"
#include "loader/loader.h"
#include "transcript/transcript.h"

namespace gloam {

namespace {

// Plays a list of commands against a game and writes down what it replied. The command list is
// parsed into runs and the game is loaded, both reporting into the same report, and the transcript
// is put together and written in one go after the last run has been played. The game is named in
// it relative to where the transcript goes, so the two can be moved together.
constexpr const char* recordUsage =
    "usage: gloam record GAME COMMANDS [-o FILE.transcript] [--clock N]\n"
    "\n"
    "Plays the commands (a file with one command per line; '@restart' starts\n"
    "the game again, '@clock N' sets the clock for the commands after it) and\n"
    "writes the transcript of what the game replied: to FILE, or to standard\n"
    "output. Read it before keeping it: it passes 'gloam test' as it is.\n"
    "\n"
    "  -o FILE     where to write the transcript; GAME is named relative to\n"
    "              its folder (to the current folder without -o)\n"
    "  --clock N   the clock (seconds) behind the game's random numbers;\n"
    "              default 0\n";

// The game as the transcript names it: relative to the transcript's folder.
std::string gameRelativeTo(const std::string& game, const std::string& output) {
    // Any failure to work out a path falls back to the name as it was given. For example, with
    // games/a.gloam and -o tests/a.transcript the folder is tests, and the result is
    // ../games/a.gloam.
    std::error_code ec;
    const std::filesystem::path absoluteGame = std::filesystem::absolute(game, ec);
    if (ec) return game;
    std::filesystem::path folder =
        output.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(output, ec).parent_path();
    if (ec) return game;
    const std::filesystem::path relative = std::filesystem::proximate(absoluteGame, folder, ec);
    return ec ? game : relative.generic_string();
}

}  // namespace

int recordCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"record",
                        recordUsage,
                        {{"-o", "a file name"}, {"--clock", "a whole number of seconds from 0"}},
                        2,
                        2,
                        "give a game and a command list",
                        "give a game and a command list"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    std::time_t clock = transcript::defaultClock;
    // The clock holds its default before this call, which is made whether or not --clock was
    // given.
    if (!readClock(*line, "record", clock, err)) return 2;
    const std::string& game = line->operands[0];
    const std::string& commands = line->operands[1];
    const std::optional<std::string> output = outputFile(*line, "record", err);
    if (!output) return 1;

    diagnostics::Report report;
    std::string problem;
    const std::optional<std::string> list = fileio::readFile(commands, loader::maxInputBytes, problem);
    if (!list) report.error({commands}, problem);
    const std::optional<std::vector<transcript::RunScript>> runs =
        list ? transcript::parseCommands(commands, *list, report) : std::nullopt;
    // The game is loaded even when the list could not be read or parsed, so that one run tells the
    // problems of both.
    const std::optional<std::string> database = transcript::loadForPlay(game, report);
    if (!runs || !database) {
        err << report.render();
        return 1;
    }

    const std::vector<transcript::RunResult> played = transcript::play(*database, *runs, clock, false);
    for (std::size_t r = 0; r < runs->size() && r < played.size(); ++r) {
        // The number of replies is also the index of the first command not read: with 5 steps and
        // 3 replies, steps[3] is named and 2 are left out. This is only a note, as the transcript
        // is still written and the exit status comes from writing it.
        const std::size_t read = played[r].replies.size();
        if (read < (*runs)[r].steps.size()) {
            err << "gloam record: the game ended before reading '" << transcript::shown((*runs)[r].steps[read].command)
                << "'; " << (*runs)[r].steps.size() - read << " command(s) of run " << r + 1 << " were left out\n";
        }
    }
    return writeResult(*output, transcript::write(gameRelativeTo(game, *output), clock, *runs, played), "record", out,
                       err);
}

}  // namespace gloam
