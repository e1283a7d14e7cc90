/*
 * Reads the words of a `gloam` command and writes its messages and results, so that the commands
 * share one set of rules and exit statuses. A command describes its options in a `Syntax`;
 * `readCommandLine` turns the words into operands and given options, and the other helpers look
 * values up in that result. `withJsonMessages` wraps the whole run: it must know the format before
 * the words are parsed, so that even a usage error comes out as json. Statuses are 0 for success,
 * 1 for a failure and 2 for a wrong command line.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <sstream>

#include "diagnostics/diagnostics.h"
#include "fileio/fileio.h"
#include "files/files.h"
#include "gloam/commands.h"
#include "notation/notation.h"
#include "transcript/transcript.h"

namespace gloam {

namespace {

// Whether the file at `path` is the one standard input reads ("gloam build - -o x < x").
bool sameAsStandardInput(const std::string& path) {
    struct stat input {};
    struct stat output {};
    // Device and inode together identify a file whatever name it goes by. An output that does not
    // exist yet makes `stat` fail, and so counts as different.
    return ::fstat(STDIN_FILENO, &input) == 0 && ::stat(path.c_str(), &output) == 0 && input.st_dev == output.st_dev &&
           input.st_ino == output.st_ino;
}

}  // namespace

bool CommandLine::has(std::string_view option) const {
    return std::any_of(given.begin(), given.end(), [option](const auto& g) { return g.first == option; });
}

// Searches from the end, so the last of a repeated option wins: "-o a -o b" gives "b". The
// fallback serves only an option that was not given; one that takes no value gives an empty
// string.
std::string CommandLine::value(std::string_view option, std::string fallback) const {
    for (auto g = given.rbegin(); g != given.rend(); ++g) {
        if (g->first == option) return g->second;
    }
    return fallback;
}

// Returns nothing both for help and for a usage error; `status` tells them apart, and the caller
// just returns it. On success `status` is left alone.
std::optional<CommandLine> readCommandLine(const Args& args, const Syntax& syntax, std::ostream& out, std::ostream& err,
                                           int& status) {
    const auto usageError = [&](const std::string& why) {
        err << "gloam " << syntax.command << ": " << why << '\n' << syntax.help;
        status = 2;
        return std::nullopt;
    };
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Words are taken in order, so the first --help or wrong option decides. "--help --bogus"
        // shows the help, "--bogus --help" is an error.
        if (word == "--help" || word == "-h") {
            out << syntax.help;
            status = 0;
            return std::nullopt;
        }
        // A lone "-" is an operand (standard input or output, where a command takes it).
        if (word.size() < 2 || word[0] != '-') {
            line.operands.push_back(word);
            continue;
        }
        const auto option = std::find_if(syntax.options.begin(), syntax.options.end(),
                                         [&word](const Option& o) { return o.name == word; });
        if (option == syntax.options.end()) return usageError("unknown option '" + word + "'");
        if (option->value.empty()) {
            line.given.emplace_back(word, "");
        } else if (i + 1 == args.size()) {
            // `i + 1 == args.size()` means the option is the last word, with nothing after it to
            // take.
            return usageError("'" + word + "' needs " + std::string(option->value));
        } else if (word == "-o" && args[i + 1].empty()) {
            // An empty name is no file, and must not fall back to standard output.
            return usageError("'-o' needs a file name, not an empty word");
        } else {
            // The next word is the value whatever it looks like, so "-o -" works and "-o --help"
            // names a file. The increment keeps it from being read again as an option or operand.
            line.given.emplace_back(word, args[++i]);
        }
    }
    // Counted after all the words are read, since options and operands may come in any order.
    if (line.operands.size() < syntax.minOperands) return usageError(std::string(syntax.tooFew));
    if (line.operands.size() > syntax.maxOperands) return usageError(std::string(syntax.tooMany));
    return line;
}

// Without --clock, or with a bad value, `clock` keeps what the caller put there; only the bad
// value returns false.
bool readClock(const CommandLine& line, std::string_view command, std::time_t& clock, std::ostream& err) {
    if (!line.has("--clock")) return true;
    const std::string text = line.value("--clock");
    const std::optional<std::time_t> value = transcript::clockValue(text);
    if (!value) {
        err << "gloam " << command << ": '--clock' needs a whole number of seconds from 0, not '" << text << "'\n";
        return false;
    }
    clock = *value;
    return true;
}

std::optional<std::string> outputFile(const CommandLine& line, std::string_view command, std::ostream& err,
                                      std::string fallback) {
    std::string file = line.value("-o", std::move(fallback));
    // An empty name or "-" means standard output, as in `writeResult`, so there is no file to
    // compare with the inputs.
    if (file.empty() || file == "-") return file;
    // Each operand is taken as an input. Writing over one would destroy the source the output was
    // made from, so the command is refused before it writes.
    for (const std::string& input : line.operands) {
        if (input == "-" && sameAsStandardInput(file)) {
            err << "gloam " << command << ": '" << file
                << "' is the same file as standard input, the input '-'; choose another output file\n";
            return std::nullopt;
        }
        if (input != "-" && files::sameFile(file, input)) {
            err << "gloam " << command << ": '" << file << "' is the same file as the input '" << input
                << "'; choose another output file\n";
            return std::nullopt;
        }
    }
    return file;
}

namespace {

// Whether the last "--diagnostics-format" of the words asks for json, known
// before the command line is read.
bool asksForJson(const Args& args) {
    // The last format wins, as in `CommandLine::value`. The loop stops one word early, so a final
    // option without its value is never looked past.
    bool json = false;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--diagnostics-format") json = args[++i] == "json";
    }
    return json;
}

// A message of the command's own ("gloam build: cannot open 'x': ...") as an
// object of the diagnostics' shape, placed nowhere; a usage error is named so.
std::string messageObject(const std::string& line, bool usage) {
    // Cuts at the first ": " only: "gloam build: cannot open 'x': No such file" becomes "cannot
    // open 'x': No such file". A line without one is kept whole.
    const std::size_t colon = line.find(": ");
    const std::string message = colon == std::string::npos ? line : line.substr(colon + 2);
    return std::string(R"({"file":null,"line":null,"column":null,"end_column":null,"address":null,)") +
           R"("severity":"error","name":)" + (usage ? R"("usage")" : "null") +
           ",\"message\":" + notation::jsonString(message) + ",\"suggestion\":null}\n";
}

}  // namespace

// For json, the run's messages are held back until it ends, because its status is needed to name
// usage errors. What the command writes to its own output stream is not held.
int withJsonMessages(const Args& args, std::ostream& err, const std::function<int(std::ostream&)>& run) {
    if (!asksForJson(args)) return run(err);
    std::ostringstream written;
    const int status = run(written);
    std::istringstream lines(written.str());
    for (std::string line; std::getline(lines, line);) {
        // The diagnostics are objects already; the help after a usage error is
        // for a person, and goes.
        if (line.rfind('{', 0) == 0) err << line << '\n';
        // Messages of the commands start with "gloam ", while the help starts with "usage: gloam",
        // which is how the help is dropped. Status 2 marks the line as a usage error.
        if (line.rfind("gloam ", 0) == 0) err << messageObject(line, status == 2);
    }
    return status;
}

// Also refuses formats other than the two known ones; `json` is set only when true is returned.
bool readDiagnosticsFormat(const CommandLine& line, std::string_view command, bool& json, std::ostream& err) {
    const std::string format = line.value("--diagnostics-format", "text");
    if (format != "text" && format != "json") {
        err << "gloam " << command << ": '--diagnostics-format' is 'text' or 'json', not '" << format << "'\n";
        return false;
    }
    json = format == "json";
    return true;
}

void writeDiagnostics(const diagnostics::Report& report, const std::string& file, bool json, bool werror, bool summary,
                      std::ostream& err) {
    // The json form has no summary, so that each line stays an object.
    if (json) {
        err << report.renderJson(werror);
        return;
    }
    err << report.render(werror);
    // `summary` false keeps a command quiet when there are no diagnostics, as `build` wants; with
    // diagnostics the summary follows in any case.
    if (!summary && report.items().empty()) return;
    err << report.summary(file, werror);
}

// Returns 0 or 1, which callers pass on as the exit status. The text is written as bytes, so it
// serves a database as well as a source map.
int writeResult(const std::string& file, std::string_view text, std::string_view command, std::ostream& out,
                std::ostream& err) {
    if (file.empty() || file == "-") {
        out << text;
        return 0;
    }
    std::string problem;
    if (!fileio::writeFile(file, text, problem)) {
        err << "gloam " << command << ": " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace gloam
