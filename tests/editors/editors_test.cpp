// The files around the programs agree with them: the editors' syntax files
// name exactly the compiler's keywords and the database's codes, the bash
// completion offers each command's real options and the right files, and the
// man pages are clean roff that says what the programs do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "harness_core.h"
#include "language/language.h"
#include "language/symbols.h"

namespace {

namespace fs = std::filesystem;

using Names = std::set<std::string>;

const fs::path source = SOURCE_DIR;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A word for the shell, in single quotes.
std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Ran {
    int status = -1;
    std::string output;  // standard output, and standard error after it when asked for
};

// Runs a bash script in the folder or in the one given.
Ran run(const harness::Folder& folder, const std::string& script, bool withErrors = false, fs::path in = {}) {
    const std::string wrapped = (withErrors ? "exec 2>&1\n" : "") + script + "\n";
    const harness::Ran ran =
        harness::run({.arguments = {"bash", "-c", wrapped}, .folder = in.empty() ? folder.path : in});
    return {ran.status, ran.out};
}

bool have(const std::string& tool) {
    const harness::Folder folder;
    return run(folder, "command -v " + tool).status == 0;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

Names lineSet(const std::string& text) {
    Names set;
    for (const std::string& line : lines(text)) {
        if (!line.empty()) set.insert(line);
    }
    return set;
}

// ---- The names a game source highlights -----------------------------------

struct Vocabulary {
    Names keywords, conditions, actions;
    Names all() const {
        Names everything = keywords;
        everything.insert(conditions.begin(), conditions.end());
        everything.insert(actions.begin(), actions.end());
        return everything;
    }
};

Vocabulary compilers() {
    Vocabulary v;
    for (std::string_view k : language::keywords()) v.keywords.insert(lower(std::string(k)));
    for (const database::CodeInfo& c : database::conditionCodes()) v.conditions.insert(lower(std::string(c.name)));
    for (const database::CodeInfo& c : database::actionCodes()) v.actions.insert(lower(std::string(c.name)));
    return v;
}

// The standard library's names by kind, as the compiler reads the library.
struct LibraryNames {
    Names words, messages, flags;
};

LibraryNames libraryNames() {
    LibraryNames names;
    for (const language::Symbol& s : language::librarySymbols().symbols) {
        if (!s.fromLibrary) continue;
        if (s.kind == language::SymbolKind::WORD || s.kind == language::SymbolKind::DIRECTION)
            names.words.insert(s.name);
        if (s.kind == language::SymbolKind::MESSAGE) names.messages.insert(s.name);
        if (s.kind == language::SymbolKind::FLAG) names.flags.insert(s.name);
    }
    return names;
}

// Checks a syntax file's library names: every word, message and flag the
// library declares is coloured, as a name of the library (of any of its
// kinds: 'help' is a word and a message) or as the keyword or code it also
// is; and each group holds the library's names of its kind only.
void expectLibraryNames(const std::string& file, const LibraryNames& highlighted) {
    const LibraryNames known = libraryNames();
    ASSERT_FALSE(known.words.empty() || known.messages.empty() || known.flags.empty());
    const Names language = compilers().all();
    Names coloured = highlighted.words;
    coloured.insert(highlighted.messages.begin(), highlighted.messages.end());
    coloured.insert(highlighted.flags.begin(), highlighted.flags.end());
    for (const Names* kind : {&known.words, &known.messages, &known.flags}) {
        for (const std::string& name : *kind) {
            EXPECT_TRUE(coloured.count(name) || language.count(lower(name)))
                << file << " does not colour '" << name << "'";
        }
    }
    const std::pair<const Names*, const Names*> groups[] = {{&highlighted.words, &known.words},
                                                            {&highlighted.messages, &known.messages},
                                                            {&highlighted.flags, &known.flags}};
    for (const auto& [in, of] : groups) {
        for (const std::string& name : *in) {
            EXPECT_TRUE(of->count(name)) << file << " colours '" << name << "', which the library does not declare so";
        }
    }
}

// Checks a syntax file's words, sorted into keywords, conditions and actions,
// against the compiler's: every name is there, in some group, and each
// group holds names of its own kind only.
void expectSameNames(const std::string& file, const Vocabulary& highlighted) {
    const Vocabulary known = compilers();
    const Names all = highlighted.all();
    for (const std::string& name : known.all()) {
        EXPECT_TRUE(all.count(name)) << file << " does not highlight '" << name << "'";
    }
    const std::pair<const Names*, const Names*> groups[] = {{&highlighted.keywords, &known.keywords},
                                                            {&highlighted.conditions, &known.conditions},
                                                            {&highlighted.actions, &known.actions}};
    for (const auto& [in, of] : groups) {
        for (const std::string& name : *in) {
            EXPECT_TRUE(of->count(name)) << file << " highlights '" << name << "' as "
                                         << (of == &known.keywords     ? "a keyword"
                                             : of == &known.conditions ? "a condition"
                                                                       : "an action")
                                         << ", which the compiler does not know as one";
        }
    }
}

TEST(Editors, VimSyntaxNamesExactlyTheCompilersWords) {
    const std::string text = harness::readWhole(source / "editors/vim/syntax/gloam.vim");
    ASSERT_FALSE(text.empty());
    const std::map<std::string, Names Vocabulary::*> groups = {
        {"gloamKeyword", &Vocabulary::keywords},
        {"gloamCondition", &Vocabulary::conditions},
        {"gloamAction", &Vocabulary::actions},
    };
    const std::map<std::string, Names LibraryNames::*> libraryGroups = {
        {"gloamLibraryWord", &LibraryNames::words},
        {"gloamLibraryMessage", &LibraryNames::messages},
        {"gloamLibraryFlag", &LibraryNames::flags},
    };
    Vocabulary highlighted;
    LibraryNames library;
    bool caseIgnored = false;
    for (const std::string& line : lines(text)) {
        std::istringstream words(line);
        std::string command, what, group;
        words >> command >> what;
        if (command != "syntax" && command != "syn") continue;
        if (what == "case") {
            std::string how;
            words >> how;
            caseIgnored = how == "ignore";
        }
        if (what != "keyword") continue;
        words >> group;
        if (const auto names = libraryGroups.find(group); names != libraryGroups.end()) {
            // Names are matched by case.
            EXPECT_FALSE(caseIgnored) << "names of " << group << " are matched in any case: " << line;
            for (std::string word; words >> word;) (library.*(names->second)).insert(word);
            continue;
        }
        const auto into = groups.find(group);
        if (into == groups.end()) continue;
        // The language reads these names in any case, and so must the file.
        EXPECT_TRUE(caseIgnored) << "keywords of " << group << " are matched by case: " << line;
        for (std::string word; words >> word;) (highlighted.*(into->second)).insert(lower(word));
    }
    expectSameNames("gloam.vim", highlighted);
    expectLibraryNames("gloam.vim", library);
    EXPECT_NE(harness::readWhole(source / "editors/vim/ftdetect/gloam.vim").find("*.gloam"), std::string::npos);
}

TEST(Editors, TextMateGrammarNamesExactlyTheCompilersWords) {
    if (!have("jq")) GTEST_SKIP() << "jq is not installed (scripts/install-deps installs it)";
    const harness::Folder folder;
    const std::string grammar = quoted((source / "editors/gloam.tmLanguage.json").string());
    const Ran header = run(folder, "jq -r '.scopeName, (.fileTypes | join(\",\"))' " + grammar);
    ASSERT_EQ(header.status, 0) << "not JSON";
    EXPECT_EQ(header.output, "source.gloam\ngloam\n");

    const Ran rules =
        run(folder, "jq -r '.. | objects | select(.match and .name) | \"\\(.name)\\t\\(.match)\"' " + grammar);
    ASSERT_EQ(rules.status, 0);
    const std::map<std::string, Names Vocabulary::*> scopes = {
        {"keyword.control.gloam", &Vocabulary::keywords},
        {"support.function.condition.gloam", &Vocabulary::conditions},
        {"support.function.action.gloam", &Vocabulary::actions},
    };
    // A list of names is "(?i)\b(?:one|two|...)\b": any case, whole words.
    const std::regex wordList(R"(\(\?i\)\\b\(\?:([a-z_|]+)\)\\b)");
    const std::map<std::string, Names LibraryNames::*> libraryScopes = {
        {"support.constant.word.gloam", &LibraryNames::words},
        {"support.constant.message.gloam", &LibraryNames::messages},
        {"support.variable.flag.gloam", &LibraryNames::flags},
    };
    // The library's names are matched by case: "\b(?:one|two|...)\b".
    const std::regex nameList(R"(\\b\(\?:([A-Za-z0-9_|]+)\)\\b)");
    Vocabulary highlighted;
    LibraryNames library;
    for (const std::string& line : lines(rules.output)) {
        const std::string scope = line.substr(0, line.find('\t'));
        const std::string match = line.substr(line.find('\t') + 1);
        if (const auto names = libraryScopes.find(scope); names != libraryScopes.end()) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(match, m, nameList)) << scope << ": " << match;
            std::istringstream listed(m[1].str());
            for (std::string name; std::getline(listed, name, '|');) (library.*(names->second)).insert(name);
            continue;
        }
        const auto into = scopes.find(scope);
        if (into == scopes.end()) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(match, m, wordList)) << scope << ": " << match;
        std::istringstream names(m[1].str());
        for (std::string name; std::getline(names, name, '|');) (highlighted.*(into->second)).insert(name);
    }
    expectSameNames("gloam.tmLanguage.json", highlighted);
    expectLibraryNames("gloam.tmLanguage.json", library);
}

