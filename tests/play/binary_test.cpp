// `gloam play` as a program, against gloamdeep: with its input from a file,
// both write the same bytes for every demo transcript's commands, the clock
// held at the same second (gloamdeep's through the benchmarks' clock shim).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "harness.h"
#include "transcript/transcript.h"

namespace {

namespace fs = std::filesystem;

using harness::readWhole;

// Runs a shell command in the folder; its exit status.
int run(const harness::Folder& folder, const std::string& command) {
    const std::string script = "cd '" + folder.path.string() + "' && " + command;
    const int status = std::system(("bash '" + folder.write("script.sh", script) + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlayBinary, WritesGloamdeepsBytesForEveryDemoTranscript) {
    const fs::path transcripts = fs::path(SOURCE_DIR) / "games/gloamdeep/transcripts";
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(transcripts)) {
        diagnostics::Report report;
        const auto parsed = transcript::parse(entry.path().string(), readWhole(entry.path()), report);
        ASSERT_TRUE(parsed) << report.render();
        for (const transcript::Run& r : parsed->runs) {
            std::string input;
            for (const transcript::Command& c : r.commands) input += c.text + "\n";
            for (const std::string trace : {"", " trace"}) {
                const harness::Folder a, b;
                for (const harness::Folder* f : {&a, &b}) {
                    f->write("glo1", readWhole(DEMO_DATABASE));
                    f->write("in", input);
                }
                const std::string clock = "1000";
                // Under AddressSanitizer the preloaded shim comes before its
                // runtime, which it would otherwise refuse.
                ASSERT_EQ(
                    run(a, "ASAN_OPTIONS=verify_asan_link_order=0 GLOAMDEEP_CLOCK_FIXED=" + clock +
                               " LD_PRELOAD='" CLOCK_SHIM "' '" GLOAMDEEP_BINARY "'" + trace + " < in > out 2> err"),
                    0);
                const std::string playTrace = trace.empty() ? "" : " --trace";
                ASSERT_EQ(run(b, "'" GLOAM_BINARY "' play --clock " + clock + playTrace + " < in > out 2> err"), 0);
                EXPECT_EQ(b.read("out"), a.read("out")) << entry.path().filename() << trace;
                EXPECT_EQ(b.read("err"), a.read("err")) << entry.path().filename() << trace;
                EXPECT_EQ(b.read("GSAVE"), a.read("GSAVE")) << entry.path().filename() << trace;
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 20);
}

TEST(PlayBinary, AStateFolderThatCannotBeMadeIsToldOnceAndTheGamePlays) {
    const harness::Folder folder;
    folder.write("glo1", readWhole(DEMO_DATABASE));
    folder.write("state", "a file where the state folder must go");
    ASSERT_EQ(run(folder, "XDG_STATE_HOME=\"$PWD/state\" '" GLOAM_BINARY
                          "' play --meta --clock 0 <<< $'look\\n/save one\\n' > out 2> err"),
              0);
    const std::string err = folder.read("err");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("gloam play: cannot keep games in "), std::string::npos) << err;
    EXPECT_NE(folder.read("out").find("[Games cannot be kept: there is no state folder"), std::string::npos);
    EXPECT_TRUE(folder.read("out").ends_with("BYE\n"));
}

TEST(PlayBinary, AFifoOrADeviceAsGlo1IsRefusedAsGloamdeepRefusesIt) {
    for (const std::string make : {"mkfifo glo1", "ln -s /dev/zero glo1", "mkfifo f && ln -s f glo1"}) {
        const harness::Folder folder;
        ASSERT_EQ(run(folder, make), 0);
        ASSERT_EQ(run(folder, "timeout 10 '" GLOAMDEEP_BINARY "' < /dev/null > expected 2> expectedErr; echo $? > rc"),
                  0);
        ASSERT_NE(folder.read("rc"), "124\n") << make << ": gloamdeep itself waits";
        EXPECT_EQ(run(folder, "timeout 10 '" GLOAM_BINARY "' play < /dev/null > out 2> err; echo $? > rc"), 0);
        EXPECT_EQ(folder.read("rc"), "1\n") << make << ": a game that does not load, not a wait";
        EXPECT_EQ(folder.read("out"), folder.read("expected")) << make;
        EXPECT_EQ(folder.read("err"), folder.read("expectedErr")) << make;
    }
}

TEST(PlayBinary, TellsAMissingGameAndAGameThatDoesNotLoad) {
    const harness::Folder folder;
    EXPECT_EQ(run(folder, "'" GLOAM_BINARY "' play < /dev/null > out 2> err"), 1);
    EXPECT_EQ(folder.read("out"), harness::loadingLine);
    EXPECT_EQ(folder.read("err"), "error: unable to open input file: GLO1 !\n");
    EXPECT_EQ(run(folder, "'" GLOAM_BINARY "' play missing.gloam < /dev/null > out 2> err"), 1);
    EXPECT_NE(folder.read("err").find("missing.gloam"), std::string::npos) << folder.read("err");
}

}  // namespace
