// Every call that puts a file on the disk, failed in turn: a preloaded shim
// fails the n-th open for writing, write, fsync, rename or close of a run,
// for every n up to the count of a run without faults, over a save of
// gloamdeep, gloam build -o, gloam new and a slot of gloam play. After each failure
// the earlier file is whole, the failure was said once, the exit status says
// so, and no temporary file is left.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kinds[] = {"open", "write", "fsync", "rename", "close"};

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Runs a command line in the folder with the shim preloaded, failing `fault`
// ("write 2") or, for an empty fault, counting the calls into `counts`.
Outcome runFaulted(const harness::Folder& dir, const std::string& line, const std::string& fault,
                   std::map<std::string, int>* counts = nullptr) {
    const fs::path side = dir.path.parent_path() / dir.path.filename();
    const std::string out = side.string() + ".out", err = side.string() + ".err", tally = side.string() + ".counts";
    const std::string command = "cd '" + dir.path.string() + "' && GLOAM_FAULT='" + fault + "' GLOAM_FAULT_COUNTS='" +
                                tally + "' LD_PRELOAD='" FAULT_SHIM "' " + line + " > '" + out + "' 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = harness::readWhole(out);
    r.err = harness::readWhole(err);
    if (counts != nullptr) {
        std::istringstream in(harness::readWhole(tally));
        std::string kind;
        for (int n = 0; in >> kind >> n;) (*counts)[kind] = n;
    }
    for (const std::string& f : {out, err, tally}) fs::remove(f);
    return r;
}

// The files under a folder, at any depth.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) files.push_back(entry.path());
    }
    return files;
}

// The slot "one" that gloam play keeps under state/.
fs::path slotIn(const harness::Folder& d) {
    for (const fs::path& file : filesUnder(d.path / "state")) {
        if (file.filename() == "one") return file;
    }
    return {};
}

struct Scenario {
    const char* what;
    std::function<void(const harness::Folder&)> prepare;
    std::string line;  // a shell line run in the folder
    // Checks a run that had a fault injected.
    std::function<void(const harness::Folder&, const Outcome&)> check;
};

const std::string demoSource = SOURCE_DIR "/games/gloamdeep/gloamdeep.gloam";

TEST(FaultInjection, EveryFailedCallOfEveryWriteLeavesTheEarlierFileAndNoTemporary) {
#ifdef GLOAMDEEP_SANITIZED
    GTEST_SKIP() << "the shim is not preloaded beside the sanitizers' runtime";
#endif
    const std::string earlier = "the earlier file, whole";
    const Scenario scenarios[] = {
        {"a save of gloamdeep",
         [&](const harness::Folder& d) {
             fs::copy_file(DEMO_DATABASE, d.path / "glo1");
             d.write("GSAVE", earlier);
             d.write("in", "save\ny\n");
         },
         "'" GLOAMDEEP_BINARY "' < in",
         [&](const harness::Folder& d, const Outcome& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_NE(r.out.find("save to tape?Cannot create file for saving!\n"), std::string::npos) << r.out;
             EXPECT_EQ(r.err, "");
             EXPECT_EQ(d.read("GSAVE"), earlier);
             EXPECT_EQ(namesIn(d.path), (std::set<std::string>{"glo1", "GSAVE", "in"}));
         }},
        {"gloam build -o",
         [&](const harness::Folder& d) {
             fs::copy_file(demoSource, d.path / "x.gloam");
             d.write("out", earlier);
         },
         "'" GLOAM_BINARY "' build x.gloam -o out",
         [&](const harness::Folder& d, const Outcome& r) {
             EXPECT_EQ(r.status, 1);
             EXPECT_EQ(r.err.rfind("gloam build: cannot write 'out': ", 0), 0u) << r.err;
             EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
             EXPECT_EQ(d.read("out"), earlier);
             EXPECT_EQ(namesIn(d.path), (std::set<std::string>{"x.gloam", "out"}));
         }},
        {"gloam new", [](const harness::Folder&) {}, "'" GLOAM_BINARY "' new game",
         [](const harness::Folder& d, const Outcome& r) {
             EXPECT_EQ(r.status, 1);
             EXPECT_EQ(r.err.rfind("gloam new: cannot write 'game/", 0), 0u) << r.err;
             EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
             EXPECT_EQ(r.out, "");
             EXPECT_EQ(namesIn(d.path), std::set<std::string>{});
         }},
        {"a slot of gloam play",
         [](const harness::Folder& d) {
             fs::copy_file(DEMO_DATABASE, d.path / "glo1");
             d.write("in", "look\n/save one\n");
             const std::string first = "cd '" + d.path.string() +
                                       "' && printf '/save one\\n' | XDG_STATE_HOME=\"$PWD/state\" '" +
                                       GLOAM_BINARY "' play --meta --fresh > /dev/null";
             ASSERT_EQ(std::system(first.c_str()), 0);
             fs::copy_file(slotIn(d), d.path / "earlier");
         },
         "XDG_STATE_HOME=\"$PWD/state\" '" GLOAM_BINARY "' play --meta --fresh < in",
         [](const harness::Folder& d, const Outcome& r) {
             EXPECT_EQ(r.status, 0);
             const std::string said = "[Could not save 'one': ";
             EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
             EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << r.out;
             EXPECT_EQ(d.read(fs::relative(slotIn(d), d.path).string()), d.read("earlier"));
             EXPECT_EQ(filesUnder(d.path / "state").size(), 1u) << "a temporary file is left";
         }},
    };
    int points = 0;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        std::map<std::string, int> counts;
        {
            const harness::Folder dir;
            s.prepare(dir);
            const Outcome clean = runFaulted(dir, s.line, "", &counts);
            ASSERT_EQ(clean.status, 0) << clean.err;
        }
        for (const char* kind : kinds) {
            // Each kind of call is made at least once, or the shim sees nothing.
            EXPECT_GT(counts[kind], 0) << kind;
            for (int n = 1; n <= counts[kind]; ++n) {
                const std::string fault = std::string(kind) + " " + std::to_string(n);
                SCOPED_TRACE(fault);
                const harness::Folder dir;
                s.prepare(dir);
                s.check(dir, runFaulted(dir, s.line, fault));
                ++points;
            }
        }
    }
    RecordProperty("failure_points", points);
    std::cout << "fault injection: " << points << " failure points\n";
}

}  // namespace
