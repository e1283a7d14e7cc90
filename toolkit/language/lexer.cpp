// The lexer: a source into lines of tokens. Every byte is looked at once, so
// the time is linear in the source whatever it holds.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "language/syntax.h"
#include "notation/notation.h"

namespace language {

namespace {

// Source order; problems of the whole file come after every line.
std::pair<int, int> orderOf(const Position& p) { return {p.line > 0 ? p.line : 1 << 30, p.column}; }

// Compares line and column only. Problems at the same place count as equal, and the stable sort in
// flush() then leaves errors ahead of warnings.
bool earlier(const diagnostics::Diagnostic& a, const diagnostics::Diagnostic& b) {
    return orderOf(a.where) < orderOf(b.where);
}

}  // namespace

// Reports at most one error per line and silences later calls of error() for that line too, since
// they would mostly follow from the first. The line is marked after the call because error() drops
// whatever falls on a marked line.
void Problems::syntaxError(const Position& where, std::string message, std::string suggestion) {
    if (where.line > 0 && faultyLines.count(where.line)) return;
    error(where, std::move(message), std::move(suggestion));
    if (where.line > 0) faultyLines.insert(where.line);
}

// Held apart from the other errors, with no limit and no check for faulty lines. It counts at
// once, so a caller that tests `errors` sees it before flush().
void Problems::gameError(const Position& where, std::string message, std::string suggestion) {
    ++errors;
    heldGameErrors.push_back({diagnostics::Severity::ERROR, where, "", std::move(message), std::move(suggestion)});
}

void Problems::error(const Position& where, std::string message, std::string suggestion,
                     std::vector<diagnostics::Note> notes) {
    if (where.line > 0 && faultyLines.count(where.line)) return;
    // Counted even if the error is dropped below, so `errors` can exceed what is shown.
    ++errors;
    diagnostics::Diagnostic d{diagnostics::Severity::ERROR, where,           "", std::move(message),
                              std::move(suggestion),        std::move(notes)};
    if (heldErrors.size() < limit) {
        heldErrors.push_back(std::move(d));
        return;
    }
    // Full: the new error displaces the latest one held when it comes before it.
    const auto latest = std::max_element(heldErrors.begin(), heldErrors.end(), earlier);
    const Position left = earlier(d, *latest) ? latest->where : where;
    if (!firstDropped || orderOf(left) < orderOf(*firstDropped)) firstDropped = left;
    if (earlier(d, *latest)) *latest = std::move(d);
}

void Problems::warning(const Position& where, std::string id, std::string message,
                       std::vector<diagnostics::Note> notes) {
    if (!pastLimit(where.line)) {
        heldWarnings.push_back(
            {diagnostics::Severity::WARNING, where, std::move(id), std::move(message), {}, std::move(notes)});
    }
}

// Column 0 sorts ahead of the real columns, so the line of the first dropped error is not itself
// past the limit; the lines after it are.
bool Problems::pastLimit(int line) const { return firstDropped && orderOf({file, line, 0}) > orderOf(*firstDropped); }

// Hands everything held to the report in source order, then empties the lists. The count of errors
// and the faulty lines stay, so `errors` can still be tested afterwards.
void Problems::flush() {
    std::vector<diagnostics::Diagnostic> all = std::move(heldErrors);
    all.insert(all.end(), std::make_move_iterator(heldWarnings.begin()), std::make_move_iterator(heldWarnings.end()));
    std::stable_sort(all.begin(), all.end(), earlier);
    for (diagnostics::Diagnostic& d : all) {
        // Nothing after the first error left out is shown.
        if (firstDropped && orderOf(d.where) > orderOf(*firstDropped)) continue;
        if (d.severity == diagnostics::Severity::ERROR) {
            report.error(d.where, std::move(d.message), std::move(d.suggestion), std::move(d.notes));
        } else {
            report.warning(d.where, std::move(d.id), std::move(d.message), std::move(d.notes));
        }
    }
    if (firstDropped) {
        report.error(*firstDropped, "too many errors; giving up");
    } else {
        // Game errors come last, and only when no ordinary error was dropped.
        for (diagnostics::Diagnostic& d : heldGameErrors) {
            report.error(d.where, std::move(d.message), std::move(d.suggestion));
        }
    }
    heldGameErrors.clear();
    heldErrors.clear();
    heldWarnings.clear();
    firstDropped.reset();
}

namespace {

bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_'; }

// Gives -1 for a byte that is no hexadecimal digit; callers test for that before using the value.
int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string byteName(unsigned char c) { return notation::hex(c, 2); }

// "# allow NAME..." silences the named warnings on its line.
void readComment(std::string_view comment, const std::string& file, int line, diagnostics::Report& report) {
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
    };
    skipSpace();
    if (comment.substr(i, 5) != "allow") return;
    i += 5;
    while (i < comment.size()) {
        skipSpace();
        const std::size_t start = i;
        while (i < comment.size() && (isWordByte(static_cast<unsigned char>(comment[i])) || comment[i] == '-')) ++i;
        // Ends the loop at the comment's end or at a byte that fits no name; without it the loop
        // would never advance. In "allow a, b" the comma stops it, so only "a" is allowed.
        if (i == start) return;
        report.allow(file, line, std::string(comment.substr(start, i - start)));
    }
}

// Lexes one line (without its line end). After an error it goes on, so that
// the line still declares what it can (an unterminated text runs to the
// line's end, a bad escape or byte is left out), but only the first error
// of the line is reported.
void lexLine(std::string_view text, int number, Problems& problems, std::vector<Line>& lines) {
    Line line;
    line.number = number;
    std::size_t i = 0;
    auto fail = [&](std::size_t column, std::size_t length, const std::string& message) {
        // Columns count from 1 and the end is exclusive: offset 4 with length 2 becomes columns 5
        // to 7.
        problems.syntaxError(problems.at(number, static_cast<int>(column) + 1, static_cast<int>(column + length) + 1),
                             message);
    };
    auto token = [&](TokenKind kind, std::string bytes, std::size_t start) {
        // The end column is read from `i`, so a token must be added after `i` has moved past it.
        line.tokens.push_back({kind, std::move(bytes), int(start) + 1, int(i) + 1});
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            readComment(text.substr(i + 1), problems.file, number, problems.report);
            break;
        } else if (isWordByte(c)) {
            const std::size_t start = i;
            while (i < text.size() && isWordByte(static_cast<unsigned char>(text[i]))) ++i;
            // Numbers are words here as well; isNumber() and numberValue() tell them apart later.
            token(TokenKind::WORD, std::string(text.substr(start, i - start)), start);
        } else if (c == '"') {
            const std::size_t start = i++;
            std::string bytes;
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d != '\\') {
                    bytes += d;
                    ++i;
                    continue;
                }
                if (i + 1 == text.size()) {  // a backslash ending the line: unterminated
                    ++i;
                    break;
                }
                const char e = text[i + 1];
                if (e == '"' || e == '\\') {
                    bytes += e;
                    // The bounds test comes first, so that both digits lie inside the line. "\x4A"
                    // gives 16 * 4 + 10 = 74.
                    i += 2;
                } else if (e == 'x' && i + 3 < text.size() && hexDigit(static_cast<unsigned char>(text[i + 2])) >= 0 &&
                           hexDigit(static_cast<unsigned char>(text[i + 3])) >= 0) {
                    bytes += static_cast<char>(16 * hexDigit(static_cast<unsigned char>(text[i + 2])) +
                                               hexDigit(static_cast<unsigned char>(text[i + 3])));
                    i += 4;
                } else if (e == 'x') {
                    fail(i, 2, "'\\x' in a text takes two hexadecimal digits (\\x00 to \\xFF)");
                    // Only the backslash and the 'x' are skipped; what follows is read as ordinary
                    // text.
                    i += 2;
                } else {
                    fail(i, 2, "unknown escape in a text (use \\\", \\\\ or \\xHH)");
                    i += 2;
                }
            }
            if (!closed) fail(start, i - start, "unterminated text: a text ends with '\"' on the line it starts");
            token(TokenKind::TEXT, std::move(bytes), start);
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '>') {
            i += 2;
            token(TokenKind::SYMBOL, "->", i - 2);
        } else if (c == '@' || c == '=' || c == '|' || c == '*' || c == ':') {
            ++i;
            token(TokenKind::SYMBOL, std::string(1, char(c)), i - 1);
        } else {
            fail(i, 1,
                 c >= 33 && c < 127 ? std::string("unexpected character '") + char(c) + "'"
                                    : "unexpected byte " + byteName(c));
            ++i;
        }
    }
    // Blank and comment-only lines leave no entry, so a line's place in the list is not its
    // number; use Line::number.
    if (!line.tokens.empty()) lines.push_back(std::move(line));
}

}  // namespace

