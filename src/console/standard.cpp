// The binary's binding: the real standard streams, the system clock and files
// in the working directory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "console/console.h"

namespace console {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> readRegularFile(const std::string& name, std::size_t limit) {
    std::error_code error;
    // Anything but a regular file (a directory, a pipe that would block) counts
    // as a file that cannot be opened.
    if (!fs::is_regular_file(name, error)) return std::nullopt;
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
    const std::string temporary = name + ".tmp";
    std::error_code error;
    // A file left by an earlier, killed run would block the exclusive create.
    if (!fs::is_directory(fs::symlink_status(temporary, error))) fs::remove(temporary, error);
    // "x": create only, never through an existing file or link.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written) {
        fs::rename(temporary, name, error);
        written = !error;
    }
    if (!written) fs::remove(temporary, error);
    return written;
}

}  // namespace

void bindStandardStreams() {
    bind(Binding{
        [](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); },
        [] { std::fflush(stdout); },
        [](std::string_view bytes) {
            std::fwrite(bytes.data(), 1, bytes.size(), stderr);
            std::fflush(stderr);
        },
        [] { return std::getchar(); },
        [] { return std::time(nullptr); },
        readRegularFile,
        replaceRegularFile,
        [] {
            std::fflush(stdout);
            std::exit(0);
        },
    });
}

}  // namespace console
