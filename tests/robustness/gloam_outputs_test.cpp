// Where `gloam` writes with -o: never through a file or link left at a
// temporary name, never over one of its own inputs, in place into a device or
// a FIFO, to standard output for "-" (but no database to a terminal); and "-"
// as an input reads standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "gloam_run.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
using robustness::gloam;
using robustness::Result;

const std::string demoSource = SOURCE_DIR "/games/gloamdeep/gloamdeep.gloam";

// A folder holding the demo as x.gloam, its database as glo1 and a command
// list as cmds.
struct DemoFolder : harness::Folder {
    DemoFolder() {
        fs::copy_file(demoSource, path / "x.gloam");
        fs::copy_file(DEMO_DATABASE, path / "glo1");
        write("cmds", "look\ninventory\n");
    }
    // Each file's name and bytes (a link's are its target's).
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> result;
        for (const std::string& name : names()) result[name] = read(name);
        return result;
    }
};

bool isCharacterDevice(const std::string& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 && S_ISCHR(s.st_mode);
}

// A file or a link the user keeps at the name the toolkit once wrote its
// temporary file under is neither followed nor removed.
TEST(GloamOutputs, AFileOrLinkAtTheOldTemporaryNameIsLeftAlone) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to another file at out.tmp" : "a file of the user's at out.tmp");
        const DemoFolder dir;
        dir.write("victim", "the user's own file");
        if (link) {
            fs::create_symlink("victim", dir.path / "out.tmp");
        } else {
            dir.write("out.tmp", "the user's own file");
        }
        const Result r = gloam(dir, "build x.gloam -o out");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dir.read("out") == dir.read("glo1")) << "out is not the database";
        EXPECT_TRUE(dir.read("victim") == "the user's own file") << "the link was followed";
        EXPECT_EQ(link, fs::is_symlink(dir.path / "out.tmp"));
        EXPECT_EQ(dir.read("out.tmp"), "the user's own file");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"x.gloam", "glo1", "cmds", "victim", "out.tmp", "out"}));
    }
}

// Every command with -o refuses an output that is one of its inputs, by any
// name, and leaves the folder as it was.
TEST(GloamOutputs, AnOutputThatIsAnInputIsRefused) {
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"build x.gloam -o x.gloam", "gloam build: 'x.gloam' is the same file as the input 'x.gloam'"},
        {"build x.gloam -o ./x.gloam", "gloam build: './x.gloam' is the same file as the input 'x.gloam'"},
        {"build x.gloam -o link", "gloam build: 'link' is the same file as the input 'x.gloam'"},
        {"build x.gloam -o hard", "gloam build: 'hard' is the same file as the input 'x.gloam'"},
        {"build --werror glo1", "gloam build: 'glo1' is the same file as the input 'glo1'"},  // glo1 by default
        {"dump glo1 -o glo1", "gloam dump: 'glo1' is the same file as the input 'glo1'"},
        {"map x.gloam -o link", "gloam map: 'link' is the same file as the input 'x.gloam'"},
        {"record glo1 cmds -o glo1", "gloam record: 'glo1' is the same file as the input 'glo1'"},
        {"record glo1 cmds -o cmds", "gloam record: 'cmds' is the same file as the input 'cmds'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DemoFolder dir;
        fs::create_symlink("x.gloam", dir.path / "link");
        fs::create_hard_link(dir.path / "x.gloam", dir.path / "hard");
        const std::map<std::string, std::string> before = dir.contents();
        const Result r = gloam(dir, c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + "; choose another output file\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(dir.contents() == before) << "a file changed";
        EXPECT_TRUE(fs::is_symlink(dir.path / "link"));
    }
}

