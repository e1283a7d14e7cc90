// The part of the test harness that reads games from their sources: the
// compiler and the transcripts, which are the toolkit's.
#pragma once

#include <string>
#include <vector>

namespace harness {

// Compiles a game source; a source with errors fails the calling test, with
// the compiler's messages, and gives no database.
std::string compile(const std::string& source);

// Every run of every demo transcript, as the lines it types.
std::vector<std::vector<std::string>> demoScripts();

}  // namespace harness
