// The gloamdeep binary: binds the console to the real standard streams and
// the working directory, then plays.
#include <csignal>
#include <string>
#include <vector>

#include "console/console.h"
#include "interpreter/interpreter.h"

int main(int argc, char** argv) {
    // A reader that goes away, or a file that may grow no further, is a failed
    // write to be ignored, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    console::bindStandardStreams();
    return interpreter::runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
