#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace console {

namespace {

// Until a world is bound, output goes nowhere, input has ended and no file
// can be read or written.
Binding inert() {
    return Binding{
        .writeOut = [](std::string_view) {},
        .flushOut = [] {},
        .writeErr = [](std::string_view) {},
        .readLine = [](std::string_view) { return LineRead{}; },
        .clock = [] { return std::time_t{0}; },
        .draw = platformDraw,
        .readFile = [](const std::string&, std::size_t) { return std::optional<std::string>(); },
        .replaceFile = [](const std::string&, std::string_view) { return false; },
        .endProcess = [] {},
    };
}

Binding current = inert();

}  // namespace

void bind(Binding binding) { current = std::move(binding); }

ScopedBinding::ScopedBinding(Binding binding) : previous_(std::exchange(current, std::move(binding))) {}

ScopedBinding::~ScopedBinding() { current = std::move(previous_); }

int platformDraw(unsigned seed) {
    // Seeding costs hundreds of steps, and play seeds with the clock's second,
    // so one seed comes again and again: its draw is kept. Seeding sets the
    // whole generator, so the draw for a seed is always the same number, and
    // the generator is left as that draw left it.
    static bool drawn = false;
    static unsigned lastSeed = 0;
    static int lastDraw = 0;
    if (!drawn || seed != lastSeed) {
        std::srand(seed);
        lastDraw = std::rand();
        lastSeed = seed;
        drawn = true;
    }
    return lastDraw;
}

void write(std::string_view bytes) { current.writeOut(bytes); }

void flush() { current.flushOut(); }

void printLine(std::string_view text) {
    write(text.substr(0, text.find('\0')));
    write("\n");
    flush();
}

void printError(std::string_view line) {
    flush();
    current.writeErr(line);
}

void showQuestion(std::string_view prompt) {
    reading.prompt.assign(prompt.substr(0, prompt.find('\0')));
    reading.prompt.push_back('?');
    write(reading.prompt);
    flush();
}

bool readAnswer(std::string& line, Awaiting resumeAt) {
    LineRead read = current.readLine(reading.prompt);
    if (read.status == LineStatus::WAITING) {
        reading.awaiting = resumeAt;
        return false;
    }
    reading.awaiting = Awaiting::NOTHING;
    if (read.status == LineStatus::END) {
        // Nothing more can be read: end the question's line so that whatever
        // follows starts on a line of its own.
        reading.inputEnded = true;
        write("\n");
        flush();
        line.clear();
        return true;
    }
    reading.inputEnded = false;
    ++reading.linesObtained;
    // Bytes beyond the first 1022 are dropped up to the newline, so the next
    // read starts on the next line.
    line = std::move(read.bytes);
    line.resize(std::min({line.size(), maxLineLength, line.find('\0')}));
    return true;
}

bool isYes(std::string_view answer) { return answer == "Y" || answer == "y"; }

int rnd(int n) { return current.draw(static_cast<unsigned>(current.clock())) % n + 1; }

void endProcess() { current.endProcess(); }

std::optional<std::string> readFile(const std::string& name, std::size_t limit) {
    return current.readFile(name, limit);
}

bool replaceFile(const std::string& name, std::string_view bytes) { return current.replaceFile(name, bytes); }

}  // namespace console
