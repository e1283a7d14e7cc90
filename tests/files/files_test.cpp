// The file writer on its own: what a replaced name holds afterwards, what it
// leaves of the files around it, its failures, writers racing on one name,
// the outputs written in place, and the same-file test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "harness_core.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.insert(entry.path().filename().string());
    return result;
}

mode_t modeOf(const fs::path& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 ? s.st_mode : 0;
}

// A write that worked; else the failure shows its reason.
::testing::AssertionResult worked(const files::Result& result) {
    if (result.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.reason();
}

// Each case prepares the folder, replaces "out" with "new bytes", and says
// which names the folder holds afterwards and what the others hold.
TEST(Replace, TheNameGetsANewFileAndEverythingElseStaysAsItWas) {
    const struct {
        const char* what;
        std::function<void(const harness::Folder&)> prepare;
        std::set<std::string> names;
    } cases[] = {
        {"no file yet", [](const harness::Folder&) {}, {"out"}},
        {"an earlier file",
         [](const harness::Folder& d) { d.write("out", "old bytes, longer than the new"); },
         {"out"}},
        {"the user's out.tmp and .out.tmp",
         [](const harness::Folder& d) {
             d.write("out.tmp", "mine");
             d.write(".out.tmp", "mine");
         },
         {"out", "out.tmp", ".out.tmp"}},
        {"a directory named out.tmp",
         [](const harness::Folder& d) { fs::create_directory(d.path / "out.tmp"); },
         {"out", "out.tmp"}},
        {"a link at out.tmp",
         [](const harness::Folder& d) {
             d.write("target", "mine");
             fs::create_symlink("target", d.path / "out.tmp");
         },
         {"out", "out.tmp", "target"}},
        {"out a link: the link goes, its target stays",
         [](const harness::Folder& d) {
             d.write("target", "mine");
             fs::create_symlink("target", d.path / "out");
         },
         {"out", "target"}},
        {"out a FIFO", [](const harness::Folder& d) { ::mkfifo((d.path / "out").c_str(), 0600); }, {"out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const harness::Folder dir;
        c.prepare(dir);
        EXPECT_TRUE(worked(files::replace((dir.path / "out").string(), "new bytes")));
        EXPECT_TRUE(S_ISREG(modeOf(dir.path / "out")));
        EXPECT_EQ(dir.read("out"), "new bytes");
        EXPECT_EQ(namesIn(dir.path), c.names);
        for (const std::string& name : c.names) {
            if (name == "out" || fs::is_directory(dir.path / name)) continue;
            EXPECT_EQ(dir.read(name), "mine") << name;
        }
    }
}

// The new file's mode is the one a plain create gives: 0666 under the umask.
TEST(Replace, TheModeIsThatOfAPlainCreate) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        const harness::Folder dir;
        const mode_t previous = ::umask(mask);
        const files::Result written = files::replace((dir.path / "out").string(), "x");
        ::umask(previous);
        EXPECT_TRUE(worked(written));
        EXPECT_EQ(modeOf(dir.path / "out") & 07777, 0666 & ~mask);
    }
}

// A name of 255 bytes, the most a file name may have, can still be written:
// the temporary name is cut to fit.
TEST(Replace, TheLongestFileNameCanBeWritten) {
    const harness::Folder dir;
    const std::string name(255, 'n');
    EXPECT_TRUE(worked(files::replace((dir.path / name).string(), "x")));
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{name}));
}

// A failure leaves the name as it was and no temporary file, and says why.
TEST(Replace, AFailureLeavesNothingBehindAndSaysWhy) {
    const harness::Folder dir;
    fs::create_directory(dir.path / "adir");
    dir.write("adir/inside", "kept");
    EXPECT_EQ(files::replace((dir.path / "adir").string(), "x").reason(), "Is a directory");
    EXPECT_EQ(files::replace((dir.path / "missing/out").string(), "x").reason(), "No such file or directory");
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"adir"}));
    EXPECT_EQ(namesIn(dir.path / "adir"), (std::set<std::string>{"inside"}));
}

// Eight threads replace one name 100 times each, each with its own bytes,
// while another reads it: every write succeeds, every read finds one
// writer's whole bytes, and only the name is left in the folder.
TEST(Replace, WritersRacingOnOneNameNeverFailNorShowHalfAFile) {
    constexpr int writers = 8;
    constexpr int writesEach = 100;
    const harness::Folder dir;
    const std::string out = (dir.path / "out").string();
    const auto bytesOf = [](int writer) { return std::string(1000 + 100 * writer, static_cast<char>('a' + writer)); };
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::set<std::string> seen;
    std::thread reader([&] {
        while (!done) {
            std::string bytes = dir.read("out");
            if (!bytes.empty()) seen.insert(std::move(bytes));
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < writesEach; ++i) failures += files::replace(out, bytesOf(w)).ok() ? 0 : 1;
        });
    }
    for (std::thread& t : threads) t.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    std::set<std::string> whole;
    for (int w = 0; w < writers; ++w) whole.insert(bytesOf(w));
    for (const std::string& bytes : seen) EXPECT_EQ(whole.count(bytes), 1U) << bytes.size() << " bytes";
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"out"}));
}

