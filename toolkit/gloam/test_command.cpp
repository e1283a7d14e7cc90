// gloam test FILE... [--clock N]: runs transcript tests.
#include <cstdint>
#include <ostream>

#include "gloam/commands.h"
#include "transcript/transcript.h"

namespace gloam {

namespace {

constexpr const char* testUsage =
    "usage: gloam test FILE... [--clock N]\n"
    "\n"
    "Plays each transcript against the game it names and reports every reply\n"
    "that differs from what the transcript expects, with a diff. Ends with\n"
    "'N passed, N failed'; the exit status is 1 when any transcript failed.\n"
    "\n"
    "  --clock N   the clock (seconds) behind the game's random numbers, for\n"
    "              transcripts that set none with '@clock'; default 0\n"
    "\n"
    "The format is described in docs/transcripts.md.\n";

}  // namespace

int testCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{
        "test", testUsage, {{"--clock", "a whole number of seconds from 0"}}, 1, SIZE_MAX, "no transcript given", ""};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    std::time_t clock = transcript::defaultClock;
    if (!readClock(*line, "test", clock, err)) return 2;
    int passed = 0;
    int failed = 0;
    for (const std::string& file : line->operands) {
        if (transcript::testFile(file, clock, transcript::loadForPlay, out)) {
            ++passed;
        } else {
            ++failed;
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed > 0 ? 1 : 0;
}

}  // namespace gloam
