// The server's parts on their own: the framing of a byte stream, positions
// in both encodings, URIs, texts made fit for JSON, and where a place of the
// library or of another file is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/library.h"
#include "lsp/lsp.h"

namespace {

TEST(Framing, TakesWholeMessagesAndDropsWhatIsNone) {
    lsp::Framing f;
    std::string body;
    f.buffer = "content-length:  2 \r\nContent-Type: application/vscode-jsonrpc\r\n\r\n{}Content-Length: 3\r\n\r\n[1";
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::MESSAGE);
    EXPECT_EQ(body, "{}");
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::INCOMPLETE);
    f.buffer += "]";
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::MESSAGE);
    EXPECT_EQ(body, "[1]");
    EXPECT_TRUE(f.buffer.empty());

    // No length, or none that is a number: the headers go, the next message stays.
    for (const char* headers : {"Content-Type: x\r\n\r\n", "Content-Length: 2x\r\n\r\n", "Content-Length:\r\n\r\n"}) {
        f.buffer = std::string(headers) + "Content-Length: 1\r\n\r\n7";
        EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::BROKEN) << headers;
        EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::MESSAGE) << headers;
        EXPECT_EQ(body, "7");
    }
    // A body over the limit is dropped as it comes, and what follows it is read.
    f.buffer = "Content-Length: " + std::to_string(lsp::maxMessageBytes + 4) + "\r\n\r\nabc";
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::BROKEN);
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::INCOMPLETE);
    EXPECT_EQ(f.skipping, lsp::maxMessageBytes + 1);
    f.skipping = 2;
    f.buffer = "xyContent-Length: 1\r\n\r\n8";
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::MESSAGE);
    EXPECT_EQ(body, "8");
    // Bytes that never reach a blank line are no message.
    f.buffer.assign(70 * 1024, 'z');
    EXPECT_EQ(lsp::nextMessage(f, body), lsp::Framed::BROKEN);
    EXPECT_TRUE(f.buffer.empty());
    EXPECT_EQ(lsp::framed("{}"), "Content-Length: 2\r\n\r\n{}");
}

// "a", the moth (4 bytes, 2 UTF-16 units), "b", a byte that begins no
// character (one unit), "c"; the second line starts after a CRLF.
TEST(Positions, CountBytesOrUtf16UnitsAndBack) {
    const lsp::Text text = lsp::textOf(
        "a\xF0\x9F\xA6\x8B"
        "b\xFF"
        "c\r\nxy");
    const struct {
        int line, column, utf8, utf16;
    } cases[] = {{1, 1, 0, 0}, {1, 2, 1, 1}, {1, 6, 5, 3},  {1, 7, 6, 4},
                 {1, 8, 7, 5}, {1, 9, 8, 6}, {1, 40, 8, 6}, {2, 2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        EXPECT_EQ(lsp::positionOf(text, c.line, c.column, lsp::Encoding::UTF8)["character"], c.utf8);
        EXPECT_EQ(lsp::positionOf(text, c.line, c.column, lsp::Encoding::UTF16)["character"], c.utf16);
        if (c.column > 9) continue;
        const lsp::Json at8 = {{"line", c.line - 1}, {"character", c.utf8}};
        const lsp::Json at16 = {{"line", c.line - 1}, {"character", c.utf16}};
        EXPECT_EQ(lsp::placeOf(text, at8, lsp::Encoding::UTF8), std::pair(c.line, c.column));
        EXPECT_EQ(lsp::placeOf(text, at16, lsp::Encoding::UTF16), std::pair(c.line, c.column));
    }
    EXPECT_FALSE(lsp::placeOf(text, {{"line", -1}, {"character", 0}}, lsp::Encoding::UTF8));
    EXPECT_FALSE(lsp::placeOf(text, {{"line", "0"}}, lsp::Encoding::UTF8));
    // A line past the end is the end of the last.
    EXPECT_EQ(lsp::placeOf(text, {{"line", 9}, {"character", 0}}, lsp::Encoding::UTF8), std::pair(2, 3));

    // The byte-order mark is before line 1's first column.
    const lsp::Text marked = lsp::textOf("\xEF\xBB\xBFon x");
    EXPECT_EQ(lsp::positionOf(marked, 1, 4, lsp::Encoding::UTF8)["character"], 6);
    EXPECT_EQ(lsp::positionOf(marked, 1, 4, lsp::Encoding::UTF16)["character"], 4);
    EXPECT_EQ(lsp::placeOf(marked, {{"line", 0}, {"character", 4}}, lsp::Encoding::UTF16), std::pair(1, 4));
}

TEST(Texts, AreMadeValidUtf8AndUrisCarryAnyPath) {
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"plain \xC3\xA9 \xF0\x9F\xA6\x8B", "plain \xC3\xA9 \xF0\x9F\xA6\x8B"},
        {"\xFF", "\\xff"},
        {"\xC0\x80", "\\xc0\\x80"},                    // an overlong zero
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xE2\x82", "\\xe2\\x82"},                    // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(lsp::utf8(c.bytes), c.shown);

    const std::string path = "/home/a b/100%/gl\xC3\xA9.gloam";
    EXPECT_EQ(lsp::uriOf(path), "file:///home/a%20b/100%25/gl%C3%A9.gloam");
    EXPECT_EQ(lsp::pathOf(lsp::uriOf(path)), path);
    EXPECT_EQ(lsp::pathOf("file://host/x"), "/x");
    EXPECT_EQ(lsp::pathOf("untitled:Untitled-1"), "untitled:Untitled-1");
}

// A note's place in the library, by its name or by its copy's path, is
// shown in the copy; one in another file, at its line and column.
TEST(Locations, OfTheLibraryLeadToItsCopy) {
    lsp::reset({});
    lsp::state.libraryUri = "file:///cache/gloam/standard-1.gloam";
    lsp::Document d;
    d.uri = "file:///g.gloam";
    d.file = "/g.gloam";
    d.text = lsp::textOf("on x\n");
    const lsp::Json range = {{"start", {{"line", 2}, {"character", 2}}}, {"end", {{"line", 2}, {"character", 6}}}};
    EXPECT_EQ(lsp::locationOf(d, {std::string(language::standardLibraryFile), 3, 3, std::nullopt, 7}),
              (lsp::Json{{"uri", lsp::state.libraryUri}, {"range", range}}));
    EXPECT_EQ(lsp::locationOf(d, {"/cache/gloam/standard-1.gloam", 3, 3, std::nullopt, 7})["uri"],
              lsp::state.libraryUri);
    EXPECT_EQ(
        lsp::locationOf(d, {"/g.gloam", 1, 4, std::nullopt, 5}),
        (lsp::Json{{"uri", d.uri},
                   {"range", {{"start", {{"line", 0}, {"character", 3}}}, {"end", {{"line", 0}, {"character", 4}}}}}}));
    EXPECT_EQ(lsp::locationOf(d, {"/other.gloam", 5, 2})["range"]["start"], (lsp::Json{{"line", 4}, {"character", 1}}));
    lsp::state.libraryUri.clear();
    EXPECT_TRUE(lsp::locationOf(d, {std::string(language::standardLibraryFile), 3, 3}).is_null());
}

}  // namespace
