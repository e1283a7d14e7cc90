// `--diagnostics-format json` of build and check, read back as JSON, and the
// summary under --werror.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "gloam/commands.h"
#include "harness_core.h"

namespace {

// The lines as JSON, each read back by nlohmann (which takes only strict JSON:
// no raw control byte in a string, no escape JSON lacks, valid UTF-8);
// compared as ordered objects, so the order of the keys counts too.
using Object = nlohmann::ordered_json;
Object text(std::string s) { return s; }
Object number(long n) { return n; }
const Object null = nullptr;

std::vector<Object> objects(const std::string& lines) {
    std::vector<Object> out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        Object o = Object::parse(line, nullptr, false);
        EXPECT_TRUE(o.is_object()) << "not a JSON object: " << line;
        if (o.is_object()) out.push_back(std::move(o));
    }
    return out;
}

// A small game with an error or a warning wherever a snippet asks.
const std::string messages =
    "message in_the_dark \"dark\"\nmessage dark_1 \"d1\"\nmessage dark_2 \"d2\"\nmessage dark_3 \"d3\"\n"
    "message opening \"hello\"\nmessage unknown_1 \"what?\"\nmessage unknown_2 \"eh?\"\n";

class DiagnosticsFormat : public ::testing::Test {
protected:
    int check(const gloam::Args& args) {
        out_.str("");
        err_.str("");
        return gloam::checkCommand(args, out_, err_);
    }
    int build(const gloam::Args& args) {
        out_.str("");
        err_.str("");
        return gloam::buildCommand(args, out_, err_);
    }
    harness::Folder folder_;
    std::ostringstream out_, err_;
};

TEST_F(DiagnosticsFormat, EachDiagnosticIsOneObjectOfItsOwnLine) {
    // The name of the file holds a byte that begins no character, and a control.
    const std::string path = folder_.write("odd\xff\x01.gloam",
                                           "location hall \"in a hall._\"\n"
                                           "object spade \"a spade\" at hall\n"
                                           "word take \"take\"\n"
                                           "on take\n"
                                           "  if present spdae\n"
                                           "message m \"a\\qb\"\n" +
                                               messages);
    EXPECT_EQ(check({path, "--diagnostics-format", "json"}), 1);
    EXPECT_NE(err_.str().find("odd\\\\xff\\u0001.gloam"), std::string::npos) << err_.str();
    const std::string escaped = path.substr(0, path.find('\xff')) + "\\xff\x01.gloam";  // as read back
    const std::vector<Object> found = objects(err_.str());
    ASSERT_EQ(found.size(), 2u) << err_.str();
    EXPECT_EQ(found[0], (Object{{"file", text(escaped)},
                                {"line", number(5)},
                                {"column", number(14)},
                                {"end_column", number(19)},
                                {"address", null},
                                {"severity", text("error")},
                                {"name", null},
                                {"message", text("unknown object 'spdae' (did you mean 'spade'?)")},
                                {"suggestion", text("spade")}}));
    EXPECT_EQ(found[1].at("line"), number(6));
    EXPECT_EQ(found[1].at("column"), number(13));
    EXPECT_EQ(found[1].at("end_column"), number(15));
    EXPECT_EQ(found[1].at("message"), text("unknown escape in a text (use \\\", \\\\ or \\xHH)"));
    EXPECT_EQ(found[1].at("suggestion"), null);
    // Nothing but the objects: no summary line.
    EXPECT_EQ(err_.str().find(": 2 errors"), std::string::npos);

    EXPECT_EQ(build({path, "-o", folder_.path / "glo1", "--diagnostics-format", "json"}), 1);
    EXPECT_EQ(objects(err_.str()), found);
}

