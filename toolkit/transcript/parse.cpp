// Reading transcripts and command lists.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <regex>

#include "database/database.h"
#include "transcript/transcript.h"

namespace transcript {

namespace {

// The lines of a text, each without its line end ("\n" or "\r\n"). A UTF-8
// byte order mark that an editor put at the start is not part of the first.
std::vector<std::string_view> linesOf(std::string_view text) {
    // On a text shorter than three bytes substr gives what there is, so the comparison just fails.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Blank lines are kept, so an index plus 1 is the line number: "a\r\n\r\nb" gives "a", "" and
    // "b". A newline at the end adds no empty line. The views point into `text`, which must
    // outlive them.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

struct Directive {
    std::string_view name;      // after the "@"
    std::string_view argument;  // after one space
};

// Needs a line that starts with "@", which both callers have checked. Only the first space
// divides: "@contains  two" has the argument " two", its second space kept. "@clock" and "@clock "
// both give an empty argument.
Directive splitDirective(std::string_view line) {
    line.remove_prefix(1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// The one state the interpreter only ever runs on into, from 1350: it has no
// trace line on any path.
constexpr int neverNamedState = 1450;

// What a misspelt directive is compared with. They carry the "@" because the name looked up has it
// too.
const std::vector<std::string> directiveNames = {"@game",  "@clock",   "@restart", "@contains",
                                                 "@lacks", "@matches", "@reached", "@unreached"};

// The cast to unsigned char is needed: toupper is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string upperCase(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Every name that stateNamed can take, for the suggestion after a misspelt one.
std::vector<std::string> stateNames() {
    std::vector<std::string> names;
    for (const database::CodeInfo& c : database::conditionCodes()) names.emplace_back(c.name);
    for (const database::CodeInfo& c : database::actionCodes()) names.emplace_back(c.name);
    return names;
}

// Shared by transcripts and command lists: reads "@clock N".
std::optional<std::time_t> readClock(const std::string& file, int line, std::string_view argument,
                                     diagnostics::Report& report) {
    const std::optional<std::time_t> value = clockValue(argument);
    if (!value) {
        // Column 8 is where the argument starts, after the seven characters of "@clock ".
        report.error({file, line, 8}, "'@clock' needs a whole number of seconds from 0" +
                                          (argument.empty() ? std::string() : ", not '" + std::string(argument) + "'"));
    }
    return value;
}

}  // namespace

// Shortens a text for an error message. One of exactly shownLength is given whole; a longer one is
// cut there and the number left out is added.
std::string shown(std::string_view text) {
    if (text.size() <= shownLength) return std::string(text);
    return std::string(text.substr(0, shownLength)) + "... (" + std::to_string(text.size() - shownLength) +
           " more characters)";
}

// On failure returns nothing and puts the reason in `problem`, which is left alone on success. The
// length is checked first, so an overlong pattern is never built.
std::optional<std::regex> compilePattern(std::string_view text, std::string& problem) {
    if (text.size() > maxPatternLength) {
        problem = "a pattern is at most " + std::to_string(maxPatternLength) + " characters, this one has " +
                  std::to_string(text.size());
        return std::nullopt;
    }
    auto flags = std::regex::ECMAScript;
#if defined(__GLIBCXX__)
    // libstdc++'s backtracking matcher takes exponential time on patterns
    // such as (a|a)*b; its polynomial mode matches in time bounded by the
    // line and the pattern, at the price of back-references.
    flags |= std::regex_constants::__polynomial;
#endif
    try {
        return std::regex(text.begin(), text.end(), flags);
    } catch (const std::regex_error& e) {
        // In polynomial mode libstdc++ throws error_complexity for a back-reference, with words
        // that would tell a transcript's writer little. The search for a backslash keeps this
        // message to patterns that could hold one.
        problem = e.code() == std::regex_constants::error_complexity && text.find('\\') != std::string_view::npos
                      ? "back-references (\\1) are not supported"
                      : e.what();
        return std::nullopt;
    }
}

// The whole text must be the number: "12s" stops before the end, " 12" and "+12" do not parse,
// "-5" parses but is below 0, and a value too large for long long sets the error code. "0" is
// accepted.
std::optional<std::time_t> clockValue(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || problem != std::errc() || stop != end || value < 0) return std::nullopt;
    return static_cast<std::time_t>(value);
}

// True as soon as one check on a state is found, in the opening of a run or in the reply to a
// command. Checks on text do not count.
bool Transcript::usesTrace() const {
    const auto aboutStates = [](const Block& block) {
        return std::any_of(block.checks.begin(), block.checks.end(), [](const Check& c) {
            return c.kind == CheckKind::REACHED || c.kind == CheckKind::UNREACHED;
        });
    };
    for (const Run& run : runs) {
        if (aboutStates(run.opening)) return true;
        for (const Command& command : run.commands) {
            if (aboutStates(command.reply)) return true;
        }
    }
    return false;
}

// Takes a number or a name. Digits are tried first and never fall through to the names, so parse
// can tell a number that is too large from an unknown name.
std::optional<int> stateNamed(std::string_view name) {
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        // All digits, so this fails only when the value does not fit an int. Leading zeros are
        // fine: "007" is 7.
        const auto [stop, problem] = std::from_chars(name.data(), name.data() + name.size(), value);
        if (problem != std::errc() || stop != name.data() + name.size()) return std::nullopt;
        return value;
    }
    const std::string upper = upperCase(name);
    // Names match in upper or lower case. Condition code 5 gives state 2005, action code 12 gives
    // 3120. A name found among the conditions is not looked for among the actions.
    if (const database::CodeInfo* c = database::conditionNamed(upper)) return 2000 + c->code;
    // Action 90 (SKIP) lands on state 3900 like every action: 3000 + 10 x code.
    if (const database::CodeInfo* a = database::actionNamed(upper)) return 3000 + 10 * a->code;
    return std::nullopt;
}

// The counterpart of the unescaping in parse, which drops one leading backslash. ">go" becomes
// "\>go" and reads back as ">go". A line that starts with a backslash gets a second, or it would
// lose its own on the way back.
std::string escapeLine(std::string_view line) {
    if (!line.empty() && (line[0] == '>' || line[0] == '@' || line[0] == '#' || line[0] == '\\')) {
        return "\\" + std::string(line);
    }
    return std::string(line);
}

// Reads line by line by the first character: ">" starts a command, "@" is a directive, "#" a
// comment, and the rest is expected output. An error does not stop the loop, so one pass reports
// them all; only at the end does any error turn the result into nothing.
std::optional<Transcript> parse(const std::string& file, std::string_view text, diagnostics::Report& report) {
    report.addSource(file, std::string(text));
    // The report may come in with errors from elsewhere, so only a rise above this count tells
    // that this text failed.
    const int errorsBefore = report.errors();
    Transcript transcript;
    transcript.file = file;
    transcript.runs.emplace_back();
    // The block that lines and checks go to: the opening of the current run
    // until its first command, then the reply of the last command.
    const auto current = [&transcript]() -> Block& {
        // Worked out afresh at each call, because adding a run or a command can move the vectors'
        // contents and leave an older reference dangling.
        Run& run = transcript.runs.back();
        return run.commands.empty() ? run.opening : run.commands.back().reply;
    };

    const std::vector<std::string_view> lines = linesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const int number = static_cast<int>(i) + 1;
        // A blank line lands here too and is kept as a line of expected output.
        if (line.empty() || (line[0] != '>' && line[0] != '@' && line[0] != '#')) {
            current().lines.push_back(
                {line.empty() || line[0] != '\\' ? std::string(line) : std::string(line.substr(1)), number});
            continue;
        }
        if (line[0] == '#') continue;
        if (line[0] == '>') {
            std::string_view command = line.substr(1);
            // Only one space is dropped: ">  look" is the command " look". A lone ">" is the empty
            // command.
            if (!command.empty() && command[0] == ' ') command.remove_prefix(1);
            // From here on current() gives this command's empty reply, so what follows goes to it.
            transcript.runs.back().commands.push_back({std::string(command), number, std::nullopt, {}});
            continue;
        }
        const Directive d = splitDirective(line);
        // The name lacks its "@", so the sum is name, "@", space and one more: for "@matches", 7 +
        // 3 = 10.
        const int at = static_cast<int>(d.name.size()) + 3;  // the argument's column
        // False after any '@restart', even when no command has been given yet.
        const bool beforeCommands = transcript.runs.size() == 1 && transcript.runs[0].commands.empty();
        if (d.name == "game") {
            if (d.argument.empty()) {
                report.error({file, number, 1}, "'@game' needs the path of a game source or database");
            } else if (!transcript.game.empty()) {
                report.error({file, number, 1},
                             "the game is already named on line " + std::to_string(transcript.gameLine));
            } else if (!beforeCommands) {
                report.error({file, number, 1}, "'@game' belongs before the first command");
            } else {
                transcript.game = std::string(d.argument);
                transcript.gameLine = number;
            }
        } else if (d.name == "clock") {
            // Set on the command above it, or on the run if it has no command yet; a second
            // '@clock' in the same spot replaces the first. A value that failed to read changes
            // nothing.
            if (const std::optional<std::time_t> value = readClock(file, number, d.argument, report)) {
                Run& run = transcript.runs.back();
                (run.commands.empty() ? run.clock : run.commands.back().clock) = value;
            }
        } else if (d.name == "restart") {
            if (!d.argument.empty()) {
                // The run is still added after this error, so the lines below are read in the
                // right place.
                report.error({file, number, 10}, "'@restart' takes no argument");
            }
            transcript.runs.push_back({number, std::nullopt, {}, {}});
        } else if (d.name == "contains" || d.name == "lacks" || d.name == "matches") {
            if (d.argument.empty()) {
                report.error({file, number, 1}, "'@" + std::string(d.name) + "' needs a text after it");
                continue;
            }
            CheckKind kind = d.name == "contains" ? CheckKind::CONTAINS
                             : d.name == "lacks"  ? CheckKind::LACKS
                                                  : CheckKind::MATCHES;
            std::string problem;
            // Compiled here just to report a bad pattern with its line; the result is dropped and
            // the check keeps the text. The other two kinds take any text and skip this.
            if (kind == CheckKind::MATCHES && !compilePattern(d.argument, problem)) {
                report.error({file, number, at}, "'" + shown(d.argument) + "' is not a valid pattern: " + problem);
                continue;
            }
            current().checks.push_back({kind, std::string(d.argument), 0, number});
        } else if (d.name == "reached" || d.name == "unreached") {
            const std::optional<int> state = stateNamed(d.argument);
            // Tells why stateNamed gave nothing: for digits alone the only reason is size, so the
            // message speaks of that and offers no similar names.
            const bool digits =
                !d.argument.empty() && d.argument.find_first_not_of("0123456789") == std::string_view::npos;
            if (!state) {
                report.error(
                    {file, number, at},
                    d.argument.empty()
                        ? "'@" + std::string(d.name) + "' needs a state: a number or a condition or action name"
                    : digits ? "'" + shown(d.argument) + "' is too large for a state number"
                             : "'" + shown(d.argument) + "' is neither a state number nor a condition or action name" +
                                   diagnostics::suggestion(upperCase(d.argument), stateNames()));
                continue;
            }
            if (*state == neverNamedState) {
                // Such a check would hold or fail whatever the game did.
                report.error({file, number, at},
                             "state 1450 is never named, only run on into from 1350, so it is never reached: check "
                             "1350 instead");
                continue;
            }
            // Keeps the argument as written beside the number it stands for.
            current().checks.push_back({d.name == "reached" ? CheckKind::REACHED : CheckKind::UNREACHED,
                                        std::string(d.argument), *state, number});
        } else {
            // Directives must be in lower case: "@Contains" ends up here, but its lowered form is
            // what the suggestion is sought for.
            std::string lower = "@" + std::string(d.name);
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            report.error({file, number, 1}, "unknown directive '" + shown("@" + std::string(d.name)) + "'" +
                                                diagnostics::suggestion(lower, directiveNames) +
                                                "; a line of output that starts with '@' is written '\\@'");
        }
    }
    // Said only when nothing else went wrong, so that a faulty '@game' already reported does not
    // draw a second error.
    if (transcript.game.empty() && report.errors() == errorsBefore) {
        report.error({file}, "the transcript names no game: add '@game PATH' before the first command");
    }
    if (report.errors() != errorsBefore) return std::nullopt;
    return transcript;
}

// Reads bare commands, with no expected output between them. As in parse, errors gather over the
// whole text and then void the result.
std::optional<std::vector<RunScript>> parseCommands(const std::string& file, std::string_view text,
                                                    diagnostics::Report& report) {
    report.addSource(file, std::string(text));
    const int errorsBefore = report.errors();
    // Starts with one run, so back() is valid before any '@restart'.
    std::vector<RunScript> runs(1);
    std::optional<std::time_t> pending;  // a clock for the next command
    const std::vector<std::string_view> lines = linesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const int number = static_cast<int>(i) + 1;
        // Blank lines are skipped here, whereas in a transcript they are output.
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != '@') {
            // The line is the command as it stands, with no prompt taken off. It takes the waiting
            // clock with it, and the reset keeps that from applying to the next command as well.
            runs.back().steps.push_back({std::string(line), pending});
            pending.reset();
            continue;
        }
        const Directive d = splitDirective(line);
        // With an argument '@restart' does not match and falls through to the error at the end.
        if (d.name == "restart" && d.argument.empty()) {
            runs.emplace_back();
            // A clock given just before the restart becomes the starting clock of the new run.
            runs.back().clock = pending;
            pending.reset();
        } else if (d.name == "clock") {
            // Here a clock comes before the command it is for, unlike in a transcript. "@clock 5",
            // "look", "@clock 9", "wait" gives the run 5, "look" none and "wait" 9.
            if (const std::optional<std::time_t> value = readClock(file, number, d.argument, report)) {
                (runs.back().steps.empty() ? runs.back().clock : pending) = value;
            }
        } else {
            report.error({file, number, 1},
                         "a command list holds commands, '@restart' and '@clock N', not '" + std::string(line) + "'");
        }
    }
    if (report.errors() != errorsBefore) return std::nullopt;
    return runs;
}

}  // namespace transcript
