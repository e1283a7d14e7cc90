// `gloam` on files that are not games: missing, a directory, binary garbage,
// a source beyond the size limit, an enormous source within it, and sources
// the fuzzers found faults with. Each must end with exit status 1 (0 for the
// enormous but valid source), a message naming the file, no output file, and
// no report from the sanitizers when the suite is built with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gloam_run.h"
#include "harness.h"
#include "loader/loader.h"

namespace {

namespace fs = std::filesystem;

using robustness::gloam;
using robustness::Result;

std::string garbage(std::size_t n) {
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

const std::string smallGame =
    "direction north \"N\"\n"
    "message in_the_dark \"Dark.\"\nmessage dark_1 \"1\"\nmessage dark_2 \"2\"\nmessage dark_3 \"3\"\n"
    "message opening \"Hello._\"\nmessage unknown_1 \"What?\"\nmessage unknown_2 \"Eh?\"\n"
    "location hall \"in a hall._\"\n"
    "object lamp \"a lamp\" at hall\n"
    "every turn\n  end_turn\n";

TEST(GloamInputs, EveryBadFileEndsInAnErrorNamingIt) {
    struct Case {
        const char* what;
        std::string file;  // written into the directory under `name`, unless empty
        const char* name;
        bool directory;  // `name` is a directory instead
        std::string arguments;
        int status;
        std::vector<std::string> inErrors;  // each must appear on standard error
    };
    const std::string tooBig(loader::maxInputBytes + 1, '#');
    const Case cases[] = {
        {"a missing source", "", "missing.gloam", false, "build missing.gloam -o glo1", 1, {"missing.gloam"}},
        {"a directory", "", "adir", true, "build adir -o glo1", 1, {"adir"}},
        {"binary garbage",
         garbage(5000),
         "garbage.bin",
         false,
         "build garbage.bin -o glo1",
         1,
         {"garbage.bin:1:", "error:"}},
        {"a source over the size limit",
         tooBig,
         "big.gloam",
         false,
         "build big.gloam -o glo1",
         1,
         {"gloam build: 'big.gloam' is larger than 4 MiB, more than any game file needs\n"}},
        {"two nameless objects with nouns (found by fuzz_compile)",
         "object\nnoun\"\"\nobject\nnoun\"\"",
         "nameless.gloam",
         false,
         "build nameless.gloam -o glo1",
         1,
         {"nameless.gloam:1:7: error:"}},
        {"check of a directory", "", "adir", true, "check adir", 1, {"adir"}},
        {"dump of binary garbage of the wrong size",
         garbage(5000),
         "garbage.bin",
         false,
         "dump garbage.bin",
         1,
         {"garbage.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const harness::Folder dir;
        if (c.directory) fs::create_directory(dir.path / c.name);
        if (!c.file.empty()) dir.write(c.name, c.file);
        const Result r = gloam(dir, c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err.substr(0, 2000);
        for (const std::string& part : c.inErrors) {
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err.substr(0, 2000);
        }
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 4000);
        EXPECT_FALSE(fs::exists(dir.path / "glo1"));
    }
}

// A source of exactly the limit's size is still read and compiled.
TEST(GloamInputs, AnEnormousSourceWithinTheLimitCompiles) {
    std::string enormous = smallGame;
    for (int k = 0; k < 50000; ++k) {
        enormous += "# a comment line that a generated source might hold, number " + std::to_string(k) + "\n";
    }
    ASSERT_LT(enormous.size(), loader::maxInputBytes);
    enormous += '#' + std::string(loader::maxInputBytes - enormous.size() - 2, '=') + '\n';
    ASSERT_EQ(enormous.size(), loader::maxInputBytes);
    const harness::Folder dir;
    dir.write("enormous.gloam", enormous);
    const Result r = gloam(dir, "build enormous.gloam -o glo1");
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(dir.read("glo1").size(), 13056U);
}

}  // namespace