// Stops early once errors have been dropped, because flush() shows nothing beyond that point.
std::vector<Line> lex(std::string_view source, Problems& problems) {
    std::vector<Line> lines;
    std::size_t start = 0;
    int number = 1;
    while (start < source.size() && !problems.pastLimit(number)) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view text = source.substr(start, end - start);
        // Accepts files with CR LF line ends; the CR would otherwise be reported as an unexpected
        // byte.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lexLine(text, number, problems, lines);
        start = end + 1;
        ++number;
    }
    return lines;
}

// Looks at the first character only, so "12ab" passes here and numberValue() then gives -1 for it.
bool isNumber(const std::string& word) { return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0])); }

// Reads decimal, or hexadecimal after "0x", and gives -1 if a character is no digit of that base.
// Values stop at 65536, so a long number cannot overflow yet stays above the 16-bit range: "70000"
// gives 65536. The scan still goes to the end, so a bad digit after the cap is found.
long numberValue(const std::string& word) {
    constexpr long cap = 65536;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    long value = 0;
    for (std::size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const int digit = hex ? hexDigit(static_cast<unsigned char>(word[i]))
                              : (std::isdigit(static_cast<unsigned char>(word[i])) ? word[i] - '0' : -1);
        if (digit < 0) return -1;
        value = std::min(cap, value * (hex ? 16 : 10) + digit);
    }
    return value;
}

// Cuts a word of more than 32 characters, so that a huge number does not flood a message.
std::string numberAsWritten(const std::string& word) {
    constexpr std::size_t shown = 32;
    return word.size() <= shown ? word : word.substr(0, shown) + "...";
}

}  // namespace language
