// Reflowing: which line ends are soft, the game's width found in its
// database, and the terminal's joining of text that arrives in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "play/play.h"

namespace {

const std::string longLine = "the moonstone under the water, the pearl behind the weir, the crown no";  // 70

TEST(Reflow, ALineEndIsSoftOnlyInsideAParagraph) {
    const struct {
        std::string text;
        std::vector<std::size_t> soft;
    } cases[] = {
        {longLine + "\nwind lets you reach.\n", {70}},
        {longLine + "\n7 more\n", {70}},
        // A short line, a blank line, a list, a sentence's end, a prompt.
        {"You can see a brass lantern\nsome glowing toadstools\n", {}},
        {longLine + "\n\nwind\n", {}},
        {longLine + "\n- wind\n", {}},
        {longLine + ".\nWind\n", {}},
        {longLine + ":\nwind\n", {}},
        {longLine + "\n?", {}},
        {longLine + "\n", {}},
        // Just over two thirds of 72 is soft; exactly two thirds is not.
        {std::string(49, 'a') + "\nb", {49}},
        {std::string(48, 'a') + "\nb", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(play::softLineEnds(c.text, 72), c.soft) << c.text;
    EXPECT_EQ(play::softLineEnds(longLine + "\nwind", 0), std::vector<std::size_t>());
}

TEST(Reflow, TheGamesWidthIsItsLongestLine) {
    // The demo is wrapped at 72 columns by its compiler.
    EXPECT_EQ(play::textWidth(harness::demoDatabase()), 72);
    EXPECT_EQ(play::textWidth(std::string(13056, '\0')), 0);
    EXPECT_EQ(play::textWidth("not a database"), 0);
}

// The terminal's reflower gives the same joins as the rule, however the text
// is cut into pieces, and keeps a line end held at a flush.
TEST(Reflow, TheTerminalJoinsWhatTheRuleCallsSoft) {
    const std::string text = longLine + "\nwind lets you reach.\n" + longLine + ".\nCarry a light.\n\n?";
    std::string joined = text;
    for (const std::size_t at : play::softLineEnds(text, 72)) joined[at] = ' ';
    for (std::size_t piece = 1; piece <= text.size(); piece *= 3) {
        play::Reflower reflower(72);
        std::string out;
        for (std::size_t at = 0; at < text.size(); at += piece) out += reflower.reflow(text.substr(at, piece));
        out += reflower.flush();
        EXPECT_EQ(out, joined) << "pieces of " << piece;
    }
    play::Reflower reflower(72);
    EXPECT_EQ(reflower.reflow(longLine + "\n"), longLine);
    EXPECT_EQ(reflower.flush(), "\n");
    EXPECT_EQ(reflower.reflow("wind\n"), "wind");
    EXPECT_EQ(play::Reflower(0).reflow(longLine + "\nwind"), longLine + "\nwind");
}

}  // namespace
