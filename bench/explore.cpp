// The explorer's figures on the demo, in-process: commands tried a second on
// one core, the scaling on 8 worker processes, the bytes kept a state, and
// (with --run SECONDS) a run of the whole search on every core for that long.
// Prints one row per figure, "ROW|figure|value|goal|verdict", as the other
// benchmarks do.
//
// usage: gloam_explorebench --game FILE [--states N] [--run SECONDS]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "explore/explore.h"
#include "transcript/coverage.h"

namespace {

void row(const std::string& figure, const std::string& value, const std::string& goal = "",
         const std::string& verdict = "") {
    std::printf("ROW|%s|%s|%s|%s\n", figure.c_str(), value.c_str(), goal.c_str(), verdict.c_str());
    std::fflush(stdout);
}

std::string number(double v, int decimals = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string verdict(bool met) { return met ? "met" : "NOT MET"; }

double load() {
    double averages[3] = {};
    return getloadavg(averages, 3) > 0 ? averages[0] : -1;
}

// Processor seconds spent so far by this process and its finished workers.
double processorSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                 static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double cpuUsed = 0;  // by the last measured search

// The breadth-first search alone, to the same number of states, each job
// count on the same work.
explore::Report measured(const coverage::MappedGame& game, int jobs, std::size_t states) {
    explore::Options options;
    options.jobs = jobs;
    options.maxStates = states;
    options.maxSeconds = 3600;
    options.noReturn = false;
    options.guided = false;
    const double before = processorSeconds();
    explore::Report r = explore::explore(game, options);
    cpuUsed = processorSeconds() - before;
    return r;
}

double rate(const explore::Report& r) { return r.seconds > 0 ? static_cast<double>(r.tried) / r.seconds : 0; }

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    std::size_t states = 300'000;
    long runSeconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--game") path = argv[i + 1];
        if (option == "--states") states = std::stoul(argv[i + 1]);
        if (option == "--run") runSeconds = std::stol(argv[i + 1]);
    }
    diagnostics::Report report;
    const std::optional<coverage::MappedGame> game = coverage::loadMapped(path, report);
    if (!game) {
        std::cerr << report.render();
        return 1;
    }
    row("load average before", number(load(), 1));
    const explore::Report one = measured(*game, 1, states);
    row("explore: commands tried a second, 1 core", number(rate(one)), ">= 1,000,000", verdict(rate(one) >= 1e6));
    const double cpuOne = cpuUsed;
    row("explore: the same a processor second (the load aside)", number(static_cast<double>(one.tried) / cpuOne));
    row("explore: states, commands tried, seconds (1 core)",
        std::to_string(one.states) + ", " + std::to_string(one.tried) + ", " + number(one.seconds, 2));
    row("explore: bytes kept a state", number(static_cast<double>(one.bytes) / static_cast<double>(one.states)),
        "<= 256", verdict(one.bytes <= 256 * one.states));
    const explore::Report eight = measured(*game, 8, states);
    const double scaling = rate(one) > 0 ? rate(eight) / rate(one) : 0;
    row("explore: commands tried a second, 8 workers", number(rate(eight)));
    row("explore: processor seconds, 8 workers against 1", number(cpuUsed, 2) + " against " + number(cpuOne, 2));
    row("explore: scaling on 8 workers", number(scaling, 2) + "x", ">= 6x", verdict(scaling >= 6));
    row("load average after", number(load(), 1));
    if (runSeconds <= 0) return 0;

    explore::Options options;
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    options.maxSeconds = static_cast<double>(runSeconds);
    options.maxStates = 100'000'000;
    // The workers keep a level's new states beside the parent's: a shared
    // machine is asked for a few times this at the most.
    options.maxBytes = std::size_t{3} << 29;
    options.progress = &std::cerr;
    row("demo run: workers, seconds asked, load average before",
        std::to_string(options.jobs) + ", " + std::to_string(runSeconds) + ", " + number(load(), 1));
    const explore::Report run = explore::explore(*game, options);
    row("demo run: distinct states", std::to_string(run.states));
    row("demo run: exhaustive", run.exhaustive ? "yes" : "no, stopped by " + run.stoppedBy);
    std::string depths;
    for (const std::size_t d : run.byDepth) depths += (depths.empty() ? "" : " ") + std::to_string(d);
    row("demo run: new states by depth", depths);
    row("demo run: commands tried a second", number(rate(run)));
    row("demo run: bytes a state", number(static_cast<double>(run.bytes) / static_cast<double>(run.states)));
    row("demo run: highest score, route length",
        std::to_string(run.bestScore) + ", " + std::to_string(run.bestRoute.size()) + " commands",
        "250 (the walkthrough wins in 50)", verdict(run.bestScore >= 250));
    row("demo run: points of no return",
        std::to_string(run.noReturn.size()) + " (of score " + std::to_string(run.noReturnScore) + ")");
    std::string legs;
    for (const explore::Leg& l : run.legs) {
        legs += (legs.empty() ? "" : "; ") + std::to_string(l.fromScore) + "->" +
                (l.commands == 0 ? "none" : std::to_string(l.toScore)) + " in " + std::to_string(l.commands) + " (" +
                std::to_string(l.states) + " states)";
    }
    row("demo run: guided legs", legs.empty() ? "none" : legs);
    row("demo run: everything tried, seconds", std::to_string(run.allTried) + ", " + number(run.allSeconds, 1));
    row("load average after", number(load(), 1));
    return 0;
}
