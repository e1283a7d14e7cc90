// The language server behind `gloam lsp`: JSON-RPC 2.0 over a byte stream,
// each message framed by a Content-Length header, for the game sources an
// editor has open. A document is checked as `gloam check` checks a file, by
// the same compiler and checker (the standard library included), and the
// names of the same compilation answer hover, definition, references,
// completion, the outline, rename and quick fixes.
//
// Positions: a line is what the compiler counts as one (up to a line feed);
// its characters are counted in UTF-8 bytes when the client offers
// "utf-8" in general.positionEncodings, else in UTF-16 code units. A
// document reaches the server as JSON text, so it is UTF-8 already (bytes a
// client could not decode arrive as its replacement characters); should a
// byte that begins no UTF-8 sequence be met all the same, it counts as one
// unit in either encoding, as the replacement character it stands for would
// in UTF-16.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "language/symbols.h"

namespace lsp {

using Json = nlohmann::json;

// ---- Framing (framing.cpp) ----------------------------------------------------
// "Content-Length: N\r\n" (other headers allowed and ignored) and a blank
// line, then N bytes of JSON.

struct Framing {
    std::string buffer;        // bytes read and not yet taken
    std::size_t skipping = 0;  // bytes still to drop of a message too long to hold
};

// The largest message body held: a 4 MiB document, every byte of it escaped.
inline constexpr std::size_t maxMessageBytes = 64 * 1024 * 1024;

enum class Framed { MESSAGE, INCOMPLETE, BROKEN };

// Takes the first whole message off the buffer into `body`. BROKEN: headers
// without a readable length, dropped (a body over the limit is dropped as it
// comes); INCOMPLETE: more bytes are needed.
Framed nextMessage(Framing& framing, std::string& body);
// A body with its header.
std::string framed(const std::string& body);

// ---- Positions (positions.cpp) ------------------------------------------------

enum class Encoding { UTF16, UTF8 };

// A text and where its lines start, as the compiler counts lines (a
// byte-order mark at the start is not part of line 1's columns).
struct Text {
    std::string bytes;
    std::vector<std::size_t> starts;
    std::size_t mark = 0;  // the byte-order mark's bytes
};
Text textOf(std::string bytes);

// A compiler place (line and byte column from 1) as an LSP position, and
// back; places past a line's end are taken at its end.
Json positionOf(const Text& text, int line, int column, Encoding encoding);
Json rangeOf(const Text& text, const diagnostics::Position& where, Encoding encoding);
// {line, column} of an LSP position, both from 1; nothing when malformed.
std::optional<std::pair<int, int>> placeOf(const Text& text, const Json& position, Encoding encoding);

// file:///a%20b <-> /a b; a URI of another scheme is its own name.
std::string pathOf(const std::string& uri);
std::string uriOf(const std::string& path);

// A text made valid UTF-8 for JSON: a byte that begins no UTF-8 sequence
// reads "\xNN".
std::string utf8(std::string_view bytes);

// ---- What is known of the language (reference.cpp) -----------------------------

// The line of the language's table of conditions or actions for a code:
// its names, its operands and what it tests or does.
struct CodeLine {
    std::string_view names;  // "`attr_or`, `attr_and`"
    std::string_view operands;
    std::string_view meaning;
};
const CodeLine* codeLine(std::string_view name, bool condition);
std::vector<CodeLine> codeLines(bool condition);

// The flags that mean something to the interpreter.
struct FlagMeaning {
    int number;
    std::string_view name;
    std::string_view meaning;
};
const FlagMeaning* flagMeaning(std::string_view name);
std::vector<FlagMeaning> flagMeanings();

// The keywords a line may start with.
std::vector<std::string_view> lineKeywords();

// ---- Documents (documents.cpp) ------------------------------------------------

// A document's check, as `gloam check` makes it, and its names.
struct Analysis {
    std::vector<diagnostics::Diagnostic> diagnostics;
    language::SourceSymbols symbols;
};
Analysis analyse(const std::string& file, std::string_view text);

struct Document {
    std::string uri;
    // The name the compiler gives its places: the path of a file: URI, or
    // the library's own name for its copy.
    std::string file;
    Text text;
    long version = 0;
    bool dirty = true;  // changed since its diagnostics were published
    std::optional<Analysis> analysis;
    long analysed = -1;  // the version analysed
};

// The document's analysis, made when its text is newer.
const Analysis& analysisOf(Document& document);

// ---- Answers (hover.cpp, names.cpp, completion.cpp, edits.cpp) ------------------
// Each takes the request's params and the document it names, and returns
// the result (null for nothing). A request that cannot be done throws
// Refused.

struct Refused {
    int code;
    std::string message;
};

Json diagnosticsOf(Document& document);
Json hover(Document& document, const Json& params);
Json definition(Document& document, const Json& params);
Json references(Document& document, const Json& params);
Json completion(Document& document, const Json& params);
Json documentSymbols(Document& document, const Json& params);
Json prepareRename(Document& document, const Json& params);
Json rename(Document& document, const Json& params);
Json codeActions(Document& document, const Json& params);

// The use of a name at a request's position, or nullptr.
const language::Use* useAt(Document& document, const Json& params);
// Where a place of a source or of the library is, as an LSP location.
Json locationOf(const Document& document, const diagnostics::Position& where);

// ---- The server (server.cpp) --------------------------------------------------

struct Options {
    std::string libraryCopy;  // the file name of the library's read-only copy
    std::string version;      // the server's, for initialize
};

// The server's one state, program-wide.
struct State {
    Options options;
    Encoding encoding = Encoding::UTF16;
    bool initialized = false;
    bool shutdown = false;
    bool exited = false;
    std::vector<Document> documents;
    std::string libraryUri;      // of the library's copy; empty when it could not be written
    std::string libraryProblem;  // why it could not, said to the client once it is initialized
    Text library;                // the library's source, for positions in it
    long published = 0;          // diagnostics published, for the benchmark
    long dropped = 0;            // checks dropped for a newer change
};
extern State state;

// A fresh state.
void reset(const Options& options);
// Handles one message's body; what the server sends goes on `out`, framed.
void handle(const std::string& body, std::string& out);
// Checks the documents changed since they were last published, one at a
// time, and publishes their diagnostics. After each check the messages that
// came meanwhile are handled (`handleWaiting`); when one of them changed the
// document again, the check is stale: it is dropped, and the newer text is
// checked instead.
void publishChanged(std::string& out, const std::function<void()>& handleWaiting);

// Serves the streams until "exit" or the end of the input; the exit status.
int serve(int input, std::ostream& output, const Options& options);

}  // namespace lsp
