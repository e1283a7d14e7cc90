// Comparing what was played with what a transcript expects, and telling the
// differences as a reader needs them: where, what was typed, and a diff.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>

#include "fileio/fileio.h"
#include "loader/loader.h"
#include "transcript/transcript.h"

namespace transcript {

namespace {

// Beyond this many cells the line diff falls back to showing both sides whole.
constexpr std::size_t diffCellLimit = 4'000'000;
// A diff or reply shown in a report is cut after this many lines.
constexpr std::size_t shownLines = 200;
// How a run ended is told by this many of its last lines.
constexpr std::size_t endingLines = 20;

// Right-aligns n in the given width, so 7 in width 5 gives four blanks and the digit. Zero or less
// gives blanks alone, which keeps the columns straight for a diff line that has no number on one
// side.
std::string number(int n, int width) {
    std::ostringstream s;
    s << std::setw(width) << (n > 0 ? std::to_string(n) : std::string());
    return s.str();
}

// A line of game output made safe for a terminal: control bytes are shown
// as \xNN rather than sent to it.
std::string visible(const std::string& whole) {
    static const char digits[] = "0123456789ABCDEF";
    const std::string text = shown(whole);
    std::string out;
    for (const char ch : text) {
        // Through unsigned char, the bytes of a UTF-8 character are 128 or more and pass
        // unchanged; where char is signed they would be negative and be taken for control bytes.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) {
            out += "\\x";
            // Two hex digits, high half first: ESC, 27, has 27 / 16 = 1 and 27 % 16 = 11, so it is
            // shown as \x1B.
            out += digits[c / 16];
            out += digits[c % 16];
        } else {
            out += ch;
        }
    }
    return out;
}

// One line of a diff: the transcript's line number, the reply's, the mark.
struct DiffLine {
    // Both numbers count from 1. Zero means the line is absent on that side: '-' lines have no
    // reply line, '+' lines no transcript line.
    int expectedLine = 0;
    int replyLine = 0;
    char mark = ' ';
    std::string text;
};

// Sets the common head and tail aside, builds a table of longest common subsequences for the
// middle, then walks it from the front. Expected a, b against actual b, a gives "-a", " b", "+a".
std::vector<DiffLine> diff(const std::vector<ExpectedLine>& expected, const std::vector<std::string>& actual) {
    // The common head and tail need no table.
    std::size_t head = 0;
    while (head < expected.size() && head < actual.size() && expected[head].text == actual[head]) ++head;
    // The tail stops where the head ended, so no line is counted in both. With expected a, a and
    // actual a, the head takes the one actual line and the tail stays 0, which keeps n and m from
    // wrapping below zero.
    std::size_t tail = 0;
    while (tail < expected.size() - head && tail < actual.size() - head &&
           expected[expected.size() - 1 - tail].text == actual[actual.size() - 1 - tail]) {
        ++tail;
    }
    const std::size_t n = expected.size() - head - tail;
    const std::size_t m = actual.size() - head - tail;
    // lcs[i][j]: the length of the longest common subsequence of expected[head+i..] and actual[head+j..].
    std::vector<std::vector<std::uint32_t>> lcs;
    // The extra row and column count towards the limit: 1,999 lines a side make exactly 4,000,000
    // cells and still get a table. Past that lcs stays empty, which the walk below takes as the
    // sign to do without it.
    if ((n + 1) * (m + 1) <= diffCellLimit) {
        lcs.assign(n + 1, std::vector<std::uint32_t>(m + 1, 0));
        // Filled from the end backwards, since each cell needs the ones below, to the right and
        // diagonally after it. Row n and column m stay 0: nothing is in common with an empty rest.
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                lcs[i][j] = expected[head + i].text == actual[head + j] ? lcs[i + 1][j + 1] + 1
                                                                        : std::max(lcs[i + 1][j], lcs[i][j + 1]);
            }
        }
    }
    std::vector<DiffLine> out;
    const auto same = [&](std::size_t i, std::size_t j) {
        out.push_back({expected[i].line, static_cast<int>(j) + 1, ' ', actual[j]});
    };
    for (std::size_t k = 0; k < head; ++k) same(k, k);
    std::size_t i = 0;
    std::size_t j = 0;
    // Equal lines are kept; otherwise the step that leaves the longer common rest is taken. A tie
    // removes first, so a changed line reads as '-' then '+'. Without a table every expected line
    // of the middle comes out before every actual one. Either side may run out first, hence the
    // tests on i and j before the table is read.
    while (i < n || j < m) {
        if (!lcs.empty() && i < n && j < m && expected[head + i].text == actual[head + j]) {
            same(head + i, head + j);
            ++i;
            ++j;
        } else if (i < n && (j == m || lcs.empty() || lcs[i + 1][j] >= lcs[i][j + 1])) {
            out.push_back({expected[head + i].line, 0, '-', expected[head + i].text});
            ++i;
        } else {
            out.push_back({0, static_cast<int>(head + j) + 1, '+', actual[head + j]});
            ++j;
        }
    }
    for (std::size_t k = 0; k < tail; ++k) same(expected.size() - tail + k, actual.size() - tail + k);
    return out;
}

