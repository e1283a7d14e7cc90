// `gloam lsp` driven through pipes as an editor drives it: initialize, the
// demo and broken copies of it opened, diagnostics compared with gloam
// check's, then each request at a table of positions, and shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "client.h"
#include "gloam/version.h"
#include "harness_core.h"

namespace {

using lsp_test::Client;
using lsp_test::Json;

// The text most of the tests open, and the one their positions are looked up in, so an edit to the
// demo can move or remove what a table row names.
const std::string demo = harness::readWhole(SOURCE_DIR "/games/gloamdeep/gloamdeep.gloam");

Json utf8Offered() { return {{"capabilities", {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}}}; }

// The index of a line here is its line number in the protocol, which counts from 0. A final
// newline adds no empty line: "a\n\nb\n" gives three lines, the second of them empty.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The position of `word` on the first line that holds `context` (at its
// n-th place there, counting from 0), in bytes, which the demo's ASCII
// lines count alike in UTF-8 and UTF-16; `after` puts it just past the word.
Json at(const std::string& text, const std::string& context, const std::string& word, bool after = false) {
    const std::vector<std::string> lines = linesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t c = lines[i].find(context);
        if (c == std::string::npos) continue;
        // The search starts where the context starts, so an earlier use of the word on the line is
        // passed over, and the word may lie beyond the context, as `cleft` does for "object
        // lantern". The word has to be there. In "object lantern", `lantern` is at character 7, or
        // 14 with `after`.
        const std::size_t w = lines[i].find(word, c);
        return {{"line", i}, {"character", w + (after ? word.size() : 0)}};
    }
    // Marks the test as failed without leaving it, so a position still has to be returned.
    ADD_FAILURE() << "no line holds " << context;
    return {{"line", 0}, {"character", 0}};
}

// The text a range spans in a text.
std::string spanned(const std::string& text, const Json& range) {
    const std::vector<std::string> lines = linesOf(text);
    const std::size_t line = range["start"]["line"];
    // Checked before the line is indexed. The marker matches no name, so a range that is too long
    // shows up as a readable mismatch in the caller's comparison.
    if (line >= lines.size() || range["end"]["line"] != line) return "<several lines>";
    const std::size_t from = range["start"]["character"], to = range["end"]["character"];
    return lines[line].substr(from, to - from);
}

// A text with the edits of a workspace edit to one document applied, the
// last first so that the earlier ones' places stay.
std::string applied(std::string text, const Json& edits) {
    std::vector<Json> sorted(edits.begin(), edits.end());
    // Comparing line and character as a pair puts the furthest edit first. Of two edits at
    // characters 4 and 20 of a line, the one at 20 is made first, and a longer new name there does
    // not move character 4.
    std::sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
        return std::pair(a["range"]["start"]["line"].get<int>(), a["range"]["start"]["character"].get<int>()) >
               std::pair(b["range"]["start"]["line"].get<int>(), b["range"]["start"]["character"].get<int>());
    });
    for (const Json& e : sorted) {
        std::size_t offset = 0;
        for (int l = 0; l < e["range"]["start"]["line"].get<int>(); ++l) offset = text.find('\n', offset) + 1;
        const std::size_t from = offset + e["range"]["start"]["character"].get<std::size_t>();
        // The end is counted from the start line's offset too, so an edit has to lie within one
        // line. Characters are taken as bytes, which fits the UTF-8 positions agreed in SetUp.
        const std::size_t to = offset + e["range"]["end"]["character"].get<std::size_t>();
        text.replace(from, to - from, e["newText"].get<std::string>());
    }
    return text;
}

// Changes the first occurrence only. When there is none the test is marked as failed and the text
// comes back as it was, so the rest of the test still runs.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Gives each test a server of its own, already initialized with UTF-8 positions, and a cache
// inside the test's folder, so that no test sees the library copy another one's server wrote.
class Lsp : public ::testing::Test {
protected:
    void SetUp() override {
        client_ = std::make_unique<Client>((folder_.path / "cache").string());
        const Json init = client_->request("initialize", utf8Offered());
        // A fatal failure in SetUp makes GoogleTest skip the test body, which would otherwise
        // compare positions in the wrong unit.
        ASSERT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-8") << init;
        client_->notify("initialized", Json::object());
    }

