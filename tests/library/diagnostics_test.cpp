// The warnings of what an author otherwise meets only in play, each with its
// exact text, its line and the comment that silences it; diagnostics the
// library's rules raise because of the game, said at the game's line with
// the library's rule as a note in the copy `gloam library --path` writes;
// and their JSON form read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "check/check.h"
#include "gloam/commands.h"
#include "harness_core.h"
#include "language/language.h"
#include "language/library.h"

namespace {

// The notes name the library's copy in the user's cache: here a folder of
// the test's own.
class LibraryDiagnostics : public ::testing::Test {
protected:
    // Set before the body of each test, since both the notes and copy() depend on where the cache
    // is. The 1 replaces a value already in the environment, so a user's real cache is not used.
    void SetUp() override { setenv("XDG_CACHE_HOME", folder_.path.c_str(), 1); }
    // The environment belongs to the whole process, so the variable is taken out again for the
    // tests that run afterwards.
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }
    std::string copy() const { return folder_.path.string() + "/gloam/" + language::libraryCopyName(); }
    // GoogleTest builds a new fixture for each test, so each has its own folder; it exists before
    // SetUp reads its path and lasts until after TearDown.
    harness::Folder folder_;
};

// Compiled and checked, as `gloam check` does.
diagnostics::Report checked(const std::string& source) {
    diagnostics::Report report;
    const std::optional<language::Compiled> c = language::compile("game.gloam", source, report);
    // The check for play problems needs a compiled game and its symbols. When compiling fails, the
    // report holds the compiler's diagnostics alone.
    if (c) check::playProblems(c->game, c->symbols, report);
    return report;
}