// Only lines near a change are worth showing: two of context either side.
void printDiff(const std::vector<DiffLine>& lines, std::ostream& out) {
    // Marked in a first pass, because a line's context can belong to a change that comes after it.
    // A change at index 5 shows 3 to 7; near the start the range begins at 0, as k - 2 would wrap.
    std::vector<bool> shown(lines.size(), false);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].mark == ' ') continue;
        for (std::size_t c = k >= 2 ? k - 2 : 0; c < lines.size() && c <= k + 2; ++c) shown[c] = true;
    }
    std::size_t printed = 0;
    bool gap = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!shown[k]) {
            gap = true;
            continue;
        }
        // Only diff lines count towards the limit, not the "..." that stand for gaps.
        if (printed == shownLines) {
            out << "    ... (the rest of the diff is left out)\n";
            return;
        }
        if (gap) out << "    ...\n";
        gap = false;
        const DiffLine& d = lines[k];
        out << "  " << number(d.expectedLine, 5) << ' ' << number(d.replyLine, 5) << ' ' << d.mark << ' '
            << visible(d.text) << '\n';
        ++printed;
    }
    // Lines that differ only in trailing spaces look the same on the screen.
    const auto trimmed = [](const std::string& t) { return t.substr(0, t.find_last_not_of(' ') + 1); };
    // At most 200 lines of each kind are gathered, which bounds the pairs compared below to 40,000
    // however long the diff is. A line of blanks alone trims to an empty one, as npos + 1 is 0.
    std::vector<const DiffLine*> removed;
    std::vector<const DiffLine*> added;
    for (const DiffLine& d : lines) {
        if (d.mark == '-' && removed.size() < shownLines) removed.push_back(&d);
        if (d.mark == '+' && added.size() < shownLines) added.push_back(&d);
    }
    for (const DiffLine* d : removed) {
        for (const DiffLine* e : added) {
            if (trimmed(d->text) == trimmed(e->text)) {
                out << "  (transcript line " << d->expectedLine << " and reply line " << e->replyLine
                    << " differ only in trailing spaces)\n";
                // One pair is enough to tell the reader what to look for.
                return;
            }
        }
    }
}

// A reply with its line numbers: its first lines, or its last ones when how
// it ended is what counts.
void printReply(const Reply& reply, std::ostream& out, bool ending = false) {
    if (reply.lines.empty()) out << "  (nothing)\n";
    const std::size_t count = ending ? endingLines : shownLines;
    const std::size_t first = ending && reply.lines.size() > count ? reply.lines.size() - count : 0;
    if (first > 0) out << "  ... (" << first << " lines before)\n";
    for (std::size_t k = first; k < reply.lines.size(); ++k) {
        if (k == first + count) {
            out << "  ... (" << reply.lines.size() - k << " more lines)\n";
            break;
        }
        out << "  " << number(static_cast<int>(k) + 1, 5) << "   " << visible(reply.lines[k]) << '\n';
    }
}

