// The benchmarks of the real binary: play and trace throughput against their
// floors (output to a pipe, and to the null device), instructions a command
// under callgrind, start-up time, peak memory, the toolkit's build time, and
// the player (gloam play) against the interpreter. Prints one row per figure,
// "ROW|figure|value|goal|verdict", for bench/run.sh.
//
// usage: gloamdeep_playbench --binary B --floor F --shim S --database D
//          --session FILE --work DIR [--repeat N] [--gloam G --transcripts DIR]
//
// Every measured run is a child with standard input from the session file and
// standard output to a pipe that this program drains (or to the null
// device); its time is wall-clock time from fork to exit. A run of the
// interpreter records its clock (through the shim), and an in-process replay
// with that clock gives the writes that run made; the floor then makes those
// writes. The replay's output is checked against the run's, byte for byte (by
// hash), so the plan is that run's own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "replay.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string binary, floor, shim, database, session, work, gloam, transcripts;
    int repeat = 3;
};

struct Child {
    double seconds = 0;
    long maxRssKb = 0;
    std::uint64_t bytes = 0;
    std::uint64_t hash = 0;
    double firstPromptSeconds = 0;  // when stopAtPrompt: until the first "?"
};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeWhole(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A fresh directory for one run, holding only the database.
std::string freshDirectory(const Options& o, const std::string& name, const std::string& database) {
    const std::string dir = o.work + "/" + name;
    std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make " + dir);
    writeWhole(dir + "/glo1", database.data(), database.size());
    return dir;
}

// Runs argv in dir with the environment additions. Input: the file, or (when
// stopAtPrompt) a pipe held open until the first prompt has been read, then
// closed. Output: a pipe, drained and hashed here.
// Output where to: a pipe drained and hashed here, or the null device.
enum class Output { PIPE, NULL_DEVICE };

Child runChild(const std::vector<std::string>& argv, const std::string& dir, const std::string& inputPath,
               const std::vector<std::string>& environment, bool stopAtPrompt = false, Output output = Output::PIPE) {
    int out[2];
    int in[2] = {-1, -1};
    if (pipe(out) != 0 || (stopAtPrompt && pipe(in) != 0)) throw std::runtime_error("pipe failed");
    const int nullDevice = output == Output::NULL_DEVICE ? open("/dev/null", O_WRONLY) : -1;
    if (output == Output::NULL_DEVICE && nullDevice < 0) throw std::runtime_error("cannot open /dev/null");
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int input = stopAtPrompt ? in[0] : open(inputPath.c_str(), O_RDONLY);
        if (input < 0) _exit(127);
        dup2(input, 0);
        dup2(nullDevice >= 0 ? nullDevice : out[1], 1);
        close(out[0]);
        close(out[1]);
        if (stopAtPrompt) close(in[1]);
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    if (nullDevice >= 0) close(nullDevice);
    if (stopAtPrompt) close(in[0]);
    Child child;
    child.hash = bench::hashStart();
    std::vector<char> buffer(1 << 16);
    bool prompted = false;
    for (;;) {
        const ssize_t n = read(out[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        child.bytes += static_cast<std::uint64_t>(n);
        child.hash = bench::hashBytes(child.hash, buffer.data(), static_cast<std::size_t>(n));
        if (stopAtPrompt && !prompted && buffer[static_cast<std::size_t>(n) - 1] == '?') {
            child.firstPromptSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            prompted = true;
            close(in[1]);
        }
    }
    close(out[0]);
    if (stopAtPrompt && !prompted) close(in[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    child.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    child.maxRssKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " did not exit with status 0");
    }
    return child;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string grouped(double v) {
    std::string digits = std::to_string(static_cast<long long>(v + 0.5));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

void row(const std::string& figure, const std::string& value, const std::string& goal = "",
         const std::string& verdict = "") {
    std::printf("ROW|%s|%s|%s|%s\n", figure.c_str(), value.c_str(), goal.c_str(), verdict.c_str());
    std::fflush(stdout);
}

std::string verdict(bool met) { return met ? "met" : "NOT MET"; }

long countLines(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

// Play throughput of one mode: the interpreter and its floor, alternating,
// each run's plan made from its own clock.
void measurePlay(const Options& o, const std::string& database, const std::string& input, bool trace,
                 Output output = Output::PIPE) {
    const bool toNull = output == Output::NULL_DEVICE;
    const std::string name = trace ? "trace" : toNull ? "play-null" : "play";
    const std::vector<std::string> arguments = trace ? std::vector<std::string>{"trace"} : std::vector<std::string>{};
    const long commands = countLines(input);
    std::vector<double> interpreterTimes, floorTimes, ratios;
    long maxRss = 0;
    long writes = 0;
    bool planMatches = true;
    bool readAll = true;
    for (int r = 0; r < o.repeat; ++r) {
        const std::string dir = freshDirectory(o, name, database);
        const std::string log = dir + "/clock.log";
        std::vector<std::string> argv{o.binary};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string peakPath = dir + "/peak";
        const Child run = runChild(
            argv, dir, o.session,
            {"LD_PRELOAD=" + o.shim, "GLOAMDEEP_CLOCK_LOG=" + log, "GLOAMDEEP_PEAK_RSS=" + peakPath}, false, output);

        const std::vector<bench::ClockRun> clock = bench::readClockLog(log);
        long clockCalls = 0;
        for (const auto& c : clock) clockCalls += c.count;
        const bench::Replay plan = bench::replay(database, input, arguments, clock);
        // Output to the null device is not seen: there the plan is the one
        // its own clock gives, which the runs to a pipe show to be exact.
        planMatches = planMatches && (toNull || (plan.hash == run.hash && plan.bytes == run.bytes)) &&
                      plan.clockCalls == clockCalls;
        writes = plan.writes;
        // The game must not end before the session does: a death, a quit or an
        // end would leave lines unread and make the figure a different one.
        readAll = readAll && plan.linesRead == static_cast<std::uint64_t>(commands);
        const std::string planPath = dir + "/plan";
        writeWhole(planPath, plan.plan.data(), plan.plan.size() * sizeof(std::int32_t));

        const Child floor = runChild({o.floor, planPath}, dir, o.session, {"LD_PRELOAD=" + o.shim}, false, output);
        if (floor.bytes != run.bytes) planMatches = false;
        interpreterTimes.push_back(run.seconds);
        floorTimes.push_back(floor.seconds);
        ratios.push_back(run.seconds / floor.seconds);
        maxRss = std::max(maxRss, std::atol(readWhole(peakPath).c_str()));
    }
    const double t = median(interpreterTimes);
    const double f = median(floorTimes);
    const double ratio = median(ratios);
    const std::string label = trace ? "trace" : toNull ? "play (null device)" : "play (pipe)";
    const double goal = toNull ? 1.5 : 1.25;
    if (!toNull) {
        row(label + ": commands",
            grouped(static_cast<double>(commands)) + " (" + grouped(static_cast<double>(writes)) + " writes)");
    }
    row(label + ": interpreter", grouped(static_cast<double>(commands) / t) + " commands/s, " +
                                     fixed(t * 1e6 / static_cast<double>(commands), 3) + " us/command");
    row(label + ": floor", grouped(static_cast<double>(commands) / f) + " commands/s, " +
                               fixed(f * 1e6 / static_cast<double>(commands), 3) + " us/command");
    row(label + ": interpreter/floor", fixed(ratio, 3) + "x (median of " + std::to_string(o.repeat) + ")",
        "<= " + fixed(goal, 2), verdict(ratio <= goal));
    row(label + ": every session line read", readAll ? "yes" : "NO", "yes", verdict(readAll));
    row(label + (toNull ? ": floor plan = the run's clock" : ": floor plan = the run's output"),
        planMatches ? "yes" : "NO", "yes", verdict(planMatches));
    if (!trace && !toNull) {
        row(label + ": peak RSS (VmHWM)", fixed(static_cast<double>(maxRss) / 1024.0, 2) + " MB", "<= 1.9 MB",
            verdict(maxRss <= 19 * 1024 / 10));
    }
}

// The writes the binary makes, as strace sees them, against the replay's
// plan, with one fixed clock for both: whether the plan is exact.
void verifyPlanWithStrace(const Options& o, const std::string& database, const std::string& input, bool trace) {
    const std::string dir = freshDirectory(o, trace ? "strace-trace" : "strace-play", database);
    const std::string inputPath = dir + "/input";
    writeWhole(inputPath, input.data(), input.size());
    const std::string log = dir + "/strace.log";
    std::vector<std::string> argv{"/usr/bin/strace", "-qq", "-e", "trace=write", "-e",
                                  "signal=none",     "-o",  log,  o.binary};
    if (trace) argv.push_back("trace");
    runChild(argv, dir, inputPath, {"LD_PRELOAD=" + o.shim, "GLOAMDEEP_CLOCK_FIXED=1000"});

    std::vector<std::int32_t> seen;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("write(1,", 0) != 0) continue;
        const auto equals = line.rfind("= ");
        if (equals != std::string::npos) seen.push_back(std::atoi(line.c_str() + equals + 2));
    }
    const bench::Replay plan = bench::replay(
        database, input, trace ? std::vector<std::string>{"trace"} : std::vector<std::string>{}, {{1000, 1}});
    std::vector<std::int32_t> planned;
    for (const std::int32_t step : plan.plan) {
        if (step != bench::readLine) planned.push_back(step);
    }
    const bool same = seen == planned;
    row(std::string(trace ? "trace" : "play") + ": plan = strace's writes (" + std::to_string(countLines(input)) +
            " commands)",
        same ? "yes (" + grouped(static_cast<double>(seen.size())) + " writes)"
             : "NO (" + std::to_string(seen.size()) + " seen, " + std::to_string(planned.size()) + " planned)",
        "yes", verdict(same));
}

// The user-space instructions of one run under callgrind: the figure that
// noise does not move. Its output is drained as in every run.
double instructionsOf(const std::vector<std::string>& argv, const std::string& dir, const std::string& inputPath,
                      const std::vector<std::string>& environment) {
    const std::string out = dir + "/callgrind.out";
    std::vector<std::string> command{"/usr/bin/valgrind", "--tool=callgrind", "-q", "--callgrind-out-file=" + out};
    command.insert(command.end(), argv.begin(), argv.end());
    runChild(command, dir, inputPath, environment);
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("summary: ", 0) == 0) return std::atof(line.c_str() + 9);
    }
    throw std::runtime_error("callgrind wrote no summary in " + out);
}

// Instructions a command, the interpreter's and the floor's: each plays the
// session with one fixed clock and then no input at all, and the difference
// over the commands is what a command costs, start-up left out.
void measureInstructions(const Options& o, const std::string& database, const std::string& input) {
    if (access("/usr/bin/valgrind", X_OK) != 0) {
        row("instructions a command (callgrind)", "not measured: valgrind is not installed", "<= 3,000", "NOT MET");
        return;
    }
    const std::string dir = freshDirectory(o, "callgrind", database);
    const std::string emptyInput = dir + "/empty";
    writeWhole(emptyInput, "", 0);
    const std::vector<std::string> clock{"LD_PRELOAD=" + o.shim, "GLOAMDEEP_CLOCK_FIXED=1000"};
    const double commands = static_cast<double>(countLines(input));
    const double interpreter =
        (instructionsOf({o.binary}, dir, o.session, clock) - instructionsOf({o.binary}, dir, emptyInput, clock)) /
        commands;

    const bench::Replay plan = bench::replay(database, input, {}, {{1000, 1}});
    const std::string planPath = dir + "/plan";
    writeWhole(planPath, plan.plan.data(), plan.plan.size() * sizeof(std::int32_t));
    const std::string emptyPlan = dir + "/plan-empty";
    writeWhole(emptyPlan, "", 0);
    const double floor = (instructionsOf({o.floor, planPath}, dir, o.session, clock) -
                          instructionsOf({o.floor, emptyPlan}, dir, emptyInput, clock)) /
                         commands;
    row("instructions a command (callgrind): floor", grouped(floor));
    row("instructions a command (callgrind): interpreter",
        grouped(interpreter) + " (" + fixed(interpreter / floor, 2) + "x the floor)", "<= 3,000",
        verdict(interpreter <= 3000));
}

// A game that fills the database: the most objects allowed, many places with
// exits, a long vocabulary and rules, and messages up to the last byte.
builder::Game fullGame(int messages) {
    builder::Game game;
    for (int n = 0; n < static_cast<int>(builder::maxObjects); ++n) {
        game.objects.push_back({n % 4 == 0 ? 0 : n % 40, 0, "a token marked " + std::to_string(n)});
    }
    for (int n = 0; n < 40; ++n) {
        game.locations.push_back(
            {"in chamber " + std::to_string(n) + " of the vault._A draught comes from the passages.",
             {{0, (n + 1) % 40}, {1, (n + 39) % 40}, {2, (n * 7) % 40}}});
    }
    game.words = {{0, "north"}, {1, "south"}, {2, "east"}, {10, "look"}, {11, "take"}};
    for (int n = 0; n < 150; ++n) game.words.push_back({20 + n % 200, "word" + std::to_string(n)});
    for (int n = 0; n < 120; ++n) {
        game.responses.push_back(
            {20 + n, builder::anyWord, {database::AT, n % 40}, {database::MESSAGE, 5, database::STOP}});
    }
    game.statuses = {{builder::anyWord, builder::anyWord, {}, {database::END_TURN}}};
    for (int n = 0; n < messages; ++n) {
        game.messages.push_back("Message " + std::to_string(n) +
                                ": the vault hums with a sound that is almost a word, and then is quiet again.");
    }
    return game;
}

std::string fullDatabase() {
    int low = 23, high = 2000;  // 23 fits, 2000 never does
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        try {
            builder::build(fullGame(mid));
            low = mid;
        } catch (const std::length_error&) {
            high = mid;
        }
    }
    return builder::build(fullGame(low)).file();
}

void measureStartUp(const Options& o) {
    const std::string database = fullDatabase();
    const std::string dir = freshDirectory(o, "start-up", database);
    // The floor of start-up: exec of the floor program making the writes the
    // interpreter makes before its first prompt.
    bench::Replay plan = bench::replay(database, "", {}, {{0, 1}});
    const auto firstRead = std::find(plan.plan.begin(), plan.plan.end(), bench::readLine);
    plan.plan.erase(firstRead, plan.plan.end());
    const std::string planPath = dir + "/plan";
    writeWhole(planPath, plan.plan.data(), plan.plan.size() * sizeof(std::int32_t));
    const std::string emptyInput = dir + "/empty";
    writeWhole(emptyInput, "", 0);

    std::vector<double> interpreterTimes, floorTimes;
    for (int r = 0; r < 200; ++r) {
        interpreterTimes.push_back(runChild({o.binary}, dir, "", {}, true).firstPromptSeconds);
        floorTimes.push_back(runChild({o.floor, planPath}, dir, emptyInput, {}).seconds);
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < database.size(); ++i) used = database[i] != 0 ? i + 1 : used;
    const double startUp = median(interpreterTimes) * 1e3;
    const double floor = median(floorTimes) * 1e3;
    row("start-up: floor (exec, same writes)", fixed(floor, 3) + " ms");
    row("start-up: exec to first prompt",
        fixed(startUp, 3) + " ms, floor + " + fixed(startUp - floor, 3) + " ms (median of 200; database " +
            grouped(static_cast<double>(used)) + " of 13,056 bytes in use)",
        "<= floor + 0.3 ms", verdict(startUp - floor <= 0.3));
}

// The toolkit's compiler on a game that fills the database: the source is the
// decompiled full database (gloam dump), so that it is one the compiler takes.
// Then gloam test over every transcript of the demo.
void measureGloam(const Options& o) {
    if (o.gloam.empty() || access(o.gloam.c_str(), X_OK) != 0) {
        row("gloam build (full game)", "not measured: the gloam binary is not built yet");
        return;
    }
    const std::string dir = freshDirectory(o, "gloam", fullDatabase());
    try {
        runChild({o.gloam, "dump", "glo1", "-o", "full.gloam"}, dir, "/dev/null", {});
        std::vector<double> times;
        for (int r = 0; r < 21; ++r)
            times.push_back(runChild({o.gloam, "build", "full.gloam", "-o", "built"}, dir, "/dev/null", {}).seconds);
        const double t = median(times) * 1e3;
        row("gloam build (full game, " + grouped(static_cast<double>(readWhole(dir + "/full.gloam").size())) +
                " bytes of source)",
            fixed(t, 2) + " ms (median of 21)", "well under 50 ms", verdict(t < 25));
    } catch (const std::exception& e) {
        row("gloam build (full game)", std::string("not measured: ") + e.what());
    }
    if (o.transcripts.empty()) return;
    // The demo's own source, on the standard library and its forms: what an
    // author's edit-build-test loop waits for.
    const std::string demo = (std::filesystem::path(o.transcripts).parent_path() / "gloamdeep.gloam").string();
    try {
        std::vector<double> times;
        for (int r = 0; r < 21; ++r)
            times.push_back(runChild({o.gloam, "build", demo, "-o", "demo-built"}, dir, "/dev/null", {}).seconds);
        const double t = median(times) * 1e3;
        row("gloam build (the demo's source)", fixed(t, 2) + " ms (median of 21)", "well under 50 ms", verdict(t < 25));
    } catch (const std::exception& e) {
        row("gloam build (the demo's source)", std::string("not measured: ") + e.what());
    }
    std::vector<std::string> argv{o.gloam, "test"};
    for (const auto& entry : std::filesystem::directory_iterator(o.transcripts)) {
        if (entry.path().extension() == ".transcript") argv.push_back(entry.path().string());
    }
    std::sort(argv.begin() + 2, argv.end());
    try {
        std::vector<double> times;
        for (int r = 0; r < 5; ++r) times.push_back(runChild(argv, dir, "/dev/null", {}).seconds);
        row("gloam test (" + std::to_string(argv.size() - 2) + " demo transcripts)",
            fixed(median(times) * 1e3, 2) + " ms (median of 5)");
    } catch (const std::exception& e) {
        row("gloam test (demo transcripts)", std::string("not measured: ") + e.what());
    }
}

// The player, gloam play, with the session piped in: its time against
// gloamdeep's on the same input and clock, with the same output; and what its
// player's commands cost (an undo snapshot of the whole state before every
// command, the session kept for /transcript).
void measurePlayer(const Options& o, const std::string& database, const std::string& input) {
    if (o.gloam.empty() || access(o.gloam.c_str(), X_OK) != 0) {
        row("gloam play", "not measured: the gloam binary is not built yet");
        return;
    }
    const long commands = countLines(input);
    std::vector<double> interpreterTimes, playerTimes, metaTimes;
    long metaRss = 0;
    bool same = true;
    for (int r = 0; r < o.repeat; ++r) {
        const Child interpreter = runChild({o.binary}, freshDirectory(o, "player-gloamdeep", database), o.session,
                                           {"LD_PRELOAD=" + o.shim, "GLOAMDEEP_CLOCK_FIXED=1000"});
        const Child player =
            runChild({o.gloam, "play", "--clock", "1000"}, freshDirectory(o, "player", database), o.session, {});
        const Child meta = runChild({o.gloam, "play", "--meta", "--clock", "1000"},
                                    freshDirectory(o, "player-meta", database), o.session, {});
        same = same && player.hash == interpreter.hash && player.bytes == interpreter.bytes;
        interpreterTimes.push_back(interpreter.seconds);
        playerTimes.push_back(player.seconds);
        metaTimes.push_back(meta.seconds);
        metaRss = std::max(metaRss, meta.maxRssKb);
    }
    const double ratio = median(playerTimes) / median(interpreterTimes);
    const double extra = (median(metaTimes) - median(playerTimes)) * 1e6 / static_cast<double>(commands);
    row("gloam play (pipe): output = gloamdeep's", same ? "yes" : "NO", "yes", verdict(same));
    row("gloam play (pipe) / gloamdeep", fixed(ratio, 3) + "x (median of " + std::to_string(o.repeat) + ")", "<= 1.2",
        verdict(ratio <= 1.2));
    row("gloam play --meta: undo and session kept", fixed(extra, 3) + " us/command more", "< 5 us", verdict(extra < 5));
    row("gloam play --meta: peak RSS (100 undo levels)", fixed(static_cast<double>(metaRss) / 1024.0, 2) + " MB",
        "< 8 MB", verdict(metaRss < 8 * 1024));
}

Options parse(int argc, char** argv) {
    Options o;
    std::map<std::string, std::string*> texts{
        {"--binary", &o.binary},   {"--floor", &o.floor}, {"--shim", &o.shim},   {"--database", &o.database},
        {"--session", &o.session}, {"--work", &o.work},   {"--gloam", &o.gloam}, {"--transcripts", &o.transcripts}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--repeat") {
            o.repeat = std::max(1, std::atoi(argv[i + 1]));
        } else if (const auto t = texts.find(key); t != texts.end()) {
            *t->second = argv[i + 1];
        } else {
            throw std::runtime_error("unknown option " + key);
        }
    }
    for (const auto& [key, value] : texts) {
        if (key != "--gloam" && key != "--transcripts" && value->empty()) throw std::runtime_error("missing " + key);
        // The children run in directories of their own.
        if (!value->empty()) *value = std::filesystem::absolute(*value).string();
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        const std::string database = readWhole(o.database);
        const std::string input = readWhole(o.session);
        measurePlay(o, database, input, false);
        measurePlay(o, database, input, false, Output::NULL_DEVICE);
        measurePlay(o, database, input, true);
        measureInstructions(o, database, input);
        if (access("/usr/bin/strace", X_OK) == 0) {
            // A prefix of the session, cut at a line end: strace stops the
            // binary at every write, so the whole session would take minutes.
            auto prefix = [&](long lines) {
                std::size_t at = 0;
                for (long n = 0; n < lines && at != std::string::npos; ++n) at = input.find('\n', at) + 1;
                return input.substr(0, at == std::string::npos ? input.size() : at);
            };
            verifyPlanWithStrace(o, database, prefix(5000), false);
            verifyPlanWithStrace(o, database, prefix(500), true);
        } else {
            row("plan = strace's writes", "not checked: strace is not installed");
        }
        measureStartUp(o);
        measureGloam(o);
        measurePlayer(o, database, input);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloamdeep_playbench: %s\n", e.what());
        return 1;
    }
    return 0;
}
