// The standard library and the game-wide settings that come with it: the
// library's replies played (the transcripts beside this file), the author's
// rules and names before the library's, parts left out or unused costing
// nothing, words in any case, wrapped texts, `gloam new`, and round trips of
// library games through the decompiler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dump/dump.h"
#include "files/files.h"
#include "gloam/commands.h"
#include "harness.h"
#include "language/language.h"
#include "language/library.h"
#include "play/play.h"
#include "transcript/transcript.h"

namespace {

namespace fs = std::filesystem;

// Built from SOURCE_DIR and not from the current folder, which some tests below change while they
// run.
const fs::path here = fs::path(SOURCE_DIR) / "tests" / "library" / "games";

// What came of a compilation: game is empty when the source was refused. The diagnostics are kept
// in both cases, because a game that compiles can still have warnings.
struct Compiled {
    std::optional<language::Compiled> game;
    std::string diagnostics;
};

Compiled compile(const std::string& source) {
    diagnostics::Report report;
    Compiled c;
    c.game = language::compile("game.gloam", source, report);
    // Rendered to text here because the report ends with this function.
    c.diagnostics = report.render();
    return c;
}

// The smallest game on the library: one place, one object.
const std::string tiny =
    "use standard\n"
    "location room \"in a bare room.\"\n"
    "object lamp \"a brass lamp\" at room\n"
    "  noun \"lamp\"\n";

// The same without the library: what a game must have of its own.
const std::string bare =
    "location room \"in a bare room.\"\n"
    "object lamp \"a brass lamp\" at room\n"
    "  noun \"lamp\"\n"
    "message in_the_dark \"d\"\nmessage dark_1 \"d\"\nmessage dark_2 \"d\"\nmessage dark_3 \"d\"\n"
    "message opening \"o\"\nmessage unknown_1 \"what?\"\nmessage unknown_2 \"what?\"\n"
    "every turn\n  end_turn\n";

// Compiles the source, plays the typed lines and gives the output. A refused source is recorded as
// a failure and gives an empty string, so the caller's search fails too instead of reading a game
// that is not there.
std::string played(const std::string& source, const std::string& input) {
    const Compiled c = compile(source);
    EXPECT_TRUE(c.game) << c.diagnostics;
    return c.game ? harness::play(c.game->image.file(), input).output : std::string();
}

// Compares the text exactly, so "take" and "TAKE" are different words here; the tests of case rely
// on that.
bool hasWord(const language::Compiled& c, const std::string& text) {
    return std::any_of(c.game.words.begin(), c.game.words.end(),
                       [&](const builder::Word& w) { return w.text == text; });
}

// The bytes left in the image's budget, so a larger number means a smaller game. A refused source
// gives 0 besides the failure.
std::size_t freeBytes(const std::string& source) {
    const Compiled c = compile(source);
    EXPECT_TRUE(c.game) << c.diagnostics;
    return c.game ? c.game->image.budget.free : 0;
}

// ---- The library's replies, played ------------------------------------------

TEST(Library, TranscriptsPass) {
    std::vector<std::string> files;
    // Only the folder itself is searched here, while the example games below lie in folders of
    // their own and need the recursive walk.
    for (const auto& entry : fs::directory_iterator(here)) {
        if (entry.path().extension() == ".transcript") files.push_back(entry.path().string());
    }
    // The example games on the library, each won by its transcript.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(SOURCE_DIR) / "games" / "examples")) {
        if (entry.path().extension() == ".transcript") files.push_back(entry.path().string());
    }
    // Without a lower bound, a moved or emptied folder would leave nothing to play and the test
    // would still pass.
    ASSERT_GE(files.size(), 7u);
    for (const std::string& file : files) {
        std::ostringstream out;
        EXPECT_TRUE(transcript::testFile(file, transcript::defaultClock, transcript::loadForPlay, out)) << out.str();
    }
}

