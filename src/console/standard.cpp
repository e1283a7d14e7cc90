// The binary's binding: the real standard streams, the system clock and files
// in the working directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "files/files.h"

namespace console {

namespace {

std::optional<std::string> readRegularFile(const std::string& name, std::size_t limit) {
    // Anything but a regular file (a directory, a pipe that would block) counts
    // as a file that cannot be opened. (stat, not std::filesystem: that alone
    // would bring the C++ library's locales and streams into the binary.)
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string bytes(limit + 1, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

// Writes a temporary file beside the target and renames it over the target,
// so that a failed or interrupted save never leaves a damaged file behind.
bool replaceRegularFile(const std::string& name, std::string_view bytes) {
    // The game says its own line on a failure, whatever the reason.
    return files::replace(name, bytes).ok();
}

// Standard output is held here until the next flush and then goes out in one
// write(2), as stdio would, but without its locking and bookkeeping on every
// piece of a line (play flushes after every line, so the pieces are many).
std::string pendingOutput;

void flushOutput() {
    std::size_t done = 0;
    while (done < pendingOutput.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, pendingOutput.data() + done, pendingOutput.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a failed write is ignored, as every write of output is
        done += static_cast<std::size_t>(n);
    }
    pendingOutput.clear();
}

// One thread reads standard input: no lock per byte. Only the first
// maxLineLength bytes of a line are kept; the rest is read and dropped.
LineRead readStandardLine(std::string_view) {
    int c = getc_unlocked(stdin);
    if (c == EOF) return LineRead{};
    char kept[maxLineLength];
    std::size_t length = 0;
    for (; c != EOF && c != '\n'; c = getc_unlocked(stdin)) {
        if (length < maxLineLength) kept[length++] = static_cast<char>(c);
    }
    return LineRead{LineStatus::LINE, std::string(kept, length)};
}

}  // namespace

Binding standardBinding() {
    pendingOutput.reserve(BUFSIZ);
    // Whatever a path out of the program leaves unflushed still goes out.
    static const bool flushAtExit = std::atexit(flushOutput) == 0;
    (void)flushAtExit;
    return Binding{
        .writeOut = [](std::string_view bytes) { pendingOutput.append(bytes); },
        .flushOut = flushOutput,
        .writeErr =
            [](std::string_view bytes) {
                std::fwrite(bytes.data(), 1, bytes.size(), stderr);
                std::fflush(stderr);
            },
        .readLine = readStandardLine,
        .clock = [] { return std::time(nullptr); },
        .draw = platformDraw,
        .readFile = readRegularFile,
        .replaceFile = replaceRegularFile,
        .endProcess =
            [] {
                flushOutput();
                std::exit(0);
            },
    };
}

void bindStandardStreams() { bind(standardBinding()); }

}  // namespace console
