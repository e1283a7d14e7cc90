// A source line shown under a message may hold any bytes: terminal controls
// and invalid UTF-8 are shown escaped, so that nothing reaches the terminal
// raw, and the caret still stands under the character the column names.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/diagnostics.h"

namespace {

TEST(SourceBytes, ControlsAndInvalidUtf8AreEscapedAndTheCaretFollows) {
    const struct {
        const char* what;
        std::string line;
        int column;  // in bytes, from 1, as the compiler counts
        std::string shown;
        std::size_t caret;  // spaces before the caret
    } cases[] = {
        {"plain ASCII", "on look", 4, "on look", 3},
        {"an escape sequence and a bell in a text", "message m \"\x1b[31mred\x07\" oops", 23,
         "message m \"\\x1b[31mred\\x07\" oops", 28},
        {"the caret on an escaped byte", "location \x1b", 10, "location \\x1b", 9},
        {"a zero byte and DEL", std::string("a\0b\x7f c", 6), 6, "a\\x00b\\x7f c", 11},
        {"valid UTF-8 stays", "caf\xc3\xa9 \xe2\x86\x92 x", 11, "caf\xc3\xa9 \xe2\x86\x92 x", 7},
        {"a four-byte character", "\xf0\x9f\x8c\x99 x", 6, "\xf0\x9f\x8c\x99 x", 2},
        {"bytes that begin no character", "\xff\x80 x", 4, "\\xff\\x80 x", 9},
        {"a sequence cut short", "\xe2\x86 x", 4, "\\xe2\\x86 x", 9},
        {"an overlong slash and a surrogate", "\xc0\xaf\xed\xa0\x80 x", 7, "\\xc0\\xaf\\xed\\xa0\\x80 x", 21},
        {"a C1 control written as UTF-8",
         "\xc2\x9b"
         "2J x",
         6, "\\xc2\\x9b2J x", 11},
        {"a tab is a space", "\tend_turn", 2, " end_turn", 1},
        {"the caret past the line's end", "on \x07", 5, "on \\x07", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        diagnostics::Report report;
        report.addSource("s.gloam", c.line + "\nnext line\n");
        report.error({"s.gloam", 1, c.column}, "a problem");
        EXPECT_EQ(report.render(), "s.gloam:1:" + std::to_string(c.column) + ": error: a problem\n    " + c.shown +
                                       "\n    " + std::string(c.caret, ' ') + "^\n");
    }
}

}  // namespace
