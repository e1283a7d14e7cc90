#include "fileio/fileio.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "files/files.h"
#include "notation/notation.h"

namespace fileio {

std::optional<std::string> readFile(const std::string& path, std::size_t limit, std::string& error) {
    const bool standardInput = path == "-";
    std::error_code ec;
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
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) {
            constexpr std::size_t mebibyte = 1024 * 1024;
            error = "'" + path + "' is larger than " +
                    (limit % mebibyte == 0 ? std::to_string(limit / mebibyte) + " MiB"
                                           : notation::grouped(limit) + " bytes") +
                    ", more than any game file needs";
            return std::nullopt;
        }
    }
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

}  // namespace fileio
