// The command line around the subcommands: the version and help.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "gloam/version.h"
#include "harness_core.h"
#include "robustness/gloam_run.h"

namespace {

using robustness::gloam;

TEST(GloamVersion, NamesTheReleaseAndTheCheckoutItWasBuiltFrom) {
    harness::Folder dir;
    const std::string described = gloam::gitDescription;
    // An empty description leaves out the brackets as well: version 1.2 without one must print
    // "gloam 1.2", and with "abc" it must print "gloam 1.2 (abc)".
    const std::string expected =
        "gloam " + std::string(gloam::version) + (described.empty() ? "" : " (" + described + ")") + "\n";
    for (const char* option : {"--version", "-V"}) {
        const robustness::Result r = gloam(dir, option);
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, expected) << option;
        EXPECT_EQ(r.err, "") << option;
    }
}

TEST(GloamVersion, IsTheChangelogsNewest) {
    const std::string changelog = harness::readWhole(SOURCE_DIR "/CHANGELOG.md");
    std::smatch newest;
    // The search takes the first heading that starts with a digit, so the newest release has to
    // stand above older ones, and "## Unreleased" is passed over. The capture stops at a space or
    // line end: "## 1.4 - notes" gives 1.4. The leading newline means a heading on the very first
    // line is not found.
    ASSERT_TRUE(std::regex_search(changelog, newest, std::regex("\n## ([0-9][^ \n]*)")));
    EXPECT_EQ(newest[1].str(), gloam::version);
}

TEST(GloamHelp, OfACommandIsThatCommandsHelp) {
    harness::Folder dir;
    for (const char* command : {"build", "dump", "check", "map", "test", "record", "play"}) {
        const robustness::Result asked = gloam(dir, std::string("help ") + command);
        const robustness::Result own = gloam(dir, std::string(command) + " --help");
        EXPECT_EQ(asked.status, 0) << command;
        // A backward search from position 0 can match only at the start, so this is a prefix test.
        // The space after the name keeps a longer name from passing.
        EXPECT_EQ(asked.out.rfind(std::string("usage: gloam ") + command + " ", 0), 0u) << asked.out;
        EXPECT_EQ(asked.out, own.out) << command;
        EXPECT_EQ(asked.err, "") << command;
    }
}

TEST(GloamHelp, AloneIsTheUsageAndAnUnknownCommandIsAnError) {
    harness::Folder dir;
    const robustness::Result help = gloam(dir, "help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, gloam(dir, "--help").out);
    EXPECT_NE(help.out.find("\n  play    play a game"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("gloam --version"), std::string::npos) << help.out;

    const robustness::Result unknown = gloam(dir, "help nosuch");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind("gloam: unknown command 'nosuch'\nusage: gloam COMMAND", 0), 0u) << unknown.err;
    // A second command name is a usage error, even though both commands exist.
    EXPECT_EQ(gloam(dir, "help build dump").status, 2);
}

}  // namespace