// What files::write does with each kind of name: devices and FIFOs are
// written as they stand, a directory, block device or socket is refused,
// anything else is replaced as files::replace does.
TEST(Write, DevicesAndFifosInPlaceOtherNamesReplaced) {
    const harness::Folder dir;
    const auto at = [&dir](const char* name) { return (dir.path / name).string(); };
    if (::mknod(at("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::mknod(at("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0 ||
        ::mknod(at("block").c_str(), S_IFBLK | 0600, ::makedev(7, 200)) != 0) {
        GTEST_SKIP() << "no devices can be made here (not root)";
    }
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at("socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(dir.path / "adir");
    dir.write("file", "old");

    EXPECT_TRUE(worked(files::write(at("null"), "bytes")));
    EXPECT_EQ(files::write(at("full"), "bytes").reason(), "No space left on device");
    EXPECT_EQ(files::write(at("block"), "bytes").reason(), "it is a block device");
    EXPECT_EQ(files::write(at("socket"), "bytes").reason(), "it is a socket");
    EXPECT_EQ(files::write(at("adir"), "bytes").reason(), "it is a directory");
    EXPECT_TRUE(worked(files::write(at("file"), "new")));
    EXPECT_TRUE(worked(files::write(at("fresh"), "new")));
    ::close(server);

    EXPECT_TRUE(S_ISCHR(modeOf(at("null"))));
    EXPECT_TRUE(S_ISCHR(modeOf(at("full"))));
    EXPECT_TRUE(S_ISBLK(modeOf(at("block"))));
    EXPECT_TRUE(S_ISSOCK(modeOf(at("socket"))));
    EXPECT_EQ(dir.read("file"), "new");
    EXPECT_EQ(dir.read("fresh"), "new");
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"null", "full", "block", "socket", "adir", "file", "fresh"}));
}

TEST(Write, AFifoIsWrittenToItsReader) {
    const harness::Folder dir;
    const std::string fifo = (dir.path / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes(200000, 'f');  // more than the pipe holds at once
    std::string received;
    std::thread reader = harness::fifoReader(fifo, received);
    EXPECT_TRUE(worked(files::write(fifo, bytes)));
    reader.join();
    EXPECT_TRUE(received == bytes) << received.size() << " bytes";
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
}

TEST(SameFile, OneFileByAnyOfItsNames) {
    const harness::Folder dir;
    dir.write("file", "one");
    dir.write("other", "one");
    fs::create_symlink("file", dir.path / "link");
    fs::create_hard_link(dir.path / "file", dir.path / "hard");
    const auto at = [&dir](const char* name) { return (dir.path / name).string(); };
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {at("file"), at("file"), true},     {at("file"), (dir.path / "." / "file").string(), true},
        {at("file"), at("link"), true},     {at("link"), at("hard"), true},
        {at("file"), at("other"), false},  // the same bytes are not the same file
        {at("file"), at("missing"), false}, {at("missing"), at("missing"), false},  // no file, nothing to lose
    };
    for (const auto& c : cases) EXPECT_EQ(files::sameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
}

}  // namespace

// A writer killed mid-write leaves its temporary file, named for its machine
// and process; the next write of the name removes it, and only it: not the
// temporary files of writers still running or of other machines, not a
// folder or a name of another form.
TEST(Replace, AKilledWritersTemporaryFileGoesWithTheNextWrite) {
    const harness::Folder dir;
    const std::string out = (dir.path / "out").string();
    dir.write("out", "the earlier file");
    // The child dies of SIGXFSZ at its first write past a limit of 512 bytes.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        (void)files::replace(out, std::string(4096, 'k'));
        ::_exit(0);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGXFSZ) << raw;
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string stem = ".out." + std::string(host) + ".";
    std::set<std::string> left = namesIn(dir.path);
    left.erase("out");
    ASSERT_EQ(left.size(), 1u);
    const std::string orphan = *left.begin();
    EXPECT_EQ(orphan.substr(0, orphan.size() - 7), stem + std::to_string(child)) << orphan;
    EXPECT_EQ(dir.read("out"), "the earlier file");

    const std::string deadPid = std::to_string(child);
    const std::set<std::string> kept = {
        "out",
        stem + std::to_string(::getppid()) + ".abc123",  // a writer still running
        ".out.another-host." + deadPid + ".abc123",      // its process number says nothing here
        stem + deadPid + ".abc12",                       // not a temporary's name
        stem + deadPid + ".abc123.old",
        ".other." + std::string(host) + "." + deadPid + ".abc123",  // another name's
    };
    for (const std::string& name : kept) {
        if (name != "out") dir.write(name, "kept");
    }
    fs::create_directory(dir.path / (stem + deadPid + ".folder"));
    std::set<std::string> expected = kept;
    expected.insert(stem + deadPid + ".folder");
    ASSERT_TRUE(worked(files::replace(out, "new bytes")));
    EXPECT_EQ(namesIn(dir.path), expected);
    EXPECT_EQ(dir.read("out"), "new bytes");
}
