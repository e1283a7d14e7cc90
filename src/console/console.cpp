#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace console {

namespace {

Binding current;

// Remembered between calls: what the last `ask` met. (How many lines the
// `ask` calls of this run obtained is lineCount, in the header.)
bool lastAskMetEnd = false;

}  // namespace

void bind(Binding binding) { current = std::move(binding); }

void reset() {
    lastAskMetEnd = false;
    lineCount = 0;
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

std::string ask(std::string_view prompt) {
    write(prompt.substr(0, prompt.find('\0')));
    write("?");
    flush();

    std::string line;
    int c = current.readByte();
    if (c < 0) {
        // Nothing more can be read: end the prompt's line so that whatever
        // follows starts on a line of its own.
        lastAskMetEnd = true;
        write("\n");
        flush();
        return line;
    }
    lastAskMetEnd = false;
    ++lineCount;
    // Characters beyond the first 1022 are read up to the newline and dropped,
    // so the next read starts on the next line.
    for (; c >= 0 && c != '\n'; c = current.readByte()) {
        if (line.size() < maxLineLength) line.push_back(static_cast<char>(c));
    }
    line.resize(std::min(line.size(), line.find('\0')));
    return line;
}

bool inputEnded() { return lastAskMetEnd; }

int rnd(int n) {
    std::srand(static_cast<unsigned>(current.clock()));
    return std::rand() % n + 1;
}

void endProcess() { current.endProcess(); }

std::optional<std::string> readFile(const std::string& name, std::size_t limit) {
    return current.readFile(name, limit);
}

bool replaceFile(const std::string& name, std::string_view bytes) { return current.replaceFile(name, bytes); }

}  // namespace console