// A device or a FIFO named by -o is written as it stands, not replaced by a
// regular file; a directory is no place to write. The devices are the null
// and full devices made afresh in the test's folder: a toolkit that replaced
// them must not take the system's own with it.
TEST(GloamOutputs, DevicesAreWrittenInPlaceAndADirectoryNotAtAll) {
    const DemoFolder dir;
    if (::mknod((dir.path / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::mknod((dir.path / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "no devices can be made here (not root)";
    }
    const Result null = gloam(dir, "dump glo1 -o null");
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_EQ(null.err, "");
    EXPECT_TRUE(isCharacterDevice((dir.path / "null").string()));

    const Result full = gloam(dir, "build x.gloam -o full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "gloam build: cannot write 'full': No space left on device\n");
    EXPECT_TRUE(isCharacterDevice((dir.path / "full").string()));

    fs::create_directory(dir.path / "adir");
    const Result directory = gloam(dir, "map x.gloam -o adir");
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "gloam map: cannot write 'adir': it is a directory\n");
    EXPECT_TRUE(fs::is_empty(dir.path / "adir"));
}

TEST(GloamOutputs, AFifoGetsTheOutputThroughItsReader) {
    const DemoFolder dir;
    const std::string fifo = (dir.path / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader = harness::fifoReader(fifo, received);
    const Result r = gloam(dir, "dump glo1 -o fifo");
    // Should gloam never have opened the FIFO, this lets the reader go.
    const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) ::close(release);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(received == gloam(dir, "dump glo1").out) << received.substr(0, 200);
    EXPECT_TRUE(fs::is_fifo(dir.path / "fifo"));
}

// A link named by -o is itself replaced by the new file; its target stays.
TEST(GloamOutputs, ALinkNamedAsTheOutputIsReplacedNotFollowed) {
    const DemoFolder dir;
    dir.write("target", "kept");
    fs::create_symlink("target", dir.path / "out");
    const Result r = gloam(dir, "build x.gloam -o out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(dir.path / "out"));
    EXPECT_TRUE(dir.read("out") == dir.read("glo1")) << "out is not the database";
    EXPECT_EQ(dir.read("target"), "kept");
}

// "-o -" is standard output, for text and, when that is no terminal, for a
// database too; no file named "-" is made.
TEST(GloamOutputs, DashAsTheOutputIsStandardOutput) {
    const DemoFolder dir;
    const Result dump = gloam(dir, "dump glo1 -o -");
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_TRUE(dump.out == gloam(dir, "dump glo1").out) << dump.out.substr(0, 200);
    const Result build = gloam(dir, "build x.gloam -o -");
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_TRUE(build.out == dir.read("glo1")) << "standard output is not the database";
    EXPECT_FALSE(fs::exists(dir.path / "-"));
}

// `gloam build x.gloam -o -` with standard output on a pseudo-terminal.
TEST(GloamOutputs, NoDatabaseIsWrittenToATerminal) {
    const DemoFolder dir;
    const harness::Ran ran = harness::run(
        {.arguments = {GLOAM_BINARY, "build", "x.gloam", "-o", "-"}, .folder = dir.path, .terminal = true});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              "gloam build: will not write a database to a terminal; redirect standard output or name a file "
              "with -o\n");
    EXPECT_FALSE(fs::exists(dir.path / "-"));
}

// Every command that reads a file reads standard input for "-", with the
// same result as from the file.
TEST(GloamOutputs, DashAsAnInputIsStandardInput) {
    const DemoFolder dir;
    ASSERT_EQ(gloam(dir, "record glo1 cmds -o t.transcript").status, 0);
    const struct {
        std::string fromStdin, fromFile;
        const char* output;  // a file both write, compared too
    } cases[] = {
        {"build - -o out < x.gloam", "build x.gloam -o out", "out"},
        {"dump - < glo1", "dump glo1", nullptr},
        {"check - < x.gloam", "check x.gloam", nullptr},
        {"map - < glo1", "map glo1", nullptr},
        {"record glo1 - < cmds", "record glo1 cmds", nullptr},
        {"test - < t.transcript", "test t.transcript", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromStdin);
        const Result piped = gloam(dir, c.fromStdin);
        const std::string pipedFile = c.output ? dir.read(c.output) : "";
        const Result named = gloam(dir, c.fromFile);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.status, named.status);
        EXPECT_TRUE(piped.out == named.out) << piped.out.substr(0, 200);
        EXPECT_TRUE(pipedFile == (c.output ? dir.read(c.output) : "")) << "the files differ";
    }
}

}  // namespace