std::string checkText(const Check& c) {
    static const char* const names[] = {"contains", "lacks", "matches", "reached", "unreached"};
    // Appended, not joined with +: GCC 12 at -O3 takes a literal plus a
    // temporary string for an overlapping copy (-Wrestrict).
    std::string text = "@";
    // The kind's value is the index, so names must stay in the order in which CheckKind numbers
    // its kinds.
    text.append(names[static_cast<int>(c.kind)]).append(" ").append(c.argument);
    return text;
}

// False for a reply with no lines, so on an empty reply "contains" and "matches" fail while
// "lacks" holds.
bool anyLine(const Reply& reply, const std::function<bool(const std::string&)>& test) {
    return std::any_of(reply.lines.begin(), reply.lines.end(), test);
}

// Whether a check holds; a pattern too hard for the regex engine fails with
// the engine's reason.
bool holds(const Check& c, const Reply& reply, std::string& why) {
    switch (c.kind) {
        case CheckKind::CONTAINS:
            return anyLine(reply, [&](const std::string& l) { return l.find(c.argument) != std::string::npos; });
        case CheckKind::LACKS:
            return !anyLine(reply, [&](const std::string& l) { return l.find(c.argument) != std::string::npos; });
        case CheckKind::MATCHES: {
            const std::optional<std::regex> pattern = compilePattern(c.argument, why);
            if (!pattern) return false;
            // A pattern that compiles can still throw while it searches, when the engine runs out
            // of stack or finds the match too complex. Caught here, it fails this one check and
            // the rest of the transcript is still compared.
            try {
                return anyLine(reply, [&](const std::string& l) { return std::regex_search(l, *pattern); });
            } catch (const std::regex_error& e) {
                why = std::string("the pattern could not be matched: ") + e.what();
                return false;
            }
        }
        case CheckKind::REACHED:
        case CheckKind::UNREACHED: {
            const bool reached = std::find(reply.states.begin(), reply.states.end(), c.state) != reply.states.end();
            // One test serves both kinds: "reached" wants true, "unreached" wants false.
            return reached == (c.kind == CheckKind::REACHED);
        }
    }
    return false;
}

void printStates(const Reply& reply, std::ostream& out) {
    // The set sorts the states and lists each once, however often the reply named it.
    const std::set<int> states(reply.states.begin(), reply.states.end());
    out << "  states named:";
    if (states.empty()) out << " none";
    for (int s : states) out << ' ' << s;
    out << '\n';
}

// Checks one block against its reply; `what` names it for the reader.
bool compareBlock(const std::string& file, int line, const std::string& what, const Block& block, const Reply& reply,
                  std::ostream& out) {
    bool passed = true;
    if (block.comparedExactly()) {
        // The sizes are compared first because this form of std::equal reads as many reply lines
        // as the block has, and would run past the end of a shorter reply.
        const bool same = block.lines.size() == reply.lines.size() &&
                          std::equal(block.lines.begin(), block.lines.end(), reply.lines.begin(),
                                     [](const ExpectedLine& e, const std::string& a) { return e.text == a; });
        if (!same) {
            out << file << ':' << line << ": " << what
                << ": the reply differs (- expected, + actual; numbered by transcript line, then reply line):\n";
            printDiff(diff(block.lines, reply.lines), out);
            passed = false;
        }
    }
    // Checks run even when the exact comparison has failed, and one failure does not stop the
    // next, so a single run reports them all.
    for (const Check& c : block.checks) {
        std::string why;
        if (holds(c, reply, why)) continue;
        passed = false;
        out << file << ':' << c.line << ": '" << visible(checkText(c)) << "' does not hold for " << what;
        if (!why.empty()) {
            out << ": " << why << '\n';
        } else if (c.kind == CheckKind::REACHED || c.kind == CheckKind::UNREACHED) {
            out << " (state " << c.state << ")\n";
            printStates(reply, out);
        } else {
            out << "; the reply was:\n";
            printReply(reply, out);
        }
    }
    return passed;
}

}  // namespace

