// Runs the `gloam` binary in a test's folder, as a user would from a shell.
#pragma once

#include <string>

#include "harness_core.h"

namespace robustness {

using Result = harness::Ran;

// Runs gloam in the folder with the arguments, which are shell words (plain
// file names, and redirections such as "< x.gloam"). Its standard output and
// error are captured outside the folder, so that the folder holds only what
// gloam leaves there.
inline Result gloam(const harness::Folder& dir, const std::string& arguments) {
    return harness::run({.arguments = {"sh", "-c", "exec '" GLOAM_BINARY "' " + arguments}, .folder = dir.path});
}

}  // namespace robustness
