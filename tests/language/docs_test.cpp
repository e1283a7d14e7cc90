// The examples of docs/language.md and docs/library.md: every complete game
// compiles without a problem, and every fragment lexes and parses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "fileio/fileio.h"
#include "harness.h"
#include "language/language.h"

namespace {

// One fenced block of a page. The test picks its check by the exact kind, so blocks with other
// kinds are collected but not checked.
struct Block {
    std::string kind;  // what follows the opening fence
    int line;          // of the fence
    std::string text;
};

// Scans the page line by line, toggling between prose and block at each line that starts with
// three backticks. A block left unclosed at the end of the page is still returned.
std::vector<Block> blocksOf(const std::string& doc) {
    std::vector<Block> blocks;
    std::size_t start = 0;
    int number = 0;
    // Points into the vector, which stays valid because a block is pushed only while this is null.
    Block* open = nullptr;
    while (start < doc.size()) {
        std::size_t end = doc.find('\n', start);
        // A last line without a newline still counts: for "a\nb" the second pass sets end to 3 and
        // start to 4, ending the loop.
        if (end == std::string::npos) end = doc.size();
        const std::string line = doc.substr(start, end - start);
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                blocks.push_back({line.substr(3), number, ""});
                open = &blocks.back();
            }
        } else if (open) {
            open->text += line + '\n';
        }
        start = end + 1;
    }
    return blocks;
}

TEST(Documentation, EveryExampleCompilesOrParses) {
    for (const std::string page : {"language.md", "library.md"}) {
        std::string problem;
        const auto doc = fileio::readFile(SOURCE_DIR "/docs/" + page, 1 << 20, problem);
        ASSERT_TRUE(doc) << problem;
        int games = 0, fragments = 0;
        for (const Block& b : blocksOf(*doc)) {
            diagnostics::Report report;
            const std::string name = page + "@" + std::to_string(b.line);
            if (b.kind == "gloam") {
                ++games;
                const auto compiled = language::compile(name, b.text, report);
                EXPECT_TRUE(compiled) << report.render();
                // Stricter than compiling: one reported item fails the example even when a game
                // came out.
                EXPECT_EQ(report.items().size(), 0u) << report.render();
                if (compiled) {
                    const auto world = harness::play(compiled->image.file(), "look\nquit\ny\n");
                    EXPECT_EQ(world.errors, "") << name;
                }
            } else if (b.kind == "gloam-fragment") {
                ++fragments;
                EXPECT_TRUE(language::parses(name, b.text, report)) << report.render();
            }
        }
        // Without these counts, a page whose fences were renamed would pass with nothing checked.
        EXPECT_GT(games, 0) << page;
        EXPECT_TRUE(page != "language.md" || fragments > 0);
    }
}

}  // namespace