// Pairs runs and replies by position, reporting each difference to `out`. It goes on after a
// failure, so the result is false if anything differed anywhere.
bool compare(const Transcript& transcript, const std::vector<RunResult>& played, std::ostream& out) {
    bool passed = true;
    const std::string& file = transcript.file;
    for (std::size_t r = 0; r < transcript.runs.size() && r < played.size(); ++r) {
        const Run& run = transcript.runs[r];
        const RunResult& result = played[r];
        if (!run.opening.empty()) {
            // An opening made of checks alone has no expected line to point at, so its first check
            // gives the place.
            const int line =
                run.opening.lines.empty() ? run.opening.checks.front().line : run.opening.lines.front().line;
            const std::string what =
                r == 0 ? "the opening" : "the opening after '@restart' (line " + std::to_string(run.line) + ")";
            // compareBlock stands left of && so that it runs, and reports, even when passed is
            // already false.
            passed = compareBlock(file, line, what, run.opening, result.opening, out) && passed;
        }
        for (std::size_t k = 0; k < run.commands.size(); ++k) {
            const Command& command = run.commands[k];
            // Fewer replies than commands means the game ended early. The last reply, or the
            // opening if no command was answered, shows how it ended.
            if (k >= result.replies.size()) {
                out << file << ':' << command.line << ": '> " << visible(command.text)
                    << "': the game ended before reading this command; it had ended after:\n";
                printReply(result.replies.empty() ? result.opening : result.replies.back(), out, true);
                passed = false;
                // Later commands of this run would only repeat the message; the next run is still
                // compared.
                break;
            }
            passed = compareBlock(file, command.line, "'> " + visible(command.text) + "'", command.reply,
                                  result.replies[k], out) &&
                     passed;
        }
    }
    return passed;
}

namespace {

// One step for each command, in order, which is what lets compare match reply k with command k.
std::vector<RunScript> scriptOf(const Transcript& transcript) {
    std::vector<RunScript> runs;
    for (const Run& run : transcript.runs) {
        RunScript script{run.clock, {}};
        for (const Command& c : run.commands) script.steps.push_back({c.text, c.clock});
        runs.push_back(std::move(script));
    }
    return runs;
}

}  // namespace

bool check(const Transcript& transcript, const std::string& database, std::time_t clock, std::ostream& out) {
    return compare(transcript, play(database, scriptOf(transcript), clock, transcript.usesTrace()), out);
}

bool testFile(const std::string& path, std::time_t clock, const GameLoader& loader, std::ostream& out) {
    // Differences are held back so that the FAIL line and the report come out before them, and a
    // file that passes prints nothing.
    std::ostringstream problems;
    diagnostics::Report report;
    std::string error;
    bool passed = false;
    if (const std::optional<std::string> text = fileio::readFile(path, loader::maxInputBytes, error); !text) {
        report.error({path}, error);
    } else if (const std::optional<Transcript> transcript = parse(path, *text, report)) {
        std::filesystem::path game(transcript->game);
        // A relative game path starts from the transcript's folder, not the working directory:
        // ../g.dat named in tests/a.txt becomes tests/../g.dat, then g.dat once normalised.
        if (game.is_relative()) game = std::filesystem::path(path).parent_path() / game;
        if (const std::optional<std::string> database = loader(game.lexically_normal().string(), report)) {
            passed = check(*transcript, *database, clock, problems);
        }
    }
    // A file that cannot be read, parsed or loaded leaves passed false, so it counts as a failure
    // too.
    if (passed) return true;
    out << "FAIL " << path << '\n' << report.render() << problems.str();
    return false;
}

}  // namespace transcript