// ---- Bash completion -------------------------------------------------------

// The candidates _gloam offers for a command line in the folder; the last
// word is the one being completed ("" after a blank).
Names completions(const fs::path& in, const std::vector<std::string>& words) {
    const harness::Folder folder;
    std::string array;
    for (const std::string& w : words) (array += ' ') += quoted(w);
    const Ran ran =
        run(folder,
            "source " + quoted((source / "completion/gloam.bash").string()) + "\nCOMP_WORDS=(" + array +
                ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n_gloam\nprintf '%s\\n' \"${COMPREPLY[@]}\"",
            false, in);
    EXPECT_EQ(ran.status, 0);
    return lineSet(ran.output);
}

// The options a command's --help lists, and --help, which every command takes.
Names helpOptions(const std::string& command) {
    const harness::Folder folder;
    const Ran help = run(folder, quoted(GLOAM_BINARY) + " " + command + " --help");
    EXPECT_EQ(help.status, 0);
    Names options = {"--help"};
    const std::regex option(R"(^ +(--?[a-z][-a-z]*)( .*)?$)");
    for (const std::string& line : lines(help.output)) {
        std::smatch m;
        if (std::regex_match(line, m, option)) options.insert(m[1]);
    }
    return options;
}

const std::vector<std::string> commands = {"build", "dump", "check",   "map",     "test", "record",
                                           "play",  "new",  "explore", "library", "lsp"};

