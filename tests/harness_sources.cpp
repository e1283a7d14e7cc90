/*
 * Turns sources into what tests play: a game's text becomes the bytes of a database file, and the
 * demo transcripts become lists of typed lines. Failures go through EXPECT, since ASSERT cannot be
 * used in a function that returns a value, so the calling test goes on.
 */
#include "harness_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "harness_core.h"
#include "language/language.h"
#include "transcript/transcript.h"

namespace harness {

std::string compile(const std::string& source) {
    diagnostics::Report report;
    const std::optional<language::Compiled> compiled = language::compile("test.gloam", source, report);
    EXPECT_FALSE(report.hasErrors()) << report.render();
    return compiled ? compiled->image.file() : std::string();
}

std::vector<std::vector<std::string>> demoScripts() {
    namespace fs = std::filesystem;
    std::vector<std::vector<std::string>> scripts;
    // The iterator gives the files in no set order, so a caller cannot count on a script's
    // position.
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "games/gloamdeep/transcripts")) {
        diagnostics::Report report;
        const auto parsed = transcript::parse(entry.path().string(), readWhole(entry.path()), report);
        EXPECT_TRUE(parsed) << report.render();
        if (!parsed) continue;
        for (const transcript::Run& run : parsed->runs) {
            std::vector<std::string> lines;
            for (const transcript::Command& c : run.commands) lines.push_back(c.text);
            scripts.push_back(lines);
        }
    }
    return scripts;
}

}  // namespace harness
