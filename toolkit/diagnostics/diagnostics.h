// Diagnostics of the toolkit: errors and warnings collected with their place,
// rendered as "FILE:LINE:COLUMN: error: MESSAGE" with the source line and a
// caret, or "FILE:0xADDR: error: MESSAGE" for a place in a database image.
// Every tool collects all problems of a run before it reports them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace diagnostics {

enum class Severity { WARNING, ERROR };

// The name of a source file, held once for every place in it: a source of
// 4 MiB has hundreds of thousands of places and a handful of files. Names
// are kept for the life of the process and compared by their text.
class FileName {
public:
    FileName() = default;
    FileName(std::string_view name);  // NOLINT(google-explicit-constructor): a name is a file name
    FileName(const std::string& name) : FileName(std::string_view(name)) {}  // NOLINT(google-explicit-constructor)
    FileName(const char* name) : FileName(std::string_view(name)) {}         // NOLINT(google-explicit-constructor)

    const std::string& str() const { return *name_; }
    operator const std::string&() const { return *name_; }  // NOLINT(google-explicit-constructor)
    bool empty() const { return name_->empty(); }

    friend bool operator==(const FileName& a, const FileName& b) { return a.name_ == b.name_; }
    friend bool operator==(const FileName& a, std::string_view b) { return *a.name_ == b; }
    friend bool operator==(const FileName& a, const std::string& b) { return *a.name_ == b; }
    friend bool operator==(const FileName& a, const char* b) { return *a.name_ == b; }
    friend auto operator<=>(const FileName& a, const FileName& b) { return a.name_->compare(*b.name_) <=> 0; }

private:
    static const std::string none;
    const std::string* name_ = &none;
};

// A place in a source (line and column from 1, counted in bytes) or in an
// image (address); neither for a problem of a whole file. `endColumn` is the
// column just past what is meant (0 when only its start is known).
struct Position {
    FileName file;
    int line = 0;
    int column = 0;
    std::optional<std::uint16_t> address = std::nullopt;
    int endColumn = 0;
};

// A place that explains a diagnostic: the library rule that a game's line
// shadows, the earlier declaration of a name.
struct Note {
    Position where;
    std::string message;
};

struct Diagnostic {
    Severity severity;
    Position where;
    std::string id;  // a warning's name, for "# allow NAME"; empty for errors
    std::string message;
    std::string suggestion = {};  // the name or text meant, when the message proposes one
    std::vector<Note> notes = {};
};

class Report {
public:
    // Sources are kept so that each message can show its line.
    void addSource(const std::string& file, std::string text);
    // A warning with this id at this file and line is dropped.
    void allow(const std::string& file, int line, const std::string& id);

    void error(const Position& where, std::string message, std::string suggestion = {}, std::vector<Note> notes = {});
    void warning(const Position& where, std::string id, std::string message, std::vector<Note> notes = {});

    bool hasErrors() const { return errors_ > 0; }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    const std::vector<Diagnostic>& items() const { return items_; }

    // Every diagnostic in the order found, each with its source line and caret
    // when it has one, then its notes ("FILE:LINE:COLUMN: note: MESSAGE");
    // warnings read as errors when asked.
    std::string render(bool warningsAsErrors = false) const;
    // The same diagnostics for editors and CI: one JSON object a line, with
    // "file", "line", "column", "end_column" (null where the place has none),
    // "address", "severity", "name", "message" and "suggestion", and
    // "related" (a list of objects with "file", "line", "column" and
    // "message") when it has notes.
    std::string renderJson(bool warningsAsErrors = false) const;
    // "FILE: 1 error, 2 warnings", the line under the diagnostics, with the
    // warnings --werror counts as errors said as such.
    std::string summary(const std::string& file, bool warningsAsErrors = false) const;

private:
    std::vector<Diagnostic> items_;
    std::map<std::string, std::string> sources_;
    std::set<std::tuple<std::string, int, std::string>> allowed_;
    int errors_ = 0;
    int warnings_ = 0;
};

// The known name nearest to a misspelt one, or an empty string when none is
// close: one that differs only in case first, then the fewest edits (a
// letter changed, added, dropped, or two neighbours swapped), at most a
// third of the name (none for a name over 64 bytes).
std::string nearest(std::string_view name, const std::vector<std::string>& known);
// The same, for names offered one at a time, with no list made of them.
class Nearest {
public:
    explicit Nearest(std::string_view name);
    void offer(const std::string& known);
    std::string best() const;

private:
    std::string lower_;                   // the name in small letters
    bool measured_;                       // whether the name is short enough to measure
    std::size_t allowed_;                 // the most edits that count as close
    const std::string* exact_ = nullptr;  // the first known name that differs only in case
    const std::string* best_ = nullptr;   // else the first with the fewest edits
    std::size_t bestDistance_;
    std::vector<std::size_t> rows_;   // the three rows of the distance, reused
    std::array<int, 256> letters_{};  // how many of each byte the name in small letters holds
};
// " (did you mean 'x'?)" for the nearest known name, or an empty string.
std::string suggestion(std::string_view name, const std::vector<std::string>& known);
// " (did you mean 'x'?)" for a name already chosen, or an empty string.
std::string didYouMean(const std::string& name);

}  // namespace diagnostics