TEST_F(DiagnosticsFormat, WarningsKeepTheirNamesAndBecomeErrorsUnderWerror) {
    const std::string path = folder_.write("game.gloam",
                                           "location hall \"in a hall._\"\n"
                                           "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n"
                                           "word take \"take\"\n"
                                           "flag late @30\n"
                                           "on take lamp\n  get lamp\n  stop\n"
                                           "on *\n  message \"No.\"\n  stop\n"
                                           "every turn\n  if flag_set late\n  end_turn\n"
                                           "every turn\n  end_turn\n" +
                                               messages);
    const std::string database = (folder_.path / "glo1").string();
    EXPECT_EQ(build({path, "-o", database, "--diagnostics-format", "json"}), 0);
    std::vector<Object> found = objects(err_.str());
    ASSERT_EQ(found.size(), 1u) << err_.str();
    EXPECT_EQ(found[0].at("severity"), text("warning"));
    EXPECT_EQ(found[0].at("name"), text("flag-not-saved"));
    EXPECT_EQ(found[0].at("line"), number(5));

    EXPECT_EQ(build({path, "-o", database, "--werror", "--diagnostics-format", "json"}), 1);
    found = objects(err_.str());
    ASSERT_EQ(found.size(), 1u) << err_.str();
    EXPECT_EQ(found[0].at("severity"), text("error"));
    EXPECT_EQ(found[0].at("name"), text("flag-not-saved"));

    // A database's places are addresses, without lines.
    EXPECT_EQ(build({path, "-o", database}), 0);
    EXPECT_EQ(check({database, "--diagnostics-format", "json"}), 0);
    for (const Object& o : objects(err_.str())) {
        EXPECT_EQ(o.at("line"), null);
        EXPECT_EQ(o.at("column"), null);
    }
    // A fault of its bytes: the object table's pointer, now outside the image.
    std::string bytes = harness::readWhole(database);
    bytes[0] = bytes[1] = '\0';
    folder_.write("glo1", bytes);
    EXPECT_EQ(check({database, "--diagnostics-format", "json"}), 1);
    found = objects(err_.str());
    ASSERT_FALSE(found.empty()) << err_.str();
    EXPECT_EQ(found[0].at("severity"), text("error"));
    EXPECT_EQ(found[0].at("line"), null);
    ASSERT_TRUE(found[0].at("address").is_string());
    EXPECT_EQ(found[0].at("address").get<std::string>().rfind("0x", 0), 0u) << found[0].at("address");
}

// The summary counts what it showed: a warning shown as an error is counted
// as one. A build says nothing when there is nothing to say.
TEST_F(DiagnosticsFormat, TheSummaryCountsWarningsAsErrorsUnderWerror) {
    const std::string path = folder_.write("game.gloam",
                                           "location hall \"in a hall._\"\n"
                                           "object lamp \"a lamp\" at hall\n  noun \"lamp\"\n"
                                           "word take \"take\"\n"
                                           "flag late @30\n"
                                           "on take lamp\n  get lamp\n  stop\n  say_ok\n"
                                           "on *\n  message \"No.\"\n  stop\n"
                                           "every turn\n  if flag_set late\n  end_turn\n"
                                           "every turn\n  end_turn\n" +
                                               messages);
    const std::string database = (folder_.path / "glo1").string();
    const auto lastLine = [this] {
        std::string all = err_.str();
        all.pop_back();
        return all.substr(all.rfind('\n') + 1);
    };
    EXPECT_EQ(build({path, "-o", database}), 0);
    EXPECT_EQ(lastLine(), path + ": 0 errors, 2 warnings");
    EXPECT_EQ(build({path, "-o", database, "--werror"}), 1);
    EXPECT_EQ(lastLine(), path + ": 2 errors (all of them warnings, counted as errors by --werror), 0 warnings");
    EXPECT_NE(err_.str().find(":5:6: error: flag 'late' is number 30"), std::string::npos) << err_.str();
    // The checker adds that the flag is never set and that nothing can be carried.
    EXPECT_EQ(check({path}), 0);
    EXPECT_EQ(lastLine(), path + ": 0 errors, 4 warnings");
    EXPECT_EQ(check({path, "--werror"}), 1);
    EXPECT_EQ(lastLine(), path + ": 4 errors (all of them warnings, counted as errors by --werror), 0 warnings");

    // An error of its own beside them.
    const std::string broken =
        folder_.write("broken.gloam", harness::readWhole(path) + "on take lamp\n  get lantern\n");
    EXPECT_EQ(build({broken, "-o", database, "--werror"}), 1);
    EXPECT_EQ(lastLine(), broken + ": 3 errors (2 of them warnings, counted as errors by --werror), 0 warnings");
    EXPECT_EQ(build({broken, "-o", database}), 1);
    EXPECT_EQ(lastLine(), broken + ": 1 error, 2 warnings");

    const std::string clean = folder_.write("clean.gloam",
                                            "location hall \"in a hall._\"\nobject lamp \"a lamp\" at hall\n"
                                            "word look \"look\"\non look\n  describe\nevery turn\n  end_turn\n" +
                                                messages);
    EXPECT_EQ(build({clean, "-o", database}), 0);
    EXPECT_EQ(err_.str(), "");
}

