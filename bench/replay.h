// Plays a session in-process through the console seam, the way the binary
// would with the same input and the same clock, and writes down the dialogue
// the binary's standard output carried: one write per flush that had bytes
// pending (stdio's buffer is far wider than any line), and the reading of
// each input line between them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::int32_t readLine = -1;  // a plan step that reads a line

// The values a clock returned, in order, as runs of one value.
struct ClockRun {
    std::time_t value = 0;
    long count = 0;
};

struct Replay {
    std::vector<std::int32_t> plan;  // write sizes, and readLine
    std::uint64_t bytes = 0;         // everything written to standard output
    std::uint64_t hash = 0;          // of those bytes, as hashBytes gives it
    long clockCalls = 0;
    long writes = 0;
    std::uint64_t linesRead = 0;  // input lines the interpreter obtained
};

// FNV-1a over a stream, chunk by chunk.
inline std::uint64_t hashStart() { return 14695981039346656037ull; }
inline std::uint64_t hashBytes(std::uint64_t h, const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return h;
}

// Plays the database with the typed input and the arguments; the clock gives
// the recorded values in order (its last value once they run out).
Replay replay(const std::string& database, const std::string& input, const std::vector<std::string>& arguments,
              const std::vector<ClockRun>& clock);

// Reads a clock log of "VALUE COUNT" lines; empty when there is none.
std::vector<ClockRun> readClockLog(const std::string& path);

}  // namespace bench