    // Opens a text as a file of the test's folder; its URI.
    std::string open(const std::string& name, const std::string& text) {
        // The text goes both to disk and to the server: checked() later runs the command on the
        // file of this name, while the server gets the text in the message.
        const std::string path = folder_.write(name, text);
        const std::string uri = "file://" + path;
        client_->notify("textDocument/didOpen",
                        {{"textDocument", {{"uri", uri}, {"languageId", "gloam"}, {"version", 1}, {"text", text}}}});
        return uri;
    }

    // `more` carries what a method needs besides the document and the position, such as newName
    // for a rename. It is taken by value because the two common members are added to it.
    Json ask(const std::string& method, const std::string& uri, const Json& position, Json more = Json::object()) {
        more["textDocument"] = {{"uri", uri}};
        more["position"] = position;
        return client_->request(method, more);
    }

    // What gloam check says of a file, as the LSP would publish it.
    Json checked(const std::string& name) {
        const harness::Ran ran = harness::run(
            {.arguments = {GLOAM_BINARY, "check", (folder_.path / name).string(), "--diagnostics-format", "json"}});
        Json all = Json::array();
        // The command writes its findings to standard error, one JSON object to a line, so no
        // output there gives an empty array.
        for (const std::string& line : linesOf(ran.err)) {
            const Json d = Json::parse(line);
            Json out = {
                {"range",
                 {{"start", {{"line", d["line"].get<int>() - 1}, {"character", d["column"].get<int>() - 1}}},
                  {"end", {{"line", d["line"].get<int>() - 1}, {"character", d["end_column"].get<int>() - 1}}}}},
                {"severity", d["severity"] == "error" ? 1 : 2},
                {"source", "gloam"},
                {"message", d["message"]}};
            // The tests compare whole JSON objects, and a member that is null differs from one
            // that is absent, so these two are added only when there is something to put in them.
            if (!d["name"].is_null()) out["code"] = d["name"];
            if (!d["suggestion"].is_null()) out["data"] = {{"suggestion", d["suggestion"]}};
            all.push_back(out);
        }
        return all;
    }

    // Declared before client_ and so destroyed after it: the server is killed and reaped before
    // the folder object goes.
    harness::Folder folder_;
    std::unique_ptr<Client> client_;
};

