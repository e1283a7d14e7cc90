// A clock for the binary under measurement, loaded with LD_PRELOAD: it stands
// in for time() so that a run's clock can be written down and played again.
// Conditions 2 and 12 and messages 21 and 22 depend on the clock, so the
// writes a run makes can only be known again from the clock it saw.
//
// GLOAMDEEP_CLOCK_FIXED=N  every call returns N.
// GLOAMDEEP_CLOCK_LOG=FILE every value returned is recorded, and written to
//                          FILE at exit as lines "VALUE COUNT" (runs of one value).
// The recording costs a compare and an increment per call: nothing beside the
// write a call leads to.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

namespace {

struct Run {
    std::time_t value;
    long count;
};

std::vector<Run>* runs = nullptr;
const char* logPath = nullptr;
bool fixed = false;
std::time_t fixedValue = 0;

__attribute__((constructor)) void start() {
    if (const char* v = std::getenv("GLOAMDEEP_CLOCK_FIXED")) {
        fixed = true;
        fixedValue = static_cast<std::time_t>(std::strtoll(v, nullptr, 10));
    }
    logPath = std::getenv("GLOAMDEEP_CLOCK_LOG");
    if (logPath != nullptr) {
        runs = new std::vector<Run>;
        runs->reserve(1024);
    }
}

__attribute__((destructor)) void finish() {
    if (runs == nullptr) return;
    if (std::FILE* f = std::fopen(logPath, "w")) {
        for (const Run& r : *runs) std::fprintf(f, "%lld %ld\n", static_cast<long long>(r.value), r.count);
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
    if (runs != nullptr) {
        if (runs->empty() || runs->back().value != now) {
            runs->push_back({now, 1});
        } else {
            ++runs->back().count;
        }
    }
    if (out != nullptr) *out = now;
    return now;
}