// Gives the first diagnostic with this id, or null. The pointer leads into the report, so the
// report must be kept while it is used; with a temporary report it is good only for a comparison
// in the same expression.
const diagnostics::Diagnostic* find(const diagnostics::Report& report, const std::string& id) {
    for (const diagnostics::Diagnostic& d : report.items()) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

// The same source with "# allow ID" at the end of line `line`.
std::string allowed(const std::string& source, int line, const std::string& id) {
    std::string out;
    std::istringstream in(source);
    int n = 0;
    // Lines count from 1, as in the diagnostics, because n is raised before it is compared. Each
    // line gets its line end back, so the numbers of the lines do not move.
    for (std::string l; std::getline(in, l);) out += l + (++n == line ? "  # allow " + id : "") + "\n";
    return out;
}

const std::string room =
    "use standard\nlocation hall \"in a hall.\"\n  north -> stair\nlocation stair \"on a stair.\"\n"
    "  south -> hall\n";

TEST_F(LibraryDiagnostics, NewWarningsReadExactlyAndAreSilencedAtTheirLine) {
    struct Case {
        std::string id;
        std::string source;
        int line, column;
        std::string message;
    };
    const Case cases[] = {
        {"dark-every-turn",
         room + "object lamp \"a lamp\" at hall\n  noun \"lamp\"\nevery turn\n  if at stair\n  set_flag dark\n", 10, 3,
         "an every-turn rule changes flag 'dark' at a place only after the place has been described (the "
         "interpreter describes it as soon as the player arrives): mark the place 'dark' in its declaration "
         "instead, and its ways in and out keep the flag"},
        {"word-and-noun",
         room + "word light \"light\"\nobject lamp \"a lamp\" at hall\n  noun \"lamp\" \"light\"\n"
                "on light lamp\n  message \"Lit.\"\n  stop\n",
         8, 15,
         "\"light\" is a text of word 'light' and a noun of object 'lamp': the parser reads it as whichever comes "
         "first, so a command that means the other does nothing; give one of them another text"},
        {"reply-without-stop",
         room + "object lamp \"a lamp\" at hall\n  noun \"lamp\"\non take lamp\n  message \"Hm.\"\n", 8, 1,
         "this rule prints a message and does not end with 'stop', so the library's reply to the same command is "
         "printed after it: end it with 'stop'"},
        {"dark-without-darkness",
         "use standard without darkness\nlocation hall \"in a hall.\"\n  dark\nobject lamp \"a lamp\" at hall\n"
         "  noun \"lamp\"\n",
         3, 3,
         "place 'hall' is dark, but the game leaves out the library's part 'darkness' and has no darkness of its own "
         "(no message 'in_the_dark', no rule that tests flag 'dark'): take the part back, or write the game's own"},
        {"shadowed-rule",
         room + "object lamp \"a lamp\" at hall\n  noun \"lamp\"\non score\n  message \"None.\"\n  stop\n", 8, 1,
         "the library's response 13 'on score *' can never fire: response 0 'on score *' before it matches the "
         "same commands, passes whenever it would, and always ends the scan"},
    };
    for (const Case& c : cases) {
        const diagnostics::Report report = checked(c.source);
        // The pointer leads into report, which is why the report is a named variable here.
        const diagnostics::Diagnostic* d = find(report, c.id);
        ASSERT_NE(d, nullptr) << c.id << "\n" << report.render();
        EXPECT_EQ(d->where.file, "game.gloam") << c.id;
        EXPECT_EQ(d->where.line, c.line) << c.id;
        EXPECT_EQ(d->where.column, c.column) << c.id;
        EXPECT_EQ(d->message, c.message) << c.id;
        // The same source is checked again with the comment on the line just reported, so the
        // warning's place and the place that silences it are held to be the same. Only this id is
        // looked for; other diagnostics may remain.
        EXPECT_EQ(find(checked(allowed(c.source, c.line, c.id)), c.id), nullptr) << c.id;
    }
}

TEST_F(LibraryDiagnostics, AGameThatDoesItsOwnDarknessIsNotWarned) {
    const std::string own =
        "use standard without darkness\nlocation hall \"in a hall.\"\n  dark\n"
        "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n"
        "message in_the_dark \"Dark.\"\nmessage dark_1 \"a\"\nmessage dark_2 \"b\"\n"
        "message dark_3 \"c\"\n";
    // Declaring in_the_dark is enough to count as a darkness of the game's own, though the
    // library's part is left out and no rule tests the flag.
    EXPECT_EQ(find(checked(own), "dark-without-darkness"), nullptr);
    // A rule that runs on into one of the game's own that always stops is
    // no reply of the library's.
    const std::string ran = room +
                            "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n"
                            "on take lamp\n  message \"Hm.\"\non take lamp\n  stop\n";
    // The first rule prints and runs on, but the second matches the same command without a
    // condition and stops, so the library's reply to 'take lamp' is not reached.
    EXPECT_EQ(find(checked(ran), "reply-without-stop"), nullptr);
}

TEST_F(LibraryDiagnostics, LibraryRulesAreNotesInTheLibrarysCopy) {
    // 'on *' matches any command and stops, so it shadows many of the library's rules at once;
    // that gives the one warning its many notes.
    const std::string source =
        room + "object lamp \"a lamp\" at hall\n  noun \"lamp\"\non *\n  message \"No.\"\n  stop\n";
    const diagnostics::Report report = checked(source);
    const diagnostics::Diagnostic* d = find(report, "shadowed-rule");
    ASSERT_NE(d, nullptr) << report.render();
    EXPECT_EQ(d->where.line, 8);
    ASSERT_GT(d->notes.size(), 5u);
    // Each note is a line of the copy that starts the library's rule.
    std::ifstream in(copy());
    ASSERT_TRUE(in) << copy();
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (const diagnostics::Note& n : d->notes) {
        EXPECT_EQ(n.where.file, copy());
        ASSERT_GT(n.where.line, 0);
        ASSERT_LE(static_cast<std::size_t>(n.where.line), lines.size());
        // Lines in a note count from 1 and the vector from 0, hence the - 1; the two assertions
        // above keep the index in range. rfind with position 0 looks only at the start of the
        // line, so it tests for a prefix.
        EXPECT_EQ(lines[static_cast<std::size_t>(n.where.line - 1)].rfind("on ", 0), 0u) << n.message;
    }
    // Only one warning for them all, and the game's line silences it.
    int shadowed = 0;
    for (const diagnostics::Diagnostic& x : report.items()) shadowed += x.id == "shadowed-rule";
    EXPECT_EQ(shadowed, 1);
    EXPECT_EQ(find(checked(allowed(source, 8, "shadowed-rule")), "shadowed-rule"), nullptr);

    // Read back from JSON: the note is a related place with the copy's path.
    std::istringstream json(report.renderJson());
    // The JSON has one object on each line. Without this flag, output that lacked the warning
    // would pass the loop with nothing compared.
    bool seen = false;
    for (std::string line; std::getline(json, line);) {
        const nlohmann::json j = nlohmann::json::parse(line);
        // The id is under "name". A diagnostic without notes leaves "related" out altogether,
        // instead of giving an empty list.
        if (j["name"] != "shadowed-rule") {
            EXPECT_FALSE(j.contains("related")) << line;
            continue;
        }
        seen = true;
        EXPECT_EQ(j["line"], 8);
        ASSERT_TRUE(j["related"].is_array());
        EXPECT_EQ(j["related"].size(), d->notes.size());
        EXPECT_EQ(j["related"][0]["file"], copy());
        EXPECT_EQ(j["related"][0]["line"], d->notes[0].where.line);
        EXPECT_EQ(j["related"][0]["message"], d->notes[0].message);
    }
    EXPECT_TRUE(seen);
}

TEST_F(LibraryDiagnostics, ANeededPartLeftOutIsOneErrorAtTheUseLine) {
    const std::string source =
        "use standard without cant_go\nlocation hall \"in a hall.\"\n  north -> hall\n"
        "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n";
    diagnostics::Report report;
    // Compiled directly, as the mistake stops the compiler before there is a game to check. The
    // exit north is what brings in the library's part 'north', and that part needs the message
    // left out.
    EXPECT_FALSE(language::compile("game.gloam", source, report));
    ASSERT_EQ(report.items().size(), 1u) << report.render();
    const diagnostics::Diagnostic& d = report.items()[0];
    EXPECT_EQ(d.where.file, "game.gloam");
    EXPECT_EQ(d.where.line, 1);
    EXPECT_EQ(d.message,
              "part 'cant_go' cannot be left out alone: part 'north' uses its message 'cant_go'; declare it "
              "yourself, or leave out 'north' too");
    ASSERT_EQ(d.notes.size(), 1u);
    // The error is placed at the game's 'use' line, which the author can change; the library's
    // line that needs the message is only a note.
    EXPECT_EQ(d.notes[0].where.file, copy());
    EXPECT_EQ(d.notes[0].message, "part 'north' uses message 'cant_go' here");
}

TEST_F(LibraryDiagnostics, TheLibraryCommandPrintsTheSourceOrWritesItsCopy) {
    std::ostringstream out, err;
    EXPECT_EQ(gloam::libraryCommand({"--print"}, out, err), 0);
    EXPECT_EQ(out.str(), language::standardLibrary());
    std::ostringstream path;
    EXPECT_EQ(gloam::libraryCommand({"--path"}, path, err), 0);
    EXPECT_EQ(path.str(), copy() + "\n");
    std::ifstream in(copy());
    // The folder is new to this test, so the copy read here was written during it. It must equal
    // the library's source byte for byte, or the lines named in notes would not fit it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), language::standardLibrary());
    std::ostringstream none, why;
    // Neither option given is a mistake of usage: status 2, with the reason at the start of the
    // error stream.
    EXPECT_EQ(gloam::libraryCommand({}, none, why), 2);
    EXPECT_EQ(why.str().rfind("gloam library: give one of --print and --path\n", 0), 0u);
}

}  // namespace