// Nothing may be reported on a game that draws in the library's optional parts, since an author
// could not mend a complaint about the library's own rules.
TEST(Library, SourceHasNoProblemsOfItsOwn) {
    // Every part kept (each `if used` part named by the game), checked.
    std::string source =
        "use standard\nflag dark\nattribute wearable\nattribute fixed\n"
        "location room \"in a room.\"\n";
    for (const char* d : {"north", "south", "east", "west", "up", "down", "northeast", "northwest", "southeast",
                          "southwest", "in", "out"}) {
        // Each direction becomes an exit from the room to itself, which is enough to name it. The
        // lines are indented under the location, so they must be added before the object is.
        source += std::string("  ") + d + " -> room\n";
    }
    source += "object lamp \"a lamp\" at room\n  noun \"lamp\"\n";
    const Compiled c = compile(source);
    ASSERT_TRUE(c.game) << c.diagnostics;
    EXPECT_EQ(c.diagnostics, "");
    // The words are asked for in mixed forms, so this shows both that the parts came in and that
    // their words got their case forms.
    for (const char* word : {"ne", "NW", "Se", "sw", "enter", "EXIT", "wear", "remove"}) {
        EXPECT_TRUE(hasWord(*c.game, word)) << word;
    }
}

// ---- The author first -----------------------------------------------------------

