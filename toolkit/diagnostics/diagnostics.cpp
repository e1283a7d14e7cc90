#include "diagnostics/diagnostics.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "notation/notation.h"

namespace diagnostics {

namespace {

using notation::hex;
using notation::jsonString;
using notation::printableSequence;

// The text of line n (from 1) of a source, without its line end. The report
// shows its lines mostly in order, so the search goes on from the line found
// last in the same text when it can, not from the start every time.
class Lines {
public:
    std::string_view lineOf(std::string_view text, int n) {
        if (text.data() != text_.data() || text.size() != text_.size() || n < line_) {
            text_ = text;
            line_ = 1;
            start_ = 0;
        }
        for (; line_ < n; ++line_) {
            const std::size_t end = text.find('\n', start_);
            if (end == std::string_view::npos) return {};
            start_ = end + 1;
        }
        std::size_t end = text.find('\n', start_);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start_, end - start_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view text_;
    int line_ = 1;  // the line that starts at start_
    std::size_t start_ = 0;
};

// A source line as shown under a message, and where the caret goes in it.
struct Shown {
    std::string text;
    std::size_t caret = 0;
};

// Shows a source line safely on a terminal: printable ASCII and valid UTF-8
// stay, a tab becomes a space (its width is the terminal's), any other byte
// reads "\xNN"; the caret lands under the character at the byte `column`
// (from 1) counts, by what each character before it takes on screen. Very
// long lines are cut.
Shown printable(std::string_view line, int column) {
    constexpr std::size_t shownBytes = 200;
    const std::size_t caretByte = static_cast<std::size_t>(std::max(column, 1)) - 1;
    Shown shown;
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < line.size() && i < shownBytes) {
        if (i <= caretByte) shown.caret = width;
        const auto c = static_cast<unsigned char>(line[i]);
        if (const std::size_t length = printableSequence(line.substr(i))) {
            shown.text += line.substr(i, length);
            i += length;
            width += 1;
        } else if (c == '\t' || (c >= 32 && c < 127)) {
            shown.text += c == '\t' ? ' ' : static_cast<char>(c);
            i += 1;
            width += 1;
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            shown.text += {'\\', 'x', digits[c >> 4], digits[c & 15]};
            i += 1;
            width += 4;
        }
    }
    if (i < line.size()) {
        shown.text += "...";
        width += 3;
    }
    if (caretByte >= i) shown.caret = width;  // at the line's end, or past what is shown
    return shown;
}

char lowerOf(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool sameButCase(std::string_view lower, std::string_view b) {
    if (lower.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (lower[i] != lowerOf(b[i])) return false;
    }
    return true;
}

// The optimal string alignment distance between `a` (in small letters) and
// `b` taken in small letters: a transposition of neighbours is one edit, as
// in the commonest slip of typing ("spdae"). Three rows suffice, kept in
// `rows`. Only a distance under `bound` matters, so the rows stop once two
// running are all at `bound` or more (no later one can be less) and `bound`
// is returned.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t bound, std::vector<std::size_t>& rows) {
    const std::size_t width = b.size() + 1;
    rows.assign(3 * width, 0);
    std::size_t* before = rows.data();
    std::size_t* previous = before + width;
    std::size_t* row = previous + width;
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    bool previousFar = bound == 0;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        bool far = row[0] >= bound;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const char bj = lowerOf(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (a[i - 1] == bj ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == lowerOf(b[j - 2]) && a[i - 2] == bj) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
            far = far && row[j] >= bound;
        }
        if (far && previousFar) return bound;
        previousFar = far;
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerOf(c);
    return out;
}

}  // namespace

const std::string FileName::none;

FileName::FileName(std::string_view name) {
    if (name.empty()) return;
    static std::mutex guard;
    static std::set<std::string, std::less<>> names;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = names.find(name);
    if (found == names.end()) found = names.emplace(name).first;
    name_ = &*found;
}

void Report::addSource(const std::string& file, std::string text) { sources_[file] = std::move(text); }

void Report::allow(const std::string& file, int line, const std::string& id) { allowed_.insert({file, line, id}); }

void Report::error(const Position& where, std::string message, std::string suggestion, std::vector<Note> notes) {
    items_.push_back({Severity::ERROR, where, "", std::move(message), std::move(suggestion), std::move(notes)});
    ++errors_;
}

void Report::warning(const Position& where, std::string id, std::string message, std::vector<Note> notes) {
    if (allowed_.count({where.file, where.line, id})) return;
    items_.push_back({Severity::WARNING, where, std::move(id), std::move(message), {}, std::move(notes)});
    ++warnings_;
}

std::string Report::summary(const std::string& file, bool warningsAsErrors) const {
    auto counted = [](int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    const int promoted = warningsAsErrors ? warnings_ : 0;
    const int errors = errors_ + promoted;
    std::string line = file;
    line += ": ";
    line += counted(errors, "error");
    if (promoted > 0) {
        const std::string which = promoted == 1 ? "a warning" : "warnings";
        const std::string many = promoted == errors ? "all of them " : std::to_string(promoted) + " of them ";
        line += " (";
        line += errors == 1 ? which : many + which;
        line += ", counted as ";
        line += promoted == 1 ? "an error" : "errors";
        line += " by --werror)";
    }
    line += ", ";
    line += counted(warnings_ - promoted, "warning");
    line += '\n';
    return line;
}

namespace {

std::string placed(const Position& where) {
    std::string out = where.file.str();
    if (where.line > 0) {
        out += ':' + std::to_string(where.line) + ':' + std::to_string(where.column);
    } else if (where.address) {
        out += ':';
        out += hex(*where.address);
    }
    return out;
}

}  // namespace

std::string Report::render(bool warningsAsErrors) const {
    std::string out;
    Lines lines;
    for (const Diagnostic& d : items_) {
        out += placed(d.where);
        const bool isError = d.severity == Severity::ERROR || warningsAsErrors;
        out += isError ? ": error: " : ": warning: ";
        out += d.message;
        if (!d.id.empty()) out += " [" + d.id + "]";
        out += '\n';
        const auto source = sources_.find(d.where.file);
        if (d.where.line > 0 && source != sources_.end()) {
            const Shown line = printable(lines.lineOf(source->second, d.where.line), d.where.column);
            out += "    " + line.text + '\n';
            out += "    " + std::string(line.caret, ' ') + "^\n";
        }
        for (const Note& note : d.notes) out += placed(note.where) + ": note: " + note.message + '\n';
    }
    return out;
}

namespace {

// A JSON value on one line, as nlohmann's compact dump writes it, except that
// strings are written as the toolkit writes every text (notation::jsonString):
// a byte that begins no printable character reads "\\xNN", so that a line is
// valid UTF-8 and safe on a terminal whatever bytes a file's name or a source
// holds.
void writeLine(const nlohmann::ordered_json& value, std::string& out) {
    if (value.is_string()) {
        out += jsonString(value.get_ref<const std::string&>());
    } else if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ',';
            out += jsonString(it.key());
            out += ':';
            writeLine(it.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ',';
            writeLine(*it, out);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

}  // namespace

std::string Report::renderJson(bool warningsAsErrors) const {
    using nlohmann::ordered_json;
    const auto number = [](int n) { return n > 0 ? ordered_json(n) : ordered_json(nullptr); };
    const auto text = [](const std::string& t) { return t.empty() ? ordered_json(nullptr) : ordered_json(t); };
    std::string out;
    for (const Diagnostic& d : items_) {
        const bool isError = d.severity == Severity::ERROR || warningsAsErrors;
        const Position& p = d.where;
        const bool placed = p.line > 0;
        ordered_json line = ordered_json::object();
        line["file"] = p.file.str();
        line["line"] = number(p.line);
        line["column"] = placed ? number(std::max(p.column, 1)) : nullptr;
        line["end_column"] = placed ? number(std::max(p.endColumn, std::max(p.column, 1) + 1)) : nullptr;
        line["address"] = p.address ? ordered_json(hex(*p.address)) : nullptr;
        line["severity"] = isError ? "error" : "warning";
        line["name"] = text(d.id);
        line["message"] = d.message;
        line["suggestion"] = text(d.suggestion);
        if (!d.notes.empty()) {
            ordered_json& related = line["related"] = ordered_json::array();
            for (const Note& note : d.notes) {
                const bool notePlaced = note.where.line > 0;
                related.push_back({{"file", note.where.file.str()},
                                   {"line", number(note.where.line)},
                                   {"column", notePlaced ? number(std::max(note.where.column, 1)) : nullptr},
                                   {"message", note.message}});
            }
        }
        writeLine(line, out);
        out += '\n';
    }
    return out;
}

// Nobody misspells a name this long expecting help, and measuring it against
// every name would cost more than it could give. Close means at most a third
// of the name wrong (and at least one edit allowed).
Nearest::Nearest(std::string_view name)
    : lower_(lowered(name)),
      measured_(name.size() <= 64),
      allowed_(std::max<std::size_t>(1, name.size() / 3)),
      bestDistance_(allowed_ + 1) {
    for (const char c : lower_) ++letters_[static_cast<unsigned char>(c)];
}

void Nearest::offer(const std::string& known) {
    if (!measured_ || exact_) return;
    if (sameButCase(lower_, known)) {
        exact_ = &known;
        return;
    }
    // A name whose length differs by more than the edits allowed is not measured.
    const std::size_t size = lower_.size();
    if ((known.size() > size ? known.size() - size : size - known.size()) > allowed_) return;
    // Every edit adds at most one letter the other has not, and takes away at
    // most one: the letters that do not pair up give a floor to the edits,
    // and most names are further from it than the best so far.
    std::size_t unpaired = 0;
    for (const char c : known) unpaired += letters_[static_cast<unsigned char>(lowerOf(c))]-- > 0 ? 0 : 1;
    for (const char c : known) ++letters_[static_cast<unsigned char>(lowerOf(c))];
    const std::size_t paired = known.size() - unpaired;
    if (std::max(unpaired, size - paired) >= bestDistance_) return;
    const std::size_t d = editDistance(lower_, known, bestDistance_, rows_);
    if (d < bestDistance_) {
        best_ = &known;
        bestDistance_ = d;
    }
}

std::string Nearest::best() const {
    if (exact_) return *exact_;
    return best_ ? *best_ : "";
}

std::string nearest(std::string_view name, const std::vector<std::string>& known) {
    Nearest near(name);
    for (const std::string& k : known) near.offer(k);
    return near.best();
}

std::string suggestion(std::string_view name, const std::vector<std::string>& known) {
    return didYouMean(nearest(name, known));
}

std::string didYouMean(const std::string& name) { return name.empty() ? "" : " (did you mean '" + name + "'?)"; }

}  // namespace diagnostics
