// gloam test FILE... [--clock N]: runs transcript tests.
#include <ostream>

#include "gloam/commands.h"
#include "transcript/transcript.h"

namespace gloam {

namespace {

// Goes to `out` when help is asked for, and to `err` after an unknown option or when no file is
// given.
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

// Reads the whole command line before playing anything, so a bad option after good files still
// means that no transcript runs; such errors return 2, apart from the 1 of a failed transcript.
int testCommand(const Args& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    std::time_t clock = transcript::defaultClock;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The first deciding argument wins: `--help` after an unknown option is never reached.
        if (args[i] == "--help" || args[i] == "-h") {
            out << testUsage;
            return 0;
        }
        // One clock serves all files, wherever it stands: `a --clock 5 b` plays both with 5.
        if (args[i] == "--clock") {
            if (!transcript::clockOption(args, i, clock, "test", err)) return 2;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            err << "gloam test: unknown option '" << args[i] << "'\n" << testUsage;
            return 2;
        } else {
            // A lone "-" lands here too, and a file given twice is played and counted twice.
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        err << "gloam test: no transcript given\n" << testUsage;
        return 2;
    }
    int passed = 0;
    int failed = 0;
    // A failure does not stop the loop.
    for (const std::string& file : files) {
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