TEST(Library, AuthorsRulesAndNamesComeFirst) {
    struct Case {
        const char* name;
        std::string more;  // after the tiny game
        std::string typed;
        std::string expected;  // a line of the output
    };
    // The output holds the prompt '?' but not the typed text, so a reply follows the '?' directly.
    // Each case replaces something in another way: a rule by coming first, a message by its name,
    // a word by gaining a text, and the flag by a new value, where a capacity of 0 refuses the
    // first object taken.
    const Case cases[] = {
        {"the author's rule before the library's", "on take lamp\n  message \"Mine.\"\n  stop\n", "take lamp\n",
         "?Mine.\n"},
        {"a library message replaced by name", "message not_here \"Gone.\"\nobject key \"a key\"\n  noun \"key\"\n",
         "take key\n", "?Gone.\n"},
        {"the interpreter's message replaced by name", "message opening \"Hello there.\"\n", "",
         "WELCOME TO GLOAMDEEP\n\nHello there.\n"},
        {"a library word given more texts", "word take \"grab\"\n", "grab lamp\n", "?O.K.\n"},
        {"a library flag's value replaced", "flag capacity = 0\n", "take lamp\n", "?You can't - your hands are full\n"},
    };
    for (const Case& c : cases) {
        // The cases are appended to the tiny game, after its 'use' line. The author's declarations
        // win by being the game's, not by standing before the library in the source.
        const std::string out = played(tiny + c.more, c.typed);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.name << ":\n" << out;
    }
    // A part left out and written again: the author's take, and the
    // library's replies for other verbs still there.
    const std::string replaced =
        "use standard without take\n"
        "location room \"in a bare room.\"\n"
        "object lamp \"a brass lamp\" at room\n  noun \"lamp\"\n"
        "word take \"seize\"\n"
        "on take lamp\n  if present lamp\n  get lamp\n  message \"Seized.\"\n  stop\n";
    // With the part gone, the name 'take' is free for the author's word, and "seize" is its only
    // text. The three commands show the new rule, the lost text and a part that was not touched.
    const std::string out = played(replaced, "seize lamp\ntake lamp\nx lamp\n");
    EXPECT_NE(out.find("?O.K.\nSeized.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("?I don't know that word.\n"), std::string::npos) << out;  // "take" is gone
    EXPECT_NE(out.find("?You see nothing special.\n"), std::string::npos) << out;
}

TEST(Library, PartsLeftOutOrUnusedCostNothing) {
    const Compiled all = compile(tiny);
    ASSERT_TRUE(all.game) << all.diagnostics;
    // Parts marked `if used` that nothing names are not there.
    for (const char* word : {"wear", "remove", "n", "north", "ne"}) EXPECT_FALSE(hasWord(*all.game, word)) << word;
    EXPECT_TRUE(hasWord(*all.game, "take"));
    // Naming a part's declaration brings it in, and costs bytes.
    const Compiled worn = compile(tiny + "  attributes wearable\n");
    ASSERT_TRUE(worn.game) << worn.diagnostics;
    EXPECT_TRUE(hasWord(*worn.game, "wear"));
    EXPECT_LT(worn.game->image.budget.free, all.game->image.budget.free);
    // Leaving a part out frees its bytes.
    std::string withoutHelp = tiny;
    // Only the first line is exchanged, so the two games differ in nothing but the parts left out,
    // and the difference in free bytes is theirs.
    withoutHelp.replace(0, std::string("use standard\n").size(), "use standard without help wait\n");
    EXPECT_GT(freeBytes(withoutHelp), all.game->image.budget.free);
    const std::string out = played(withoutHelp, "help\nwait\nlook\n");
    // The two unknown words are 'help' and 'wait'; 'look' then still answers, so leaving parts out
    // did not harm the rest.
    EXPECT_NE(out.find("?I don't know that word.\n?I don't know that word.\n?\nYou are"), std::string::npos) << out;
}

// The library is read once in a process and handed to each game whole: what
// one game leaves out, takes or overrides is not missing from the next.
TEST(Library, EachGameGetsTheWholeLibrary) {
    const Compiled first = compile(tiny);
    ASSERT_TRUE(first.game) << first.diagnostics;
    // Each of these changes what is taken from the library in its own way: parts left out, an
    // optional part drawn in, a rule put before the library's.
    for (const std::string& other :
         {"use standard without help wait take\n" + tiny.substr(std::string("use standard\n").size()),
          tiny + "  attributes wearable\n", tiny + "on take lamp\n  message \"Mine.\"\n  stop\n"}) {
        const Compiled c = compile(other);
        EXPECT_TRUE(c.game) << other << c.diagnostics;
    }
    const Compiled again = compile(tiny);
    ASSERT_TRUE(again.game) << again.diagnostics;
    // The same source is compiled before and after the others. Had one of them altered the shared
    // library, the bytes or the diagnostics would differ here.
    EXPECT_EQ(again.game->image.file(), first.game->image.file());
    EXPECT_EQ(again.diagnostics, first.diagnostics);
}

// Mistakes in the settings at the top of a source and in the choice of parts; each must refuse the
// game and not just warn.
TEST(Library, SettingsAndPartsThatAreWrong) {
    struct Case {
        const char* name;
        std::string source;
        std::string message;
    };
    // The rest of a small game without its 'use' line, so that each case can write its own
    // settings ahead of it.
    const std::string rest = "location room \"in a room.\"\nobject lamp \"a lamp\" at room\n  noun \"lamp\"\n";
    const Case cases[] = {
        {"a part that is not there", "use standard without examin\n" + rest,
         "game.gloam:1:22: error: the standard library has no part 'examin' (did you mean 'examine'?)"},
        {"a part others need", "use standard without not_here\n" + rest,
         "error: part 'not_here' cannot be left out alone: part 'take' uses its message 'not_here'; declare it "
         "yourself, or leave out 'take' too"},
        {"another library", "use extras\n" + rest, "error: expected the library's name, 'standard', found 'extras'"},
        {"used twice", "use standard\nuse standard\n" + rest, "2:1: error: the library is already used on line 1"},
        {"a setting after a declaration", "use standard\n" + rest + "wrap 64\n",
         "error: 'wrap' belongs at the top of the source, before the first declaration"},
        {"a width too narrow", "wrap 5\n" + rest, "1:6: error: a width of 5 is out of range 10 to 255"},
        {"a width twice", "wrap 40\nwrap off\n" + rest, "2:1: error: the width is already set on line 1"},
        {"a width that is no number", "wrap wide\n" + rest,
         "error: expected the width to wrap texts at, or 'off', found 'wide'"},
        {"a case that is neither", "case upper\n" + rest,
         "error: expected 'any' (words in any case) or 'exact' (as written), found 'upper'"},
        {"a part in a game", "part mine\n" + rest,
         "error: parts belong in a library; a game leaves them out with 'use standard without'"},
    };
    for (const Case& c : cases) {
        const Compiled r = compile(c.source);
        EXPECT_FALSE(r.game) << c.name;
        // Only part of the report is compared. Where a case gives numbers they are line and
        // column, from 1: in 'use standard without examin' the unknown part starts in column 22.
        EXPECT_NE(r.diagnostics.find(c.message), std::string::npos) << c.name << ":\n" << r.diagnostics;
    }
}

// ---- Words in any case ------------------------------------------------------

TEST(AnyCase, EveryWordInThreeForms) {
    // The setting goes in front, since settings are refused after the first declaration.
    const std::string game = "case any\n" + bare +
                             "direction north \"n\" \"north\"\nword look \"look\"\n"
                             "on look\n  describe\n";
    const Compiled c = compile(game);
    ASSERT_TRUE(c.game) << c.diagnostics;
    // The forms are all lower case, all capitals, and a capital first letter. For a single letter
    // the last two are the same, so "n" gives two texts and "north" three.
    for (const char* text : {"lamp", "LAMP", "Lamp", "n", "N", "north", "NORTH", "North", "LOOK", "Look"}) {
        EXPECT_TRUE(hasWord(*c.game, text)) << text;
    }
    // "N" is one text, not two; nothing is in the vocabulary twice.
    std::vector<std::string> texts;
    for (const builder::Word& w : c.game->game.words) texts.push_back(w.text);
    std::sort(texts.begin(), texts.end());
    // Sorting brings equal texts together, so a neighbouring pair would be a text held twice;
    // reaching the end means there is none.
    EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
    const std::string out = harness::play(c.game->image.file(), "LOOK\nLook\nlOOK\n").output;
    EXPECT_NE(out.find("?\nYou are in a bare room.\nYou can see a brass lamp\n?\nYou are in a bare room.\n"
                       "You can see a brass lamp\n?what?\n"),
              std::string::npos)
        << out;  // LOOK and Look; lOOK is no form of it
}

TEST(AnyCase, TheLibraryTurnsItOnAndAWrittenTextWins) {
    const Compiled on = compile(tiny);
    ASSERT_TRUE(on.game) << on.diagnostics;
    EXPECT_TRUE(hasWord(*on.game, "TAKE"));
    // The game's own 'case exact' wins over the library's setting, though it stands before the
    // 'use' line.
    const Compiled off = compile("case exact\n" + tiny);
    ASSERT_TRUE(off.game) << off.diagnostics;
    EXPECT_FALSE(hasWord(*off.game, "TAKE"));
    EXPECT_GT(off.game->image.budget.free, on.game->image.budget.free);
    // "Get" written for another word keeps that meaning: the case forms of
    // take's "get" come after every text written, and skip a text there.
    const std::string out =
        played(tiny + "word greet \"Get\"\non greet\n  message \"Hello!\"\n  stop\n", "Get lamp\nGET lamp\n");
    // "Get" goes to greet because it was written out, while "GET", which nobody wrote, is still
    // made from take's "get" and takes the lamp.
    EXPECT_NE(out.find("?Hello!\n?O.K.\n"), std::string::npos) << out;
}

TEST(AnyCase, TabInThePlayerOffersOneFormOfEachWord) {
    // Counts exact matches, so that a word offered twice is noticed as well as one that is
    // missing.
    const auto count = [](const std::vector<std::string>& words, const char* text) {
        return std::count(words.begin(), words.end(), text);
    };
    const Compiled any = compile(tiny + "word magic \"Xyzzy\"\n");
    ASSERT_TRUE(any.game) << any.diagnostics;
    // The list is read from the image file alone. "Xyzzy" was the only form written for magic, yet
    // "xyzzy" is the one offered, since the case forms put it in the vocabulary.
    const std::vector<std::string> words = play::vocabularyOf(any.game->image.file());
    for (const char* text : {"take", "lamp", "xyzzy"}) EXPECT_EQ(count(words, text), 1) << text;
    for (const char* text : {"TAKE", "Take", "LAMP", "Xyzzy", "XYZZY"}) EXPECT_EQ(count(words, text), 0) << text;
    // Without a lower-case form, each form written is offered.
    const Compiled exact = compile("case exact\n" + tiny + "word magic \"Xyzzy\" \"XYZZY\"\n");
    ASSERT_TRUE(exact.game) << exact.diagnostics;
    const std::vector<std::string> written = play::vocabularyOf(exact.game->image.file());
    for (const char* text : {"Xyzzy", "XYZZY"}) EXPECT_EQ(count(written, text), 1) << text;
}

TEST(AnyCase, TheBudgetShowsItsCostAndTheLibrarys) {
    const Compiled c = compile(tiny);
    ASSERT_TRUE(c.game) << c.diagnostics;
    const language::Costs costs = language::costsOf(*c.game);
    EXPECT_GT(costs.library, 0u);
    EXPECT_GT(costs.anyCase, 0u);
    // Without the case forms the game takes exactly the any-case bytes less.
    const Compiled exact = compile("case exact\n" + tiny);
    ASSERT_TRUE(exact.game);
    // Subtracted in this order because the exact game is the smaller one and has more bytes free.
    // The figure shown to the author must be the real difference between two builds, not an
    // estimate.
    EXPECT_EQ(exact.game->image.budget.free - c.game->image.budget.free, costs.anyCase);
    const std::string lines = language::describeCosts(costs);
    EXPECT_NE(lines.find("of which library "), std::string::npos) << lines;
    EXPECT_NE(lines.find("of which any case "), std::string::npos) << lines;
    const Compiled plain = compile(bare);
    ASSERT_TRUE(plain.game) << plain.diagnostics;
    // A game with neither the library nor case forms gets no cost lines at all.
    EXPECT_EQ(language::describeCosts(language::costsOf(*plain.game)), "");
}

// ---- Wrapping -------------------------------------------------------------------

TEST(Wrap, BreaksAtBlanksKeepingTheAuthorsLineEnds) {
    // In the texts '_' is a line end. 'first' is the number of columns already taken on the first
    // line by what the interpreter prints before the text.
    struct Case {
        const char* text;
        int width, first;
        const char* expected;
    };
    // With a width of 9, "one two" takes 7 and " three" would make 13, so the line ends there;
    // "three four" would be 10 and is broken too. With first = 8 and a width of 12, "in a" fills
    // the first line exactly, and "damp cellar." has the full 12 of the next.
    const Case cases[] = {
        {"one two three four", 9, 0, "one two_three_four"},
        {"one two three", 13, 0, "one two three"},  // exactly the width
        {"one two three", 12, 0, "one two_three"},
        {"aa bb_cc dd ee", 5, 0, "aa bb_cc dd_ee"},         // the author's end starts a line
        {"x unbreakable y", 5, 0, "x_unbreakable_y"},       // a long word on a line of its own
        {"in a damp cellar.", 12, 8, "in a_damp cellar."},  // after "You are "
        {"end of line_", 20, 0, "end of line_"},
        {"", 10, 0, ""},
        {"caf\xC3\xA9 caf\xC3\xA9", 9, 0, "caf\xC3\xA9 caf\xC3\xA9"},  // characters, not bytes
    };
    for (const Case& c : cases) {
        std::vector<std::string> tooLong;
        EXPECT_EQ(language::wrapText(c.text, c.width, c.first, &tooLong), c.expected) << c.text;
    }
    std::vector<std::string> tooLong;
    // The list receives the words longer than the width, which are kept whole in the result;
    // "unbreakable" has 11 characters against 5. The wrapped text was compared above and is not
    // needed here.
    language::wrapText("x unbreakable y", 5, 0, &tooLong);
    EXPECT_EQ(tooLong, std::vector<std::string>{"unbreakable"});
}

TEST(Wrap, TheGamesWidthAppliesToMessagesAndPlacesNotObjects) {
    const std::string source = "wrap 20\n" + bare +
                               "message help \"one two three four five six seven\"\n"
                               "object sign \"a sign with very many words upon it\" at room\n"
                               "word help \"help\"\non help\n  message help\n"
                               "  message \"a b c d e f g h i j k l m n o p q\"\n";
    const Compiled c = compile(source);
    ASSERT_TRUE(c.game) << c.diagnostics;
    const std::string out = harness::play(c.game->image.file(), "help\n").output;
    // "You are " counts towards the place's first line: "You are in a bare" is 17 characters, and
    // " room." would make 23, more than 20.
    EXPECT_NE(out.find("You are in a bare\nroom.\n"), std::string::npos) << out;
    // A text written inside a rule is wrapped like a declared message: ten letters with their
    // blanks take 19 columns, and the eleventh would make 21.
    EXPECT_NE(out.find("?one two three four\nfive six seven\na b c d e f g h i j\nk l m n o p q\n"), std::string::npos)
        << out;
    // The object's 35 characters stay on one line although the width is 20.
    EXPECT_NE(out.find("a sign with very many words upon it\n"), std::string::npos) << out;
}

TEST(Wrap, AWordLongerThanTheWidthIsWarnedAbout) {
    const std::string source =
        "use standard\nwrap 12\n"
        "location room \"in a room with a\"\n"
        "  \" chandelierlikething.\"\n"
        "object lamp \"a lamp\" at room\n  noun \"lamp\"\n"
        "message opening \"Supercalifragilistic!\" # allow long-word\n";
    const Compiled c = compile(source);
    ASSERT_TRUE(c.game) << c.diagnostics;
    EXPECT_NE(
        c.diagnostics.find(
            "game.gloam:3:15: warning: 'chandelierlikething.' is longer than the width of 12: its line runs over [long-word]"),
        std::string::npos)
        << c.diagnostics;
    // The comment that allows the warning silences it for its own message only; the one above is
    // still given.
    EXPECT_EQ(c.diagnostics.find("Supercal"), std::string::npos) << c.diagnostics;
    // The library's own texts, wrapped as narrow, warn of nothing.
    const Compiled narrow = compile("use standard\nwrap 10\n" + std::string(tiny).substr(13));
    ASSERT_TRUE(narrow.game) << narrow.diagnostics;
    EXPECT_EQ(narrow.diagnostics, "");
}

TEST(Wrap, OffUnlessSetButOnForTheLibrarysOwnTexts) {
    // 81 characters, more than the 64 columns the library uses for its texts, so the line would
    // show a break if that width reached the author's messages.
    const std::string line = "a long line of words that runs on well past any width a screen would have, and on";
    const std::string source = "message hint \"" + line + "\"\nword hint \"hint\"\non hint\n  message hint\n  stop\n";
    // The three games are one without the library, one on it that sets no width, and one that
    // turns wrapping off outright.
    for (const std::string& game : {bare + source, tiny + source, "wrap off\n" + tiny + source}) {
        const std::string out = played(game, "hint\nhelp\n");
        EXPECT_NE(out.find("?" + line + "\n"), std::string::npos) << out;
    }
    // The library's help at 64 columns, in a game that set no width.
    const std::string out = played(tiny, "help\n");
    // This line has 61 characters, so it fits in 64 columns, and the line end after the semicolon
    // must be there in the output.
    EXPECT_NE(out.find("?Type one or two words. Go with n, s, e, w, u and d; look (l);\n"), std::string::npos) << out;
}

// ---- gloam new ----------------------------------------------------------------

// Runs in a folder of its own, and goes back.
struct InFolder {
    harness::Folder folder;
    // Read while the old folder is still the current one: members are initialised before the
    // constructor's body runs.
    fs::path before = fs::current_path();
    InFolder() { fs::current_path(folder.path); }
    // A destructor's body runs before the members are destroyed, so the process has left the
    // folder by the time folder itself ends. This holds too when an assertion leaves the test
    // early.
    ~InFolder() { fs::current_path(before); }
};

TEST(NewGame, BuildsAndPassesItsTranscriptAtOnce) {
    const InFolder in;
    std::ostringstream out, err;
    ASSERT_EQ(gloam::newCommand({"cellar"}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("gloam test cellar.transcript"), std::string::npos) << out.str();
    for (const char* file : {"cellar.gloam", "cellar.transcript", "README.md"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::path("cellar") / file)) << file;
    }
    // Built and checked with --werror, so the starter game may not raise even a warning: it is the
    // first thing a new author sees.
    EXPECT_EQ(gloam::buildCommand({"cellar/cellar.gloam", "-o", "cellar/glo1", "--werror"}, out, err), 0) << err.str();
    EXPECT_EQ(gloam::testCommand({"cellar/cellar.transcript"}, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(gloam::checkCommand({"cellar/cellar.gloam", "--werror"}, out, err), 0) << err.str();
    // Its name is written where the files name it, and nowhere else.
    const std::string source = harness::readWhole("cellar/cellar.gloam");
    EXPECT_EQ(source.rfind("# cellar: ", 0), 0u) << source;
    // The template's mark for the name must have been replaced in each place it stood.
    EXPECT_EQ(source.find("@NAME@"), std::string::npos);
}

TEST(NewGame, RefusesWhatCannotBeANewFolder) {
    const InFolder in;
    fs::create_directory("taken");
    std::ofstream("file") << "kept";
    // A link that leads nowhere. A test that follows links would report that nothing is there, so
    // the name has to be examined without following it.
    fs::create_symlink("nowhere-at-all", "dangling");
    struct Case {
        std::string name;
        std::string message;
    };
    // The length is limited by the longest file made from the name: ".transcript" adds 11 bytes,
    // and 244 + 11 = 255 is the usual limit for one file name on Linux. 245 is therefore the first
    // length refused.
    const Case cases[] = {
        {"taken", "gloam new: 'taken' already exists; choose another name\n"},
        {"file", "gloam new: 'file' already exists; choose another name\n"},
        {"dangling", "gloam new: 'dangling' already exists; choose another name\n"},
        {"", "gloam new: an empty name cannot be a folder's\n"},
        {".", "gloam new: '.' names a folder that is always there\n"},
        {"..", "gloam new: '..' names a folder that is always there\n"},
        {"a/b", "gloam new: a name holds no '/': the folder is made in the current one\n"},
        {"tab\there", "gloam new: a name holds no control characters\n"},
        {std::string(245, 'x'),
         "gloam new: a name of 245 bytes is too long: at most 244 leave room for '.transcript'\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        // The real writer is passed, so a refusal that came too late would leave its traces for
        // the checks below.
        EXPECT_EQ(gloam::newGame(c.name, out, err, files::write), 1) << c.name;
        EXPECT_EQ(err.str(), c.message) << c.name;
    }
    // The refused names must leave the disk as it was: the file keeps its text, the folder stays
    // empty, the link is still a link, and 'a/b' has not made 'a'.
    EXPECT_EQ(harness::readWhole("file"), "kept");
    EXPECT_TRUE(fs::is_empty("taken"));
    EXPECT_TRUE(fs::is_symlink("dangling"));
    EXPECT_FALSE(fs::exists("a"));
    // The longest name that fits is made.
    std::ostringstream out, err;
    EXPECT_EQ(gloam::newGame(std::string(244, 'x'), out, err, files::write), 0) << err.str();
}

TEST(NewGame, AFailedWriteRemovesWhatItMade) {
    const InFolder in;
    int writes = 0;
    // Stands in for a disk that fills up: the first write really happens and the second fails, so
    // there is a file on disk to clean up. The counter is captured by reference because it has to
    // last from one call to the next.
    const gloam::FileWriter failSecond = [&writes](const std::string& path, std::string_view bytes) {
        if (++writes == 2) return files::Result::failure("No space left on device");
        return files::write(path, bytes);
    };
    std::ostringstream out, err;
    EXPECT_EQ(gloam::newGame("half", out, err, failSecond), 1);
    EXPECT_EQ(err.str(), "gloam new: cannot write 'half/half.transcript': No space left on device\n");
    // Both the folder and the file already written must be gone, or a second try with the same
    // name would be refused as taken.
    EXPECT_FALSE(fs::exists("half"));
    EXPECT_EQ(out.str(), "");
}

// ---- Round trips --------------------------------------------------------------------

TEST(Library, GamesOnItComeBackThroughTheDecompiler) {
    std::vector<std::pair<std::string, std::string>> sources = {
        {"lantern", harness::readWhole(here / "lantern.gloam")},
        {"starter", std::string(language::starterGame())},
        {"tiny", tiny},
        // Written on the forms that describe the world.
        {"world", harness::readWhole(here / "world.gloam")},
        {"dark", harness::readWhole(here / "dark.gloam")},
        {"keeper", harness::readWhole(fs::path(SOURCE_DIR) / "games" / "examples" / "keeper" / "keeper.gloam")},
    };
    for (const auto& [name, source] : sources) {
        const Compiled first = compile(source);
        ASSERT_TRUE(first.game) << name << ":\n" << first.diagnostics;
        const std::string bytes = first.game->image.file();
        const std::string dumped = dump::decompile(bytes);
        EXPECT_EQ(dumped.find("use standard"), std::string::npos) << name;
        const Compiled again = compile(dumped);
        ASSERT_TRUE(again.game) << name << ":\n" << again.diagnostics;
        // Compiling the dump must give the same bytes, which is stricter than a game that merely
        // plays alike: the order of the tables and the numbers in them have to survive as well.
        EXPECT_EQ(again.game->image.file(), bytes) << name;
    }
}

}  // namespace
