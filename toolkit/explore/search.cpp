// The search: breadth-first over the distinct states, level by level, so
// that the first route found to any state is a shortest one; then, working
// backwards over the states explored, the points of no return.
//
// With more than one job each level's frontier is cut into slices, and a
// worker process forked for each (the state of play is program-wide, so
// workers are processes, each with its own copy of every state known when
// the level began). A worker tries every command of its slice without
// keeping anything and sends back, in the order found, the results that
// are new to it: states not known before, endings, better scores. The
// parent takes them slice by slice, in the frontier's order, and keeps each
// new state by playing its one command again, so that the states and their
// numbers are those the search would give with one job.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <unordered_set>

#include "explore/commands.h"
#include "explore/engine.h"
#include "explore/explore.h"
#include "explore/search.h"

namespace explore {

namespace {

using Clock = std::chrono::steady_clock;

// ---- Moving a slice's results through a pipe --------------------------------

void putBits(std::string& out, const std::vector<bool>& bits) {
    const std::uint32_t n = static_cast<std::uint32_t>(bits.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    for (const bool b : bits) out.push_back(b ? 1 : 0);
}

std::vector<bool> takeBits(const std::string& in, std::size_t& at) {
    std::uint32_t n = 0;
    if (at + sizeof n > in.size()) return {};
    std::memcpy(&n, in.data() + at, sizeof n);
    at += sizeof n;
    if (at + n > in.size()) return {};
    std::vector<bool> bits(n);
    for (std::uint32_t i = 0; i < n; ++i) bits[i] = in[at + i] != 0;
    at += n;
    return bits;
}

std::string encode(const Slice& s) {
    std::string out;
    const std::uint64_t head[5] = {s.found.size(), s.tried, s.expanded, s.kept.size(), s.overBudget};
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    out.append(reinterpret_cast<const char*>(s.found.data()), s.found.size() * sizeof(Found));
    out += s.kept;
    putBits(out, s.seen.rules);
    putBits(out, s.seen.messages);
    putBits(out, s.seen.places);
    putBits(out, s.seen.objects);
    return out;
}

// A slice from a worker that did not finish (it died, or wrote less than it
// should) comes back empty, none of its states expanded: the search then
// knows it was not exhaustive.
Slice decode(const std::string& in) {
    Slice s;
    std::uint64_t head[5] = {};
    if (in.size() < sizeof head) return s;
    std::memcpy(head, in.data(), sizeof head);
    if (head[0] > (in.size() - sizeof head) / sizeof(Found) ||
        head[3] > in.size() - sizeof head - head[0] * sizeof(Found)) {
        return s;
    }
    s.found.resize(head[0]);
    std::memcpy(s.found.data(), in.data() + sizeof head, head[0] * sizeof(Found));
    s.tried = head[1];
    s.expanded = head[2];
    std::size_t at = sizeof head + head[0] * sizeof(Found);
    s.kept = in.substr(at, head[3]);
    at += head[3];
    s.overBudget = head[4] != 0;
    s.seen.rules = takeBits(in, at);
    s.seen.messages = takeBits(in, at);
    s.seen.places = takeBits(in, at);
    s.seen.objects = takeBits(in, at);
    return s;
}

}  // namespace

// ---- The search's own state -------------------------------------------------

Search::Search(const coverage::MappedGame& game, const Options& options)
    : game_(game), options_(options), commands_(game.game), start_(Clock::now()) {}

double Search::elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

bool Search::pastDeadline() const { return elapsed() >= deadline_; }

void Search::markUnexpanded(std::uint32_t s, bool unexpanded) {
    if (s >= unexpanded_.size()) unexpanded_.resize(std::max<std::size_t>(s + 1, unexpanded_.size() * 2), false);
    if (unexpanded_[s] == unexpanded) return;
    unexpanded_[s] = unexpanded;
    unexpanded ? ++unexpandedCount_ : --unexpandedCount_;
}

void Search::clearUnexpanded() {
    unexpanded_.clear();
    unexpandedCount_ = 0;
}

Route Search::routeTo(std::uint32_t state) const {
    Route route;
    for (std::uint32_t s = state; s != 0; s = nodes_[s].parent) {
        route.push_back({commands_.line(nodes_[s].command), options_.clocks[nodes_[s].clock]});
    }
    route.insert(route.end(), prefix_.rbegin(), prefix_.rend());
    std::reverse(route.begin(), route.end());
    return route;
}

// Expands states [first, last) of `states`. Searching, it keeps each new
// state (a worker in its own store, exporting it for the parent as well);
// in EDGE mode, for the backward pass, it keeps nothing and says where each
// command led.
Slice Search::expand(const std::vector<std::uint32_t>& states, std::size_t first, std::size_t last, bool edges,
                     bool worker) {
    Slice slice;
    slice.first = first;
    slice.last = last;
    std::unordered_set<std::uint64_t> sent;
    std::set<std::pair<int, int>> endingsSent;
    int best = bestScore_;
    std::vector<Command> list;
    std::uint32_t added = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (!edges && pastDeadline()) break;
        const std::uint32_t s = states[i];
        const bool keep = !edges && kept().size() < options_.maxStates && bytesKept() < bytesLimit_;
        enter(s);
        commands_.at(list);
        std::set<std::uint32_t> successors;
        for (const Command c : list) {
            const std::string& line = commands_.line(c);
            for (std::size_t k = 0; k < options_.clocks.size(); ++k) {
                const Tried t = tryLine(line, options_.clocks[k], keep && kept().size() < options_.maxStates, added);
                ++slice.tried;
                Found f;
                f.from = s;
                f.command = c;
                f.clock = static_cast<std::uint8_t>(k);
                f.outcome = t.outcome;
                f.rule = static_cast<std::int16_t>(t.lastRule);
                f.response = static_cast<std::int16_t>(t.lastResponse);
                f.score = t.score;
                f.hash = t.hash;
                const bool waiting = t.outcome == Outcome::STATE || t.outcome == Outcome::DIED;
                if (edges) {
                    // Another go starts a new game: no way back into this one.
                    if (kept()[s].question == Question::ANOTHER_GO) continue;
                    if (t.score >= bestScore_ && t.outcome != Outcome::STATE && t.outcome != Outcome::DIED) {
                        f.kind = Found::SCORE;
                        slice.found.push_back(f);
                        continue;
                    }
                    const std::uint32_t to = waiting && t.known ? find(t.hash) : UINT32_MAX;
                    if (waiting && to != s && successors.insert(to).second) {
                        f.kind = Found::EDGE;
                        f.to = to;
                        slice.found.push_back(f);
                    }
                    continue;
                }
                if (waiting && !t.known) {
                    if (added == UINT32_MAX) {
                        slice.overBudget = slice.overBudget || sent.insert(t.hash).second;
                    } else {
                        f.kind = Found::STATE;
                        f.to = added;
                        slice.found.push_back(f);
                        if (worker) exportState(added, slice.kept);
                    }
                }
                if (endingOf(s, t) && endingsSent.insert({static_cast<int>(endingKindOf(s, t)), t.lastRule}).second &&
                    !endingKnown(endingKindOf(s, t), t.lastRule)) {
                    f.kind = Found::ENDING;
                    slice.found.push_back(f);
                }
                if (t.score > best) {
                    best = t.score;
                    f.kind = Found::SCORE;
                    slice.found.push_back(f);
                }
            }
        }
        ++slice.expanded;
    }
    slice.seen = seen();
    return slice;
}

bool Search::endingOf(std::uint32_t from, const Tried& t) const {
    if (t.outcome == Outcome::DIED || t.outcome == Outcome::QUIT || t.outcome == Outcome::ERROR) return true;
    // A no to "another go" ends a game already over.
    return t.outcome == Outcome::ENDED && kept()[from].question != Question::ANOTHER_GO;
}

EndingKind Search::endingKindOf(std::uint32_t, const Tried& t) const {
    switch (t.outcome) {
        case Outcome::DIED:
            return EndingKind::DEATH;
        case Outcome::QUIT:
            return EndingKind::QUIT;
        case Outcome::ERROR:
            return EndingKind::ERROR;
        default:
            return EndingKind::WIN;
    }
}

bool Search::endingKnown(EndingKind kind, int rule) const {
    for (const Ending& e : report_.endings) {
        if (e.kind == kind && e.rule == rule) return true;
    }
    return false;
}

// Runs expand over slices of the states: in this process with one job, in
// forked workers with more. The slices come back in order.
std::vector<Slice> Search::run(const std::vector<std::uint32_t>& states, bool edges) {
    const std::size_t jobs = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options_.jobs)),
                                                   std::max<std::size_t>(1, states.size() / 16));
    if (jobs <= 1) return {expand(states, 0, states.size(), edges, false)};
    std::vector<pid_t> workers;
    std::vector<int> pipes;
    for (std::size_t w = 0; w < jobs; ++w) {
        int fd[2];
        if (pipe(fd) != 0) return {expand(states, 0, states.size(), edges, false)};
        const std::size_t first = states.size() * w / jobs, last = states.size() * (w + 1) / jobs;
        const pid_t pid = fork();
        if (pid == 0) {
            // Each worker keeps its new states beside the parent's (and the
            // parent takes them in too): a worker's share of the room left.
            const std::size_t held = bytesKept();
            bytesLimit_ = held + (options_.maxBytes - std::min(held, options_.maxBytes)) / jobs;
            close(fd[0]);
            const std::string bytes = encode(expand(states, first, last, edges, true));
            std::size_t at = 0;
            while (at < bytes.size()) {
                const ssize_t n = write(fd[1], bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(fd[1]);
        workers.push_back(pid);
        pipes.push_back(fd[0]);
    }
    // Every pipe is drained as it fills, so that no worker waits on another.
    std::vector<std::string> received(jobs);
    std::size_t open = jobs;
    std::vector<char> buffer(1 << 16);
    while (open > 0) {
        std::vector<pollfd> watched;
        for (const int fd : pipes) watched.push_back({fd, POLLIN, 0});
        poll(watched.data(), watched.size(), 250);
        for (std::size_t w = 0; w < jobs; ++w) {
            if (pipes[w] < 0 || !(watched[w].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(pipes[w], buffer.data(), buffer.size());
            if (n > 0) {
                received[w].append(buffer.data(), static_cast<std::size_t>(n));
                continue;
            }
            close(pipes[w]);
            pipes[w] = -1;
            --open;
        }
        showProgress(false);
    }
    std::vector<Slice> slices;
    for (std::size_t w = 0; w < jobs; ++w) {
        int status = 0;
        waitpid(workers[w], &status, 0);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        slices.push_back(finished ? decode(received[w]) : Slice{});
        slices.back().first = states.size() * w / jobs;
        slices.back().last = states.size() * (w + 1) / jobs;
    }
    return slices;
}

void Search::showProgress(bool last) {
    if (!options_.progress) return;
    const double now = elapsed();
    if (!last && now - shownAt_ < 0.25) return;
    shownAt_ = now;
    char line[200];
    std::snprintf(line, sizeof line, "\rstates %zu  frontier %zu  depth %zu  %.0f states/s  %.1f s   ", kept().size(),
                  frontierSize_, report_.byDepth.size(), now > 0 ? static_cast<double>(kept().size()) / now : 0.0, now);
    *options_.progress << line << (last ? "\n" : "") << std::flush;
}

// Takes a slice's results in order: each new state kept by playing its
// command again, each first ending and better score noted.
void Search::take(const Slice& slice, std::vector<std::uint32_t>& next) {
    tried_ += slice.tried;
    addSeen(slice.seen);
    std::size_t at = 0;  // in the worker's exported states
    bool overBudget = slice.overBudget;
    for (const Found& f : slice.found) {
        const auto route = [&] {
            Route r = routeTo(f.from);
            r.push_back({commands_.line(f.command), options_.clocks[f.clock]});
            return r;
        };
        if (f.kind == Found::STATE) {
            // A worker's state is taken in here; one job's is kept already.
            std::uint32_t n = f.to;
            if (!slice.kept.empty()) {
                const bool room = kept().size() < options_.maxStates && bytesKept() < options_.maxBytes;
                if (!room && find(f.hash) == UINT32_MAX) overBudget = true;
                n = importState(slice.kept, at, room);
                if (n == UINT32_MAX) continue;
            }
            if (nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.size() + nodes_.size() / 4 + 1024);
            nodes_.push_back(
                {f.from, f.command, f.clock, static_cast<std::uint16_t>(nodes_[f.from].depth + 1), f.response});
            next.push_back(n);
            const Kept& k = kept()[n];
            if (k.question == Question::COMMAND && k.score > kept()[bestState_].score) bestState_ = n;
        } else if (f.kind == Found::ENDING) {
            const Tried t{f.outcome, f.hash, false, f.score, f.rule, f.response};
            const EndingKind kind = endingKindOf(f.from, t);
            if (endingKnown(kind, f.rule)) continue;
            report_.endings.push_back({kind, f.rule, f.score, route()});
        } else if (f.kind == Found::SCORE && f.score > bestScore_) {
            bestScore_ = f.score;
            report_.bestRoute = route();
        }
    }
    if (overBudget) {
        stoppedBy_ = kept().size() >= options_.maxStates ? "--states " + std::to_string(options_.maxStates)
                                                         : "the memory budget";
    }
}

// Breadth-first from state 0, level by level, until the frontier is empty
// or a budget stops it; or, when `gainAbove` is given, until a level holds a
// state at the command that scores more: the first such is given, else
// UINT32_MAX.
std::uint32_t Search::levels(std::optional<int> gainAbove, std::vector<std::size_t>& byDepth) {
    std::vector<std::uint32_t> frontier{0};
    byDepth.assign(1, 1);
    bool cut = false;
    while (!frontier.empty()) {
        frontierSize_ = frontier.size();
        std::vector<std::uint32_t> next;
        for (const Slice& slice : run(frontier, false)) {
            take(slice, next);
            for (std::size_t i = slice.first; i < slice.last; ++i) {
                if (i < slice.first + slice.expanded) {
                    markUnexpanded(frontier[i], false);
                } else {
                    // Left unexpanded (the time ran out): still to be seen.
                    markUnexpanded(frontier[i], true);
                    cut = true;
                }
            }
        }
        if (cut) stoppedBy_ = "--time " + std::to_string(static_cast<long>(options_.maxSeconds));
        if (cut && deadline_ < options_.maxSeconds) stoppedBy_ += " (two fifths of it, the guided search the rest)";
        for (const std::uint32_t s : next) markUnexpanded(s, true);
        if (!next.empty()) byDepth.push_back(next.size());
        showProgress(false);
        if (gainAbove) {
            for (const std::uint32_t s : next) {
                if (kept()[s].score > *gainAbove && kept()[s].question == Question::COMMAND) return s;
            }
        }
        if (cut || !stoppedBy_.empty()) break;
        frontier = std::move(next);
    }
    if (!cut && stoppedBy_.empty()) clearUnexpanded();
    return UINT32_MAX;
}

// Beyond the budget: breadth-first from the best state found to the next
// gain of score, then from there to the next, each leg a search of its own
// within the budget of states and the time left. A guided search proves
// nothing: it finds a route, not every route.
void Search::guided() {
    report_.guided = true;
    std::uint32_t base = bestState_;
    while (!pastDeadline() && base != UINT32_MAX) {
        prefix_ = routeTo(base);
        rebase(base);
        nodes_.assign(1, {0, {}, 0, 0, -1});
        clearUnexpanded();
        stoppedBy_.clear();
        bestState_ = 0;
        Leg leg;
        leg.fromScore = kept()[0].score;
        leg.startsAfter = prefix_.size();
        std::vector<std::size_t> byDepth;
        const std::uint32_t gain = levels(leg.fromScore, byDepth);
        leg.states = kept().size();
        leg.exhaustive = stoppedBy_.empty() && unexpandedCount_ == 0;
        if (gain != UINT32_MAX) {
            leg.toScore = kept()[gain].score;
            leg.commands = nodes_[gain].depth;
        }
        report_.legs.push_back(leg);
        base = gain;
    }
    stoppedBy_.clear();
}

Report Search::search() {
    bytesLimit_ = options_.maxBytes;
    if (!start(game_.database)) return report_;
    nodes_.assign(1, {0, {}, 0, 0, -1});
    bestScore_ = kept()[0].score;
    bestState_ = 0;
    // With a guided search to follow, the breadth-first search from the start
    // takes two fifths of the time: the backward pass takes about as long
    // again, and the legs the rest.
    deadline_ = options_.guided ? options_.maxSeconds * 0.4 : options_.maxSeconds;
    levels(std::nullopt, report_.byDepth);
    showProgress(true);
    report_.states = kept().size();
    report_.exhaustive = stoppedBy_.empty() && unexpandedCount_ == 0;
    report_.stoppedBy = stoppedBy_;
    report_.bytes = bytesKept() + nodes_.capacity() * sizeof(Node);
    report_.tried = tried_;
    report_.seconds = elapsed();
    if (options_.noReturn) findPointsOfNoReturn();
    if (!report_.exhaustive && options_.guided) {
        deadline_ = options_.maxSeconds;
        guided();
        showProgress(true);
    }
    report_.bestScore = bestScore_;
    const Seen& s = seen();
    const auto never = [](const std::vector<bool>& bits, std::size_t count, std::vector<int>& out) {
        for (std::size_t i = 0; i < count && i < bits.size(); ++i) {
            if (!bits[i]) out.push_back(static_cast<int>(i));
        }
    };
    never(s.places, game_.game.locations.size(), report_.placesNever);
    never(s.objects, game_.game.objects.size(), report_.objectsNever);
    never(s.rules, s.rules.size(), report_.rulesNever);
    for (const auto& [n, line] : game_.map.messages) {
        if (static_cast<std::size_t>(n) < s.messages.size() && !s.messages[static_cast<std::size_t>(n)]) {
            report_.messagesNever.push_back(n);
        }
    }
    stop();
    report_.allTried = tried_;
    report_.allSeconds = elapsed();
    report_.jobs = options_.jobs;
    report_.clocks = options_.clocks;
    return report_;
}

// The states from which the best score can still be reached are found
// backwards from those that hold it: each state's successors are played
// again (not stored during the search), and a state is alive when one of
// them is. A state not yet expanded may lead anywhere, so it counts as
// alive. A point of no return is a state past it whose parent on its
// shortest route is alive: that route's last command made it so.
void Search::findPointsOfNoReturn() {
    report_.noReturnSearched = true;
    report_.noReturnScore = bestScore_;
    const std::size_t n = kept().size();
    std::vector<std::uint32_t> all(n);
    for (std::uint32_t s = 0; s < n; ++s) all[s] = s;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> back;  // (to, from)
    std::vector<bool> alive(n, false);
    std::vector<std::uint32_t> queue;
    const auto live = [&](std::uint32_t s) {
        if (s < n && !alive[s]) {
            alive[s] = true;
            queue.push_back(s);
        }
    };
    for (std::uint32_t s = 0; s < n; ++s) {
        if (kept()[s].score >= bestScore_ || (s < unexpanded_.size() && unexpanded_[s])) live(s);
    }
    for (const Slice& slice : run(all, true)) {
        tried_ += slice.tried;
        for (const Found& f : slice.found) {
            if (f.kind == Found::SCORE) live(f.from);
            // A command that leads beyond the states kept may lead anywhere.
            if (f.kind == Found::EDGE && f.to == UINT32_MAX) live(f.from);
            if (f.kind == Found::EDGE && f.to != UINT32_MAX) back.emplace_back(f.to, f.from);
        }
    }
    std::sort(back.begin(), back.end());
    while (!queue.empty()) {
        const std::uint32_t s = queue.back();
        queue.pop_back();
        for (auto it = std::lower_bound(back.begin(), back.end(), std::make_pair(s, std::uint32_t{0}));
             it != back.end() && it->first == s; ++it) {
            live(it->second);
        }
    }
    // Grouped by the command's verb and the rule that made it so: "save bell"
    // and "save helm" are one finding.
    std::map<std::pair<int, int>, std::size_t> groups;
    for (std::uint32_t s = 1; s < n; ++s) {
        if (alive[s] || kept()[s].question == Question::ANOTHER_GO || !alive[nodes_[s].parent]) continue;
        const std::pair<int, int> key{nodes_[s].command.verb, nodes_[s].rule};
        const auto [it, fresh] = groups.emplace(key, report_.noReturn.size());
        if (fresh) report_.noReturn.push_back({routeTo(s), nodes_[s].rule, kept()[s].score, 0});
        ++report_.noReturn[it->second].states;
    }
}

Report explore(const coverage::MappedGame& game, const Options& options) {
    Search search(game, options);
    return search.search();
}

}  // namespace explore
