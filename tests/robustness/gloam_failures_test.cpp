// What `gloam` does when its output cannot go where it is sent: standard
// input that is the output file, an empty output name, a name that reads as
// an option, the file-size limit, and standard output full, closed or
// without a reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "gloam/commands.h"
#include "gloam_run.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using robustness::gloam;
using robustness::Result;

struct DemoFolder : harness::Folder {
    DemoFolder() {
        fs::copy_file(SOURCE_DIR "/games/gloamdeep/gloamdeep.gloam", path / "x.gloam");
        fs::copy_file(DEMO_DATABASE, path / "glo1");
        write("cmds", "look\ninventory\n");
    }
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> result;
        for (const auto& entry : fs::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            result[name] = fs::is_directory(entry.path()) ? "(a folder)" : read(name);
        }
        return result;
    }
};

// Standard input is an input like any other: when it is the output file,
// the command is refused before anything is written.
TEST(GloamFailures, StandardInputThatIsTheOutputIsRefused) {
    const struct {
        std::string arguments;
        std::string output;
    } cases[] = {
        {"build - -o x.gloam < x.gloam", "x.gloam"}, {"build - < glo1", "glo1"},  // glo1 by default
        {"dump - -o glo1 < glo1", "glo1"},           {"map - -o glo1 < glo1", "glo1"},
        {"map - -o x.gloam < x.gloam", "x.gloam"},   {"record glo1 - -o cmds < cmds", "cmds"},
        {"record - cmds -o glo1 < glo1", "glo1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DemoFolder dir;
        const std::map<std::string, std::string> before = dir.contents();
        const Result r = gloam(dir, c.arguments);
        EXPECT_EQ(r.status, 1);
        const std::string command = c.arguments.substr(0, c.arguments.find(' '));
        EXPECT_EQ(r.err, "gloam " + command + ": '" + c.output +
                             "' is the same file as standard input, the input '-'; choose another output file\n");
        EXPECT_TRUE(dir.contents() == before) << "a file changed";
    }
}

// An empty output name is a usage error, never standard output; a name for
// `gloam new` that begins with '-' is refused, as the commands it suggests
// would take it for an option.
TEST(GloamFailures, AnEmptyOutputNameAndANameLikeAnOptionAreRefused) {
    const struct {
        std::string arguments;
        int status;
        std::string firstLine;
    } cases[] = {
        {"build x.gloam -o ''", 2, "gloam build: '-o' needs a file name, not an empty word"},
        {"dump glo1 -o ''", 2, "gloam dump: '-o' needs a file name, not an empty word"},
        {"map glo1 -o ''", 2, "gloam map: '-o' needs a file name, not an empty word"},
        {"record glo1 cmds -o ''", 2, "gloam record: '-o' needs a file name, not an empty word"},
        {"new -", 1, "gloam new: a name cannot begin with '-': the commands run on it would take it for an option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DemoFolder dir;
        const std::map<std::string, std::string> before = dir.contents();
        const Result r = gloam(dir, c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(dir.contents() == before) << "a file changed";
    }
    for (const std::string name : {"-x", "--help-me"}) {
        std::ostringstream out, err;
        EXPECT_EQ(gloam::newGame(name, out, err, files::write), 1);
        EXPECT_EQ(err.str(),
                  "gloam new: a name cannot begin with '-': the commands run on it would take it for an "
                  "option\n");
        EXPECT_FALSE(fs::exists(name));
    }
}

// Runs a shell line in the folder, GLOAM standing for the binary.
Result shell(const harness::Folder& dir, const std::string& line) {
    const fs::path err = dir.path.parent_path() / (dir.path.filename().string() + ".err");
    const std::string command =
        "cd '" + dir.path.string() + "' && GLOAM='" GLOAM_BINARY "' && (" + line + ") 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = harness::readWhole(err);
    fs::remove(err);
    return r;
}

// A write past the file-size limit is an error like any other: a message,
// exit status 1, the earlier file whole and no temporary file left.
TEST(GloamFailures, TheFileSizeLimitIsAnErrorThatLeavesNothing) {
    {
        const DemoFolder dir;
        dir.write("old.db", "the old database");
        const Result r = shell(dir, "ulimit -f 8; \"$GLOAM\" build x.gloam -o old.db");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "gloam build: cannot write 'old.db': File too large\n");
        EXPECT_EQ(dir.read("old.db"), "the old database");
        EXPECT_EQ(dir.contents().size(), 4u) << "a temporary file is left";
    }
    {
        const DemoFolder dir;
        const Result r = shell(dir, "ulimit -f 1; \"$GLOAM\" new lim1 > /dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(0, r.err.find(':', 11)), "gloam new: cannot write 'lim1/lim1.gloam'") << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "lim1"));
    }
}

enum class Sink { FULL, CLOSED, GONE };

// Runs gloam in the folder with standard output full (/dev/full), closed, or
// a pipe whose reader has gone; standard error to a file. The raw wait status.
int runWithOutput(const harness::Folder& dir, Sink sink, const std::vector<std::string>& words, std::string& err) {
    const fs::path errFile = dir.path.parent_path() / (dir.path.filename().string() + ".err");
    int ends[2];
    if (sink == Sink::GONE && ::pipe(ends) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
        const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errFd, STDERR_FILENO);
        if (sink == Sink::FULL) ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
        if (sink == Sink::CLOSED) ::close(STDOUT_FILENO);
        if (sink == Sink::GONE) {
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
        }
        std::vector<char*> argv{const_cast<char*>(GLOAM_BINARY)};
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        ::execv(GLOAM_BINARY, argv.data());
        ::_exit(127);
    }
    if (sink == Sink::GONE) {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    err = harness::readWhole(errFile);
    fs::remove(errFile);
    return raw;
}

// Every command but piped `play` checks what it writes to standard output:
// full or closed, one line says so and the exit status is 1; a reader that
// has gone ends it quietly, by SIGPIPE, as other tools end.
TEST(GloamFailures, StandardOutputThatCannotBeWrittenIsAnError) {
    const std::vector<std::vector<std::string>> commands = {
        {"build", "x.gloam", "-o", "-"},
        {"build", "x.gloam", "--budget", "-o", "out"},
        {"dump", "glo1"},
        {"check", "--help"},
        {"map", "x.gloam"},
        {"record", "glo1", "cmds"},
        {"test", "t.transcript"},
        {"new", "fresh"},
    };
    const struct {
        Sink sink;
        const char* reason;
    } sinks[] = {{Sink::FULL, "No space left on device"}, {Sink::CLOSED, "Bad file descriptor"}, {Sink::GONE, ""}};
    for (const auto& words : commands) {
        for (const auto& s : sinks) {
            SCOPED_TRACE(words[0] + " " + words[1] + (s.sink == Sink::GONE ? ", reader gone" : s.reason));
            const DemoFolder dir;
            ASSERT_EQ(gloam(dir, "record glo1 cmds -o t.transcript").status, 0);
            std::string err;
            const int raw = runWithOutput(dir, s.sink, words, err);
            if (s.sink == Sink::GONE) {
                EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGPIPE) << raw;
                EXPECT_EQ(err, "");
            } else {
                EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
                EXPECT_EQ(err, "gloam " + words[0] + ": cannot write standard output: " + s.reason + "\n");
            }
        }
    }
}

}  // namespace