// Takes one document through its whole life: opened without findings, changed to a broken text,
// mended by the quick fix and closed, with the command's own findings as the measure in between.
TEST_F(Lsp, DiagnosticsAreGloamChecksOnOpenAndOnEveryChange) {
    const std::string uri = open("gloamdeep.gloam", demo);
    EXPECT_EQ(client_->diagnosticsFor(uri)["diagnostics"], Json::array());

    // Leaves the last letter off one name in a rule, which gives an unknown object that is close
    // enough to a real one for a suggestion.
    const std::string misspelt = replaced(demo, "on take lantern\n  get lantern", "on take lantern\n  get lanter");
    const std::string unreachable =
        replaced(demo, "on take lantern\n  get lantern\n", "on take lantern\n  stop\n  get lantern\n");
    const struct {
        const char* name;
        std::string text;
        // The expected count keeps the comparison with checked() from passing merely because both
        // sides found nothing.
        std::size_t found;
    } cases[] = {{"misspelt.gloam", misspelt, 1}, {"unreachable.gloam", unreachable, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string broken = open(c.name, c.text);
        const Json published = client_->diagnosticsFor(broken);
        EXPECT_EQ(published["diagnostics"], checked(c.name));
        EXPECT_EQ(published["diagnostics"].size(), c.found) << published;
    }
    // A change to the demo is checked as it stands then.
    folder_.write("gloamdeep.gloam", misspelt);
    // A content change without a range replaces the whole document. The file on disk was rewritten
    // first, so that checked() reads the same text the server is sent.
    client_->notify("textDocument/didChange",
                    {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", misspelt}}}}});
    const Json changed = client_->diagnosticsFor(uri);
    // The version ties the findings to this change rather than to the text that was opened.
    EXPECT_EQ(changed["version"], 2);
    EXPECT_EQ(changed["diagnostics"], checked("gloamdeep.gloam"));
    const Json& d = changed["diagnostics"][0];
    EXPECT_EQ(d["message"], "unknown object 'lanter' (did you mean 'lantern'?)");

    // Its quick fix gives the demo back.
    const Json actions = client_->request(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}}, {"range", d["range"]}, {"context", {{"diagnostics", {d}}}}});
    ASSERT_EQ(actions["result"].size(), 1u) << actions;
    const Json& fix = actions["result"][0];
    EXPECT_EQ(fix["title"], "Change to 'lantern'");
    EXPECT_EQ(fix["kind"], "quickfix");
    EXPECT_EQ(fix["diagnostics"][0], d);
    // The edit has to turn `lanter` back into `lantern` and touch nothing else, as the result is
    // compared with the demo byte for byte.
    EXPECT_EQ(applied(misspelt, fix["edit"]["changes"][uri]), demo);

    client_->notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    // Closing publishes an empty list, without which an editor would go on showing the last
    // findings of a closed file.
    EXPECT_EQ(client_->diagnosticsFor(uri)["diagnostics"], Json::array());
    EXPECT_EQ(client_->request("shutdown", nullptr)["result"], nullptr);
    client_->notify("exit", nullptr);
    // The protocol asks for exit code 0 only when shutdown came before exit, so the order of the
    // two messages above matters.
    EXPECT_EQ(client_->finish(), 0);
}