TEST(Completion, BashOffersCommandsOptionsAndFiles) {
    const harness::Folder folder;
    folder.write("castle.gloam", "");
    folder.write("notes.txt", "");
    folder.write("run.transcript", "");
    fs::create_directory(folder.path / "games");
    const fs::path in = folder.path;

    const struct {
        std::vector<std::string> words;
        Names expected;
    } cases[] = {
        {{"gloam", "b"}, {"build"}},
        {{"gloam", "re"}, {"record"}},
        {{"gloam", ""},
         {"build", "dump", "check", "map", "test", "record", "play", "new", "explore", "library", "lsp", "--help"}},
        {{"gloam", "build", "--"}, {"--budget", "--map-out", "--werror", "--diagnostics-format", "--help"}},
        {{"gloam", "check", "--diagnostics-format", ""}, {"text", "json"}},
        {{"gloam", "play", "--re"}, {"--reflow", "--replay", "--resume"}},
        {{"gloam", "play", "--no"}, {"--no-reflow", "--no-status", "--no-wrap"}},
        // Sources for build, any file where a database may stand.
        {{"gloam", "build", ""}, {"castle.gloam", "games"}},
        {{"gloam", "build", "--werror", "c"}, {"castle.gloam"}},
        {{"gloam", "dump", ""}, {"castle.gloam", "notes.txt", "run.transcript", "games"}},
        {{"gloam", "check", "n"}, {"notes.txt"}},
        {{"gloam", "map", "castle.gloam", "-o", ""}, {"castle.gloam", "notes.txt", "run.transcript", "games"}},
        {{"gloam", "play", "c"}, {"castle.gloam"}},
        {{"gloam", "test", ""}, {"run.transcript", "games"}},
        // An option's value.
        {{"gloam", "build", "-o", "n"}, {"notes.txt"}},
        {{"gloam", "play", "--replay", "n"}, {"notes.txt"}},
        {{"gloam", "play", "--width", ""}, {}},
        {{"gloam", "test", "--clock", ""}, {}},
        {{"gloam", "nonsense", ""}, {}},
        // A new game's name is no file of the folder.
        {{"gloam", "new", ""}, {}},
        {{"gloam", "new", "c"}, {}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        EXPECT_EQ(completions(in, c.words), c.expected) << line;
    }
    // Every command's options are those its --help lists.
    for (const std::string& command : commands) {
        EXPECT_EQ(completions(in, {"gloam", command, "-"}), helpOptions(command)) << command;
    }
    EXPECT_EQ(
        run(folder, "source " + quoted((source / "completion/gloam.bash").string()) + "\ncomplete -p gloam").output,
        "complete -F _gloam gloam\n");
}

// ---- The man pages ---------------------------------------------------------

const std::string gloamPage = (source / "docs/man/gloam.1").string();
const std::string gloamdeepPage = (source / "docs/man/gloamdeep.6").string();

// A page as plain text, one blank between words.
std::string rendered(const std::string& page) {
    const harness::Folder folder;
    const Ran ran = run(folder, "groff -man -Tascii -P-cbou " + quoted(page) + " | tr -s ' \\n' '  '");
    EXPECT_EQ(ran.status, 0);
    return ran.output;
}

TEST(ManPages, AreCleanRoff) {
    if (!have("groff")) GTEST_SKIP() << "groff is not installed (scripts/install-deps installs groff-base)";
    for (const std::string& page : {gloamPage, gloamdeepPage}) {
        const harness::Folder folder;
        const Ran ran = run(folder, "groff -ww -z -man " + quoted(page), true);
        EXPECT_EQ(ran.status, 0) << page;
        EXPECT_EQ(ran.output, "") << page;
    }
}

TEST(ManPages, GloamDescribesEveryOptionOfEachCommandInItsSection) {
    if (!have("groff")) GTEST_SKIP() << "groff is not installed (scripts/install-deps installs groff-base)";
    const std::string page = rendered(gloamPage);
    // The section's heading, not the COMMANDS operand of the synopsis.
    const std::size_t commandsAt = page.find(" COMMANDS gloam build ");
    ASSERT_NE(commandsAt, std::string::npos);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::size_t start = page.find(" gloam " + commands[i] + " ", commandsAt);
        ASSERT_NE(start, std::string::npos) << "no section for " << commands[i];
        const std::size_t end =
            i + 1 < commands.size() ? page.find(" gloam " + commands[i + 1] + " ", start) : page.find(" ENVIRONMENT ");
        const std::string section = page.substr(start, end - start) + " ";
        for (const std::string& option : helpOptions(commands[i])) {
            if (option == "--help") continue;  // described once for every command
            EXPECT_NE(section.find(" " + option + " "), std::string::npos) << commands[i] << " " << option;
        }
    }
}

TEST(ManPages, GloamdeepShowsTheInterpretersOwnMessages) {
    if (!have("groff")) GTEST_SKIP() << "groff is not installed (scripts/install-deps installs groff-base)";
    const std::string page = rendered(gloamdeepPage);
    // No glo1, then one of the wrong size: what gloamdeep writes on standard
    // error is on the page, and the status is 0 as the page says.
    const harness::Folder folder;
    for (const std::string& setUp : {std::string(), std::string("printf short > glo1\n")}) {
        const Ran ran = run(folder, setUp + quoted(GLOAMDEEP_BINARY) + " 2>&1 >/dev/null </dev/null");
        EXPECT_EQ(ran.status, 0);
        const std::vector<std::string> said = lines(ran.output);
        ASSERT_EQ(said.size(), 1u) << ran.output;
        EXPECT_NE(page.find(" " + said[0] + " "), std::string::npos) << said[0];
    }
    for (const char* phrase :
         {" trace ", " glo1 ", " GSAVE ", "save to tape?", "restore from tape?", " EXIT STATUS ", " gloam(1) "}) {
        EXPECT_NE(page.find(phrase), std::string::npos) << phrase;
    }
}

}  // namespace
