// A document's check, made as `gloam check` makes it for a file, and its
// diagnostics as the protocol publishes them.
#include <algorithm>

#include "check/check.h"
#include "decoder/decoder.h"
#include "language/language.h"
#include "language/library.h"
#include "loader/loader.h"
#include "lsp/lsp.h"

namespace lsp {

Analysis analyse(const std::string& file, std::string_view text) {
    Analysis analysis;
    // The library's copy, opened from a definition, is the library: no game
    // of its own to check, and its names are the library's.
    if (file == language::standardLibraryFile) {
        analysis.symbols = language::librarySymbols();
        return analysis;
    }
    diagnostics::Report report;
    // The tools read no larger file, and say so in these words.
    if (text.size() > loader::maxInputBytes) {
        report.error({file}, "'" + file + "' is larger than 4 MiB, more than any game file needs");
        analysis.diagnostics = report.items();
        return analysis;
    }
    const std::optional<language::Compiled> compiled = language::compile(file, text, report);
    if (compiled && compiled->game.objects.empty()) {
        // A raw image is checked as the database it is.
        decoder::Decoded decoded = decoder::decode(compiled->image.file());
        for (const decoder::Fault& f : decoded.faults) report.error({file, 0, 0, f.address}, f.message);
        check::playProblems(decoded.game, decoded.symbols, report);
    } else if (compiled) {
        check::playProblems(compiled->game, compiled->symbols, report);
    }
    analysis.diagnostics = report.items();
    analysis.symbols = language::symbolsOf(file, text);
    return analysis;
}

const Analysis& analysisOf(Document& document) {
    if (!document.analysis || document.analysed != document.version) {
        document.analysis = analyse(document.file, document.text.bytes);
        document.analysed = document.version;
    }
    return *document.analysis;
}

Json locationOf(const Document& document, const diagnostics::Position& where) {
    // The library's lines are named by its name, or by its copy's path.
    const bool library =
        language::fromLibrary(where) || (!state.libraryUri.empty() && uriOf(where.file) == state.libraryUri);
    if (library) {
        if (state.libraryUri.empty()) return nullptr;
        return {{"uri", state.libraryUri}, {"range", rangeOf(state.library, where, state.encoding)}};
    }
    if (where.file == document.file) {
        return {{"uri", document.uri}, {"range", rangeOf(document.text, where, state.encoding)}};
    }
    // A file the server does not hold: its bytes counted as characters.
    const Json at = {{"line", std::max(where.line, 1) - 1}, {"character", std::max(where.column, 1) - 1}};
    return {{"uri", uriOf(where.file)}, {"range", {{"start", at}, {"end", at}}}};
}

namespace {

Json diagnosticOf(const Document& document, const diagnostics::Diagnostic& d) {
    // A place in another file (or in a database) is shown at the start.
    const diagnostics::Position where = d.where.file == document.file ? d.where : diagnostics::Position{};
    Json out = {{"range", rangeOf(document.text, where, state.encoding)},
                {"severity", d.severity == diagnostics::Severity::ERROR ? 1 : 2},
                {"source", "gloam"},
                {"message", utf8(d.message)}};
    if (!d.id.empty()) out["code"] = d.id;
    if (!d.suggestion.empty()) out["data"] = {{"suggestion", utf8(d.suggestion)}};
    Json related = Json::array();
    for (const diagnostics::Note& note : d.notes) {
        Json location = locationOf(document, note.where);
        if (!location.is_null()) related.push_back({{"location", location}, {"message", utf8(note.message)}});
    }
    if (!related.empty()) out["relatedInformation"] = related;
    return out;
}

}  // namespace

Json diagnosticsOf(Document& document) {
    Json all = Json::array();
    for (const diagnostics::Diagnostic& d : analysisOf(document).diagnostics) all.push_back(diagnosticOf(document, d));
    return all;
}

}  // namespace lsp
