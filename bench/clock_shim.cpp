// A clock for the binary under measurement, loaded with LD_PRELOAD: it stands
// in for time() so that a run's clock can be written down and played again.
// Conditions 2 and 12 and messages 21 and 22 depend on the clock, so the
// writes a run makes can only be known again from the clock it saw.
//
// GLOAMDEEP_CLOCK_FIXED=N  every call returns N.
// GLOAMDEEP_CLOCK_LOG=FILE every value returned is recorded, and written to
//                          FILE at exit as lines "VALUE COUNT" (runs of one value).
// GLOAMDEEP_PEAK_RSS=FILE  the process's peak resident memory (VmHWM, in kB)
//                          is written to FILE at exit. Not the child's
//                          ru_maxrss: Linux carries the high-water mark of the
//                          address space replaced by exec over into it, so a
//                          child forked from a large driver reports the
//                          driver's memory.
// The recording costs a compare and an increment per call: nothing beside the
// write a call leads to.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Run {
    std::time_t value;
    long count;
};

// A plain growing array, so that the shim brings no C++ library into the
// process it is measuring (its memory is one of the figures).
Run* runs = nullptr;
std::size_t runCount = 0;
std::size_t runCapacity = 0;
const char* logPath = nullptr;
bool fixed = false;
std::time_t fixedValue = 0;

void record(std::time_t now) {
    if (runCount > 0 && runs[runCount - 1].value == now) {
        ++runs[runCount - 1].count;
        return;
    }
    if (runCount == runCapacity) {
        const std::size_t capacity = runCapacity == 0 ? 1024 : 2 * runCapacity;
        void* grown = std::realloc(runs, capacity * sizeof(Run));
        if (grown == nullptr) std::abort();
        runs = static_cast<Run*>(grown);
        runCapacity = capacity;
    }
    runs[runCount++] = {now, 1};
}

__attribute__((constructor)) void start() {
    if (const char* v = std::getenv("GLOAMDEEP_CLOCK_FIXED")) {
        fixed = true;
        fixedValue = static_cast<std::time_t>(std::strtoll(v, nullptr, 10));
    }
    logPath = std::getenv("GLOAMDEEP_CLOCK_LOG");
}

// The "VmHWM:" line of /proc/self/status, with plain system calls, so that
// reading it changes nothing of what it reads.
void writePeakResidentMemory(const char* path) {
    char status[8192];
    const int in = open("/proc/self/status", O_RDONLY);
    if (in < 0) return;
    const ssize_t n = read(in, status, sizeof status - 1);
    close(in);
    if (n <= 0) return;
    status[n] = '\0';
    const char* line = std::strstr(status, "VmHWM:");
    if (line == nullptr) return;
    line += 6;
    while (*line == ' ' || *line == '\t') ++line;
    const char* end = line;
    while (*end >= '0' && *end <= '9') ++end;
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return;
    if (write(out, line, static_cast<std::size_t>(end - line)) < 0) {
        // Nothing to be done: the driver finds no figure.
    }
    close(out);
}

__attribute__((destructor)) void finish() {
    if (const char* peak = std::getenv("GLOAMDEEP_PEAK_RSS")) writePeakResidentMemory(peak);
    if (logPath == nullptr) return;
    if (std::FILE* f = std::fopen(logPath, "w")) {
        for (std::size_t i = 0; i < runCount; ++i) {
            std::fprintf(f, "%lld %ld\n", static_cast<long long>(runs[i].value), runs[i].count);
        }
        std::fclose(f);
    }
}

}  // namespace

extern "C" std::time_t time(std::time_t* out) noexcept {
    std::time_t now = fixedValue;
    if (!fixed) {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        now = t.tv_sec;
    }
    if (logPath != nullptr) record(now);
    if (out != nullptr) *out = now;
    return now;
}
