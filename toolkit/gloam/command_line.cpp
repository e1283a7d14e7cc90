#include <algorithm>
#include <ostream>

#include "diagnostics/diagnostics.h"
#include "fileio/fileio.h"
#include "files/files.h"
#include "gloam/commands.h"
#include "transcript/transcript.h"

namespace gloam {

bool CommandLine::has(std::string_view option) const {
    return std::any_of(given.begin(), given.end(), [option](const auto& g) { return g.first == option; });
}

std::string CommandLine::value(std::string_view option, std::string fallback) const {
    for (auto g = given.rbegin(); g != given.rend(); ++g) {
        if (g->first == option) return g->second;
    }
    return fallback;
}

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
            return usageError("'" + word + "' needs " + std::string(option->value));
        } else {
            line.given.emplace_back(word, args[++i]);
        }
    }
    if (line.operands.size() < syntax.minOperands) return usageError(std::string(syntax.tooFew));
    if (line.operands.size() > syntax.maxOperands) return usageError(std::string(syntax.tooMany));
    return line;
}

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
    if (file.empty() || file == "-") return file;
    for (const std::string& input : line.operands) {
        if (input != "-" && files::sameFile(file, input)) {
            err << "gloam " << command << ": '" << file << "' is the same file as the input '" << input
                << "'; choose another output file\n";
            return std::nullopt;
        }
    }
    return file;
}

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
    if (json) {
        err << report.renderJson(werror);
        return;
    }
    err << report.render(werror);
    if (!summary && report.items().empty()) return;
    err << report.summary(file, werror);
}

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