// The exact bytes of a line: keys in their order, no blanks, controls as
// \u00XX (a tab too, and DEL), printable UTF-8 as it is, and every byte that
// begins no printable character (a C1 control's too) as the text "\xNN".
TEST(DiagnosticsJson, IsWrittenByteForByte) {
    diagnostics::Report report;
    report.error({"g.gloam", 3, 7, std::nullopt, 9}, "a\tb\x7f\xc2\x80\xff \xc3\xa9 \"q\" \\", "spade",
                 {{{"standard.gloam", 12, 0}, "the library's 'take'"}, {{"glo1", 0, 0, 0x2A10}, "in a database"}});
    report.warning({"glo1", 0, 0, 0x5CE0}, "unused-word", "w");
    report.error({""}, "whole");
    EXPECT_EQ(report.renderJson(),
              R"({"file":"g.gloam","line":3,"column":7,"end_column":9,"address":null,"severity":"error","name":null,)"
              R"("message":"a\u0009b\u007f\\xc2\\x80\\xff )"
              "\xc3\xa9"
              R"( \"q\" \\","suggestion":"spade","related":[)"
              R"({"file":"standard.gloam","line":12,"column":1,"message":"the library's 'take'"},)"
              R"({"file":"glo1","line":null,"column":null,"message":"in a database"}]})"
              "\n"
              R"({"file":"glo1","line":null,"column":null,"end_column":null,"address":"0x5CE0","severity":"warning",)"
              R"("name":"unused-word","message":"w","suggestion":null})"
              "\n"
              R"({"file":"","line":null,"column":null,"end_column":null,"address":null,"severity":"error","name":null,)"
              R"("message":"whole","suggestion":null})"
              "\n");
    EXPECT_NE(report.renderJson(true).find(R"("severity":"error","name":"unused-word")"), std::string::npos);
}

TEST_F(DiagnosticsFormat, AFormatOtherThanTextOrJsonIsAUsageError) {
    EXPECT_EQ(check({"game.gloam", "--diagnostics-format", "xml"}), 2);
    EXPECT_EQ(err_.str(), "gloam check: '--diagnostics-format' is 'text' or 'json', not 'xml'\n");
    EXPECT_EQ(build({"game.gloam", "--diagnostics-format"}), 2);
    EXPECT_EQ(err_.str().rfind("gloam build: '--diagnostics-format' needs a format, text or json\n", 0), 0u);
}

// Under json, the command's own messages are objects too, each on its line,
// with the diagnostics' keys: an input that cannot be read, an output that
// cannot be written or that is the input, and usage errors (named "usage",
// without the help that follows them in text).
TEST_F(DiagnosticsFormat, EveryMessageUnderJsonIsAnObject) {
    const std::string game =
        folder_.write("game.gloam", harness::readWhole(SOURCE_DIR "/games/gloamdeep/gloamdeep.gloam"));
    const std::string big = folder_.write("big.gloam", std::string(4 * 1024 * 1024 + 1, ' '));
    std::filesystem::create_directory(folder_.path / "adir");
    const std::string adir = (folder_.path / "adir").string();
    const std::string missing = (folder_.path / "missing.gloam").string();
    const struct {
        gloam::Args args;
        int status;
        const char* name;  // nullptr for null
        std::string message;
    } cases[] = {
        {{missing, "-o", adir}, 1, nullptr, "cannot open '" + missing + "': No such file or directory"},
        {{adir, "-o", "x"}, 1, nullptr, "cannot read '" + adir + "': it is a directory"},
        {{big}, 1, nullptr, "'" + big + "' is larger than 4 MiB, more than any game file needs"},
        {{game, "-o", game},
         1,
         nullptr,
         "'" + game + "' is the same file as the input '" + game + "'; choose another output file"},
        {{game, "-o", adir}, 1, nullptr, "cannot write '" + adir + "': it is a directory"},
        {{game, "-o", ""}, 2, "usage", "'-o' needs a file name, not an empty word"},
        {{game, "--frobnicate"}, 2, "usage", "unknown option '--frobnicate'"},
        {{}, 2, "usage", "no source given"},
        {{game, "-o"}, 2, "usage", "'-o' needs a file name"},
    };
    for (const auto& c : cases) {
        gloam::Args args = c.args;
        args.insert(args.end(), {"--diagnostics-format", "json"});
        if (c.args.size() == 2 && c.args[1] == "-o") args = {game, "--diagnostics-format", "json", "-o"};
        SCOPED_TRACE(c.message);
        EXPECT_EQ(build(args), c.status);
        const std::vector<Object> found = objects(err_.str());
        ASSERT_EQ(found.size(), 1u) << err_.str();
        EXPECT_EQ(found[0], (Object{{"file", null},
                                    {"line", null},
                                    {"column", null},
                                    {"end_column", null},
                                    {"address", null},
                                    {"severity", text("error")},
                                    {"name", c.name ? text(c.name) : null},
                                    {"message", text(c.message)},
                                    {"suggestion", null}}));
    }
    EXPECT_EQ(check({"--diagnostics-format", "json", "--werror", "--bad"}), 2);
    EXPECT_EQ(objects(err_.str()).size(), 1u) << err_.str();
}

}  // namespace