// Each row hovers over one word and names fragments the answer must hold. A fragment that ends in
// "number " or "code " leaves the value open, so renumbering does not break the row; those with a
// number pin it.
TEST_F(Lsp, HoverSaysWhatANameIs) {
    const std::string uri = open("gloamdeep.gloam", demo);
    const struct {
        const char* context;
        const char* word;
        std::vector<std::string> says;
    } cases[] = {
        {"object lantern",
         "lantern",
         {"**object** `lantern`, number ", "Text: \"a brass lantern\"", "Starts: at cleft",
          "Nouns: \"lantern\", \"lamp\""}},
        {"object lantern", "cleft", {"**location** `cleft`, number 1", "Text: \"in a narrow cleft", "Exits: "}},
        {"flag capacity",
         "capacity",
         {"**flag** `capacity`, number 20", "Starts at: 5",
          "To the interpreter: how many objects the player can carry"}},
        {"flag wind", "wind", {"**flag** `wind`, number ", "Starts at: 40"}},
        {"attribute wearable", "wearable", {"**attribute** `wearable`, bit "}},
        {"on take lantern", "take", {"**word** `take`, number ", "from the standard library", "\"take\", \"get\""}},
        {"on take lantern", "on", {"**rule** `on take lantern`, response entry "}},
        {"if held lantern",
         "held",
         {"**condition** `held`, code ", "| Condition | Operands | Passes when |",
          "| `held` | object | it is carried or worn |"}},
        {"attr_and lantern",
         "attr_and",
         {"**action** `attr_and`, code ", "| `attr_or`, `attr_and` | object, mask | changes the attribute byte |"}},
        {"message opening",
         "opening",
         {"**message** `opening`, number 14", "Printed by the interpreter: at the start of every game"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " / " + c.word);
        const Json hover = ask("textDocument/hover", uri, at(demo, c.context, c.word));
        const std::string text = hover["result"]["contents"]["value"].get<std::string>();
        for (const std::string& s : c.says) EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
        // The range must cover exactly the word under the cursor, since an editor highlights it.
        EXPECT_EQ(spanned(demo, hover["result"]["range"]), c.word);
    }
    // Between names there is nothing to say.
    EXPECT_EQ(ask("textDocument/hover", uri, at(demo, "object lantern \"a", "a brass"))["result"], nullptr);
}

TEST_F(Lsp, DefinitionsAndReferencesReachIntoTheLibrarysCopy) {
    const std::string uri = open("gloamdeep.gloam", demo);
    // The client started the server with XDG_CACHE_HOME set to this cache folder. The version in
    // the name has to match the one the tests are built with.
    const std::string copy = (folder_.path / "cache/gloam/standard-").string() + gloam::version + ".gloam";
    const std::string library = harness::readWhole(copy);
    // Fatal, because the definitions and references below are compared with this text.
    ASSERT_FALSE(library.empty()) << copy;
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    // 0222 holds the write bits of owner, group and others, and none of them may be set.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "the copy is read-only";

    const struct {
        const char* context;
        const char* word;
        bool inLibrary;
        const char* declaredOn;  // what the line of the declaration starts with
    } cases[] = {
        {"object lantern", "cleft", false, "location cleft "},
        {"on take lantern", "lantern", false, "object lantern "},
        {"if flag_set drained", "drained", false, "flag drained "},
        {"on take lantern", "take", true, "word take "},
        {"attr_and lantern 0xFE", "lantern", false, "object lantern "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " / " + c.word);
        const Json found = ask("textDocument/definition", uri, at(demo, c.context, c.word))["result"];
        // A name from the library leads to the file in the cache and a name of the game's own
        // stays in the open document.
        EXPECT_EQ(found["uri"], c.inLibrary ? "file://" + copy : uri);
        const std::string& text = c.inLibrary ? library : demo;
        EXPECT_EQ(spanned(text, found["range"]), c.word);
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the declaration. Together with the spanned text it shows that the range is the name
        // where it is declared, not where it is used.
        EXPECT_EQ(linesOf(text)[found["range"]["start"]["line"]].rfind(c.declaredOn, 0), 0u);
    }
    // Conditions belong to the language and are declared in no file, so there is no place to go
    // to.
    EXPECT_EQ(ask("textDocument/definition", uri, at(demo, "if held lantern", "held"))["result"], nullptr);

    // Every reference spells the name; the declaration comes only when asked for.
    for (const bool declaration : {false, true}) {
        const Json refs = ask("textDocument/references", uri, at(demo, "on take lantern", "lantern"),
                              {{"context", {{"includeDeclaration", declaration}}}})["result"];
        std::size_t declared = 0;
        for (const Json& r : refs) {
            EXPECT_EQ(r["uri"], uri);
            EXPECT_EQ(spanned(demo, r["range"]), "lantern");
            // Adds 1 for a reference on the line that declares the object. The sum must be 1 when
            // the declaration was asked for and 0 when it was not.
            declared += linesOf(demo)[r["range"]["start"]["line"]].rfind("object lantern", 0) == 0;
        }
        // Guards against a short or empty list, for which the checks in the loop would prove
        // little.
        EXPECT_GT(refs.size(), 5u);
        EXPECT_EQ(declared, declaration ? 1u : 0u);
    }
    // A library word is used in the game and in the library alike.
    const Json take = ask("textDocument/references", uri, at(demo, "on take lantern", "take"),
                          {{"context", {{"includeDeclaration", true}}}})["result"];
    bool inGame = false, inLibrary = false;
    for (const Json& r : take) {
        // Picks both the flag to set and the text the range is measured in, as a range means
        // nothing against the other file.
        const bool library = r["uri"] == "file://" + copy;
        (library ? inLibrary : inGame) = true;
        EXPECT_EQ(spanned(library ? harness::readWhole(copy) : demo, r["range"]), "take");
    }
    EXPECT_TRUE(inGame && inLibrary) << take;

    // The copy, opened, is the library: nothing to check, its names its own.
    const std::string copyUri = "file://" + copy;
    // Sent by hand because open() would write a new file into the test's folder, and the document
    // has to have the cached copy's own URI.
    client_->notify("textDocument/didOpen",
                    {{"textDocument", {{"uri", copyUri}, {"languageId", "gloam"}, {"version", 1}, {"text", library}}}});
    EXPECT_EQ(client_->diagnosticsFor(copyUri)["diagnostics"], Json::array());
    const Json word = ask("textDocument/hover", copyUri, at(library, "word take ", "take"));
    EXPECT_NE(word["result"]["contents"]["value"].get<std::string>().find("**word** `take`"), std::string::npos)
        << word;
    // Asked from a use inside the library, the answer must stay in the copy and land on the line
    // that declares the word.
    const Json back = ask("textDocument/definition", copyUri, at(library, "on take", "take"))["result"];
    EXPECT_EQ(back["uri"], copyUri);
    EXPECT_EQ(linesOf(library)[back["range"]["start"]["line"]].rfind("word take ", 0), 0u);
}

// Each row puts the cursor where an operand begins and lists labels that must and must not be
// offered. The lists are samples, so further labels do not fail the test.
TEST_F(Lsp, CompletionOffersWhatThePositionTakes) {
    const std::string uri = open("gloamdeep.gloam", demo);
    const struct {
        const char* context;
        const char* word;  // the completion is asked just past it
        std::vector<std::string> offered, notOffered;
    } cases[] = {
        {"  if held lantern", "if ", {"present", "held", "flag_set"}, {"get", "lantern", "location"}},
        {"  if held lantern", "held ", {"lantern", "tinderbox"}, {"hall", "drained", "present"}},
        {"  if flag_set drained", "flag_set ", {"drained", "capacity", "wind"}, {"lantern"}},
        {"  set_flag drained", "set_flag ", {"drained"}, {"hall"}},
        {"  attr_and lantern", "lantern ", {"lit", "wearable", "fixed"}, {"lantern"}},
        {"on take lantern", "on ", {"take", "lantern", "north", "*"}, {"hall", "drained", "cloak_x"}},
        {"object lantern", "at ", {"cleft", "hall", "mere"}, {"lantern"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.context) + " / " + c.word);
        // The words end in a space, so the cursor lands where the next word starts: for "  if held
        // lantern" and "if " that is 2 + 3 = character 5, just before `held`.
        const Json items = ask("textDocument/completion", uri, at(demo, c.context, c.word, true))["result"]["items"];
        // A set, since neither the order of the items nor a repeated label matters here.
        std::set<std::string> labels;
        for (const Json& i : items) labels.insert(i["label"]);
        for (const std::string& o : c.offered) EXPECT_TRUE(labels.count(o)) << o;
        for (const std::string& o : c.notOffered) EXPECT_FALSE(labels.count(o)) << o;
    }
    // At the start of a line of a rule: keywords, `if` and actions; of a
    // location's body: keywords and words, not actions.
    const auto startOf = [&](const std::string& context) {
        // Only the line is wanted, so the context serves as the word too, and the character is
        // then set to 0, ahead of any indentation.
        Json p = at(demo, context, context);
        p["character"] = 0;
        const Json items = ask("textDocument/completion", uri, p)["result"]["items"];
        std::set<std::string> labels;
        for (const Json& i : items) labels.insert(i["label"]);
        return labels;
    };
    const std::set<std::string> inRule = startOf("  get lantern");
    for (const char* o : {"location", "on", "if", "get", "message", "stop"}) EXPECT_TRUE(inRule.count(o)) << o;
    // The line of a declaration lies outside every rule, so declaring keywords are offered there
    // but the action `get` is not.
    const std::set<std::string> outside = startOf("flag wind");
    EXPECT_TRUE(outside.count("object"));
    EXPECT_FALSE(outside.count("get"));
    // Inside a text or a comment, nothing.
    EXPECT_TRUE(
        ask("textDocument/completion", uri, at(demo, "object lantern \"a b", "a b", true))["result"]["items"].empty());
}

TEST_F(Lsp, TheOutlineHoldsTheGamesOwnNames) {
    const std::string uri = open("gloamdeep.gloam", demo);
    // Sent directly rather than through ask(), as this request is about a whole document and has
    // no position.
    const Json symbols = client_->request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    std::map<std::string, int> kinds;
    for (const Json& s : symbols) {
        kinds[s["name"]] = s["kind"];
        // The name's range lies inside the declaration's.
        EXPECT_LE(s["range"]["start"]["line"], s["selectionRange"]["start"]["line"]);
        EXPECT_GE(s["range"]["end"]["line"], s["selectionRange"]["end"]["line"]);
    }
    // The numbers are the protocol's SymbolKind values, which choose the icon an editor shows: 19
    // is an object and 13 a variable, which is how a flag appears.
    const std::pair<const char*, int> expected[] = {{"hillside", 2}, {"lantern", 19}, {"drained", 13},
                                                    {"wearable", 7}, {"opening", 15}, {"on take lantern", 24}};
    // Looking up a missing name in the map gives 0, which is no symbol kind, so a name left out of
    // the outline fails here as well.
    for (const auto& [name, kind] : expected) EXPECT_EQ(kinds[name], kind) << name;
    EXPECT_FALSE(kinds.count("take")) << "the library's names are not the game's outline";
}

// Applies the edits to the text and judges the result, by what is left of the old name, by the new
// name in a declaration and a use, and by running the check on the renamed game.
TEST_F(Lsp, RenameChangesEveryUseAndRefusesTheLibrarysNames) {
    const std::string uri = open("gloamdeep.gloam", demo);
    const Json edit = ask("textDocument/rename", uri, at(demo, "flag drained", "drained"), {{"newName", "emptied"}});
    const Json& edits = edit["result"]["changes"][uri];
    const std::string renamed = applied(demo, edits);
    // Both searches must stop at the same place: the first "drained " left in the text has to be
    // the one in "drained channel". A use missed further up would be found sooner by the left side
    // and make the two differ.
    EXPECT_EQ(renamed.find("drained "), renamed.find("drained channel")) << "only comments keep the old word";
    EXPECT_NE(renamed.find("flag emptied"), std::string::npos);
    EXPECT_NE(renamed.find("if flag_set emptied"), std::string::npos);
    // Shows that the edits replace the bare name and take no neighbouring space or keyword with
    // it.
    for (const Json& e : edits) EXPECT_EQ(spanned(demo, e["range"]), "drained");
    // The renamed game still checks clean.
    folder_.write("renamed.gloam", renamed);
    EXPECT_EQ(checked("renamed.gloam"), Json::array());

    const struct {
        const char* context;
        const char* word;
        const char* newName;
        // Only part of the message, which is searched for this text, so the server may say more
        // around it.
        const char* refusal;
    } refused[] = {
        {"on take lantern", "take", "grab", "'take' is declared by the standard library, whose copy is read-only"},
        {"message opening", "opening", "start", "the interpreter knows message 'opening' by its number"},
        {"flag capacity", "capacity", "room", "the interpreter knows flag 'capacity' by its number"},
        {"flag drained", "drained", "9lives", "'9lives' is not a name"},
        {"flag drained", "drained", "wind", "there is already a flag 'wind'"},
        {"if held lantern", "held", "grasped", "conditions and actions are the language's own names"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.refusal);
        const Json reply = ask("textDocument/rename", uri, at(demo, r.context, r.word), {{"newName", r.newName}});
        // The protocol's RequestFailed: the request is well formed but cannot be carried out,
        // unlike the invalid parameters of -32602.
        EXPECT_EQ(reply["error"]["code"], -32803);
        EXPECT_NE(reply["error"]["message"].get<std::string>().find(r.refusal), std::string::npos) << reply;
    }
    // An editor asks this before it lets the user type a new name. The placeholder is the text to
    // start from, and a name that cannot be renamed is refused at this point already.
    const Json prepared = ask("textDocument/prepareRename", uri, at(demo, "if flag_set drained", "drained"));
    EXPECT_EQ(prepared["result"]["placeholder"], "drained");
    EXPECT_EQ(ask("textDocument/prepareRename", uri, at(demo, "on take lantern", "take"))["error"]["code"], -32803);
}

// Positions count UTF-8 bytes when the client offers them, else UTF-16
// units: "é" is 2 bytes and 1 unit, the moth (U+1F98B) 4 bytes and 2 units.
TEST(LspEncoding, PositionsInTheNegotiatedEncoding) {
    // The two characters outside ASCII stand before `hal`, an undeclared place, so the position of
    // its diagnostic depends on the unit in which they are counted.
    const std::string game = "object lamp \"\xC3\xA9\xF0\x9F\xA6\x8B\" at hal\n";
    // The encoding is settled once, in initialize, so each round needs a server of its own.
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf-8" : "utf-16");
        const harness::Folder folder;
        Client client((folder.path / "cache").string());
        // Without an offer from the client the protocol's default, UTF-16, applies.
        const Json init = client.request("initialize", utf8 ? utf8Offered() : Json{{"capabilities", Json::object()}});
        EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], utf8 ? "utf-8" : "utf-16");
        client.notify("initialized", Json::object());
        const std::string uri = "file://" + folder.write("g.gloam", game);
        client.notify("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "gloam"}, {"version", 1}, {"text", game}}}});
        const Json diagnostics = client.diagnosticsFor(uri)["diagnostics"];
        // The 13 characters up to and including the opening quote count alike. Then UTF-8 has 2 +
        // 4 bytes and UTF-16 1 + 2 units, and the closing quote and " at " add 5: 13 + 6 + 5 = 24
        // and 13 + 3 + 5 = 21.
        const int start = utf8 ? 24 : 21;
        bool found = false;
        for (const Json& d : diagnostics) {
            // Other findings about this small game are passed over; `found` makes sure that the
            // one about `hal` was among them.
            if (d["message"].get<std::string>().find("'hal'") == std::string::npos) continue;
            found = true;
            EXPECT_EQ(d["range"]["start"], (Json{{"line", 0}, {"character", start}}));
            EXPECT_EQ(d["range"]["end"], (Json{{"line", 0}, {"character", start + 3}}));
        }
        EXPECT_TRUE(found) << diagnostics;
        // Character 8 is inside `lamp`, which starts at 7. It comes before the characters that
        // count differently, so the same position serves both rounds.
        const Json hover = client.request(
            "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 8}}}});
        EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find("Text: \"\xC3\xA9\xF0\x9F\xA6\x8B\""),
                  std::string::npos);
    }
}

