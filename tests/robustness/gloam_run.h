// Runs the `gloam` binary in a test's folder, as a user would from a shell.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"

namespace robustness {

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs gloam in the folder with the arguments, which are shell words (plain
// file names, and redirections such as "< x.gloam"). Its standard output and
// error go to files beside the folder, so that the folder holds only what
// gloam leaves there.
inline Result gloam(const harness::Folder& dir, const std::string& arguments) {
    namespace fs = std::filesystem;
    const fs::path out = dir.path.parent_path() / (dir.path.filename().string() + ".out");
    const fs::path err = dir.path.parent_path() / (dir.path.filename().string() + ".err");
    const std::string command = "cd '" + dir.path.string() + "' && '" GLOAM_BINARY "' " + arguments + " > '" +
                                out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream o(out, std::ios::binary), e(err, std::ios::binary);
    r.out.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
    r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
    fs::remove(out);
    fs::remove(err);
    return r;
}

}  // namespace robustness
