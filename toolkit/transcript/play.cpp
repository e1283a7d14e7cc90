// Playing a transcript's commands in-process, cut into replies.
//
// The console is bound to an in-memory world (its files and its clock) with
// the output and the reads of the runner's own, because the runner must know
// where each read happened: the output up to a read is the reply to the
// command before it.
#include <charconv>
#include <cstddef>
#include <map>
#include <set>

#include "console/console.h"
#include "interpreter/interpreter.h"
#include "transcript/transcript.h"

namespace transcript {

namespace {

// Output beyond this in one run is dropped: a game printing in a loop until
// the stuck-play rule stops it must not exhaust memory.
constexpr std::size_t outputLimit = 8 * 1024 * 1024;
constexpr std::size_t tailKept = 4096;
constexpr int tailLines = 10;

struct World {
    console::InMemory memory;  // the files and the clock
    bool trace = false;

    // Per run.
    const RunScript* script = nullptr;
    std::size_t linesRead = 0;
    bool ended = false;  // the input has run out: what follows is not kept
    std::string output;  // since the last read
    std::size_t outputTotal = 0;
    bool dropped = false;  // past the limit: the latest output is in `tail`
    std::string tail;
    std::vector<int> states;  // in the order first named
    std::set<int> statesSeen;
    bool swallowNewline = false;  // the newline that ends a trace line
    std::vector<Reply> replies;   // the opening, then one per command
};

// The state of a trace line "[N]", written with or without the newline that
// ends it (printLine may write the two apart); nothing for any other text.
std::optional<int> traceState(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
    if (bytes.size() < 3 || bytes.front() != '[' || bytes.back() != ']') return std::nullopt;
    const std::string_view digits = bytes.substr(1, bytes.size() - 2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int n = 0;
    const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (problem != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

// The lines of what was shown between two reads. A line left open at the read
// is the prompt: kept when it asks something ("another go?"), dropped when it
// is the bare "?" that every command line stands for.
Reply cut(World& w) {
    if (w.dropped) {
        // The last few whole lines, so that the note stays near the end.
        std::size_t lineStart = w.tail.size();
        for (int lines = 0; lines <= tailLines && lineStart != std::string::npos && lineStart > 0; ++lines) {
            lineStart = w.tail.rfind('\n', lineStart - 1);
        }
        w.output += "\n[the game wrote more than " + std::to_string(outputLimit / (1024 * 1024)) +
                    " MB in this run; all but its last lines were dropped]\n" +
                    (lineStart == std::string::npos ? w.tail : w.tail.substr(lineStart + 1));
        w.tail.clear();
        w.dropped = false;
    }
    Reply reply;
    std::size_t start = 0;
    while (start < w.output.size()) {
        const std::size_t end = w.output.find('\n', start);
        if (end == std::string::npos) {
            const std::string rest = w.output.substr(start);
            if (rest != "?") reply.lines.push_back(rest);
            break;
        }
        reply.lines.push_back(w.output.substr(start, end - start));
        start = end + 1;
    }
    reply.states = std::move(w.states);
    w.output.clear();
    w.states.clear();
    w.statesSeen.clear();
    return reply;
}

void writeOut(World& w, std::string_view bytes) {
    if (w.ended) return;
    if (w.swallowNewline) {
        w.swallowNewline = false;
        if (bytes == "\n") return;
    }
    if (const std::optional<int> state = w.trace ? traceState(bytes) : std::nullopt) {
        // Only whether a state was named counts: a game stuck in a loop
        // names the same few states millions of times.
        if (w.statesSeen.insert(*state).second) w.states.push_back(*state);
        w.swallowNewline = bytes.back() != '\n';
        return;
    }
    if (w.outputTotal < outputLimit) {
        w.output.append(bytes);
        w.outputTotal += bytes.size();
        return;
    }
    // Past the limit only the last lines are kept: they tell how it ended.
    w.dropped = true;
    w.tail.append(bytes);
    if (w.tail.size() > 2 * tailKept) w.tail.erase(0, w.tail.size() - tailKept);
}

// Each read closes the reply before it; the first read past the last command
// marks the end of what is kept.
console::LineRead readLine(World& w) {
    if (atRead) atRead();
    if (!w.ended) {
        w.swallowNewline = false;
        w.replies.push_back(cut(w));
        if (w.linesRead >= w.script->steps.size()) w.ended = true;
    }
    if (w.ended) return {console::LineStatus::END, {}};
    const Step& step = w.script->steps[w.linesRead++];
    if (step.clock) w.memory.now = *step.clock;
    return {console::LineStatus::LINE, step.command};
}

console::Binding bindingOf(World& w) {
    console::Binding binding = console::inMemoryBinding(w.memory);
    binding.writeOut = [&w](std::string_view bytes) { writeOut(w, bytes); };
    binding.writeErr = [&w](std::string_view bytes) { writeOut(w, bytes); };
    binding.readLine = [&w](std::string_view) { return readLine(w); };
    return binding;
}

}  // namespace

std::vector<RunResult> play(const std::string& database, const std::vector<RunScript>& runs, std::time_t clock,
                            bool trace) {
    World w;
    w.memory.now = clock;
    w.trace = trace;
    std::vector<RunResult> results;
    for (const RunScript& run : runs) {
        w.memory.files["glo1"] = database;
        if (run.clock) w.memory.now = *run.clock;
        w.script = &run;
        w.linesRead = 0;
        w.ended = false;
        w.output.clear();
        w.outputTotal = 0;
        w.dropped = false;
        w.tail.clear();
        w.states.clear();
        w.statesSeen.clear();
        w.swallowNewline = false;
        w.replies.clear();

        {
            const console::ScopedBinding bound(bindingOf(w));
            interpreter::runProgram(trace ? std::vector<std::string>{"trace"} : std::vector<std::string>{});
        }
        if (atRead) atRead();
        // A game that ended by itself (BYE after "quit") has no read after
        // its last reply.
        if (!w.ended) w.replies.push_back(cut(w));

        RunResult result;
        result.opening = std::move(w.replies.front());
        result.replies.assign(std::make_move_iterator(w.replies.begin() + 1), std::make_move_iterator(w.replies.end()));
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace transcript