// Whatever the client sends, the server answers what has an id and goes on.
TEST_F(Lsp, MalformedMessagesGetErrorsAndTheServerGoesOn) {
    const std::string uri = open("g.gloam", "location hall \"in a hall._\"\n");
    // Waits for the findings on the good document, which the hovers below depend on.
    client_->diagnosticsFor(uri);
    // Client::send() takes parsed JSON and so cannot carry a body such as "{not json"; these
    // bodies are framed as plain text.
    const auto framed = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const struct {
        std::string bytes;
        // The codes are those of JSON-RPC: -32700 for a body that does not parse, -32600 for one
        // that is no request, -32601 for an unknown method and -32602 for bad parameters. A
        // notification has no id and gets no reply even when its parameters are wrong.
        int code;  // of the error reply; 0 for none
    } cases[] = {
        {framed("{not json"), -32700},
        {framed("[1,2]"), -32600},
        {framed(R"({"jsonrpc":"2.0","id":"bad","method":"no/such"})"), -32601},
        {framed(
             R"({"jsonrpc":"2.0","id":"bad","method":"textDocument/hover","params":{"textDocument":{"uri":"file:///x"},"position":{"line":0,"character":0}}})"),
         -32602},
        {framed(R"({"jsonrpc":"2.0","id":"bad","method":"textDocument/hover","params":{"textDocument":{"uri":")" + uri +
                R"("},"position":{"line":-1}}})"),
         -32602},
        {framed(R"({"jsonrpc":"2.0","id":"bad","method":"textDocument/hover","params":[]})"), -32602},
        {framed(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{}}})"), 0},
        {"Content-Type: text/plain\r\n\r\n", 0},
        {"Content-Length: many\r\n\r\n", 0},
        {"Content-Length: 3\r\n\r\n\xff\xfe\x01", -32700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        client_->sendRaw(c.bytes);
        // Character 10 is inside `hall`, which starts at 9. The bad requests use the string "bad"
        // as their id, so their replies cannot be taken for this one, whose id is a number.
        const Json alive = ask("textDocument/hover", uri, {{"line", 0}, {"character", 10}});
        // Fatal, since a server that has lost its place in the input would make each later case
        // wait for the full time limit.
        ASSERT_TRUE(alive.contains("result") && alive["result"].is_object()) << alive;
        EXPECT_NE(alive["result"]["contents"]["value"].get<std::string>().find("`hall`"), std::string::npos) << alive;
        bool replied = false;
        for (const Json& m : client_->other) {
            if (m.contains("error")) {
                replied = true;
                EXPECT_EQ(m["error"]["code"], c.code) << m;
            }
        }
        EXPECT_EQ(replied, c.code != 0);
        // Emptied so that the next case sees only the errors it caused itself.
        client_->other.clear();
    }
    // Any text as a document: every byte JSON can carry.
    std::string bytes;
    // 37 is odd, so its multiples run through all 128 values before they repeat: 0, 37, 74, 111,
    // 20 and so on, control characters included, 16 times over in 2048 bytes. The mask keeps each
    // byte below 0x80, and so valid UTF-8, which Json::dump() insists on.
    for (int i = 0; i < 0x800; ++i) bytes += static_cast<char>((i * 37) & 0x7F);
    const std::string odd = open("odd.gloam", bytes + "\xE2\x80\xA8\xEF\xBF\xBD");
    EXPECT_TRUE(client_->diagnosticsFor(odd)["diagnostics"].is_array());
    // What is found at this position does not matter, only that the request is answered without an
    // error.
    for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/definition"}) {
        EXPECT_FALSE(ask(method, odd, {{"line", 3}, {"character", 5}}).contains("error")) << method;
    }
}

