/*
 * Moves whole files between disk and memory, and turns each failure into a message that names the
 * file. Reading goes through one loop for named files and standard input alike, with a size limit;
 * writing is left to the `files` module, whose reason is put behind the name. `cachedCopy` builds
 * on both sides: it reads the copy already there with `readFile`, and replaces it when the bytes
 * differ. No state is kept between calls.
 */
#include "fileio/fileio.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <sys/stat.h>

#include "files/files.h"
#include "notation/notation.h"

namespace fileio {

std::optional<std::string> readFile(const std::string& path, std::size_t limit, std::string& error) {
    const bool standardInput = path == "-";
    std::error_code ec;
    // On Linux a directory can be opened for reading and fail at the first read, so it is told
    // apart here. The `ec` overload does not throw; a missing path gives false and is reported by
    // the open below.
    if (!standardInput && std::filesystem::is_directory(path, ec)) {
        error = "cannot read '" + path + "': it is a directory";
        return std::nullopt;
    }
    std::ifstream file;
    if (!standardInput) {
        file.open(path, std::ios::binary);
        if (!file) {
            error = "cannot open '" + path + "': " + std::strerror(errno);
            return std::nullopt;
        }
    }
    std::istream& in = standardInput ? std::cin : file;
    std::string bytes;
    char buffer[65536];
    // The last, short block makes `read` fail yet leaves its length in `gcount()`. A file of
    // 100,000 bytes comes as 65,536 and then 34,464; the next pass gets 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an endless input stops at most one buffer past the limit.
        // Exactly `limit` bytes are accepted.
        if (bytes.size() > limit) {
            constexpr std::size_t mebibyte = 1024 * 1024;
            error = "'" + path + "' is larger than " +
                    (limit % mebibyte == 0 ? std::to_string(limit / mebibyte) + " MiB"
                                           : notation::grouped(limit) + " bytes") +
                    ", more than any game file needs";
            return std::nullopt;
        }
    }
    // End of file also leaves the stream failed; `bad()` is what marks a real read error.
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    return bytes;
}

bool writeFile(const std::string& path, std::string_view bytes, std::string& error) {
    if (const files::Result written = files::write(path, bytes); !written.ok()) {
        error = "cannot write '" + path + "': " + written.reason();
        return false;
    }
    return true;
}

std::optional<std::string> cachedCopy(const std::string& name, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    fs::path folder;
    // A relative XDG_CACHE_HOME is passed over in favour of HOME.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && fs::path(cache).is_absolute()) {
        folder = fs::path(cache) / "gloam";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = fs::path(home) / ".cache" / "gloam";
    } else {
        error = "cannot write a copy of '" + name + "': neither XDG_CACHE_HOME nor HOME names a folder";
        return std::nullopt;
    }
    const std::string path = (folder / name).string();
    std::string unread;
    // With the new text's size as the limit, a longer old copy fails to read and counts as
    // different. A missing copy takes the same path, so the message in `unread` is dropped.
    if (const std::optional<std::string> there = readFile(path, bytes.size(), unread); there && *there == bytes) {
        return path;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder '" + folder.string() + "': " + ec.message();
        return std::nullopt;
    }
    if (const files::Result written = files::replace(path, bytes); !written.ok()) {
        error = "cannot write '" + path + "': " + written.reason();
        return std::nullopt;
    }
    // Read-only, so that an editor that opens it warns before a change that
    // the compiler would never see.
    ::chmod(path.c_str(), 0444);
    return path;
}

}  // namespace fileio