// A burst of changes is checked once, at its last text; requests before
// initialize are refused.
TEST(LspOrder, StaleChecksAreDroppedAndInitializeComesFirst) {
    const harness::Folder folder;
    Client client((folder.path / "cache").string());
    // The protocol's code for a server that is not initialized. The refusal must not end the
    // server, as the same client goes on to initialize it.
    EXPECT_EQ(client.request("textDocument/hover", Json::object())["error"]["code"], -32002);
    client.request("initialize", utf8Offered());
    client.notify("initialized", Json::object());
    const std::string uri = "file://" + folder.write("g.gloam", "");
    // The open and its five changes are gathered into one string and sent by a single call. Sent
    // one by one, they would give the server time to finish a check in between.
    std::string burst;
    const auto message = [](const Json& m) {
        const std::string body = m.dump();
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    burst += message(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params", {{"textDocument", {{"uri", uri}, {"languageId", "gloam"}, {"version", 1}, {"text", "x"}}}}}});
    // Each version has a text of its own; the last, version 6, declares `l6`.
    for (int v = 2; v <= 6; ++v) {
        burst += message({{"jsonrpc", "2.0"},
                          {"method", "textDocument/didChange"},
                          {"params",
                           {{"textDocument", {{"uri", uri}, {"version", v}}},
                            {"contentChanges", {{{"text", "location l" + std::to_string(v) + " \"x\"\n"}}}}}}});
    }
    client.sendRaw(burst);
    const Json published = client.diagnosticsFor(uri);
    // diagnosticsFor() returns the first findings published for the URI, so a check of any earlier
    // version that got through would show its lower number here.
    EXPECT_EQ(published["version"], 6);
    // Waiting for this reply also collects in `other` whatever the server sent before it, so a
    // second publication by then is caught by the loop that follows.
    client.request("shutdown", nullptr);
    for (const Json& m : client.other) EXPECT_NE(m.value("method", ""), "textDocument/publishDiagnostics") << m;
    client.notify("exit", nullptr);
    EXPECT_EQ(client.finish(), 0);
}

}  // namespace
