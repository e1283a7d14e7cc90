// Edits the server proposes: a name renamed throughout its source, and the
// quick fix of every diagnostic that proposes a name or word.
#include <algorithm>

#include "lsp/lsp.h"

namespace lsp {

namespace {

using language::Symbol;
using language::SymbolKind;
using language::Use;

// The protocol's code for a well-formed request that cannot be carried out. Malformed parameters
// are refused with -32602 instead, so a client can tell the two apart.
constexpr int requestFailed = -32803;

// The symbol a rename at the position would rename; refused, with the
// reason, for anything that cannot be renamed in the author's source.
const Symbol& renamed(Document& document, const Json& params, const Use*& use) {
    // The use is handed back through the reference parameter because both callers need it beside
    // the symbol: prepareRename for its range, rename for its symbol index.
    use = useAt(document, params);
    if (!use) throw Refused{requestFailed, "there is no name here to rename"};
    // Must come before the lookup below: a use that carries a code names a condition or action, so
    // its symbol index is not to be followed.
    if (use->code) throw Refused{requestFailed, "conditions and actions are the language's own names"};
    // A reference into the document's cached analysis. It holds while the version stays the same,
    // since analysisOf then returns the same object; that is also why rename can compare symbols
    // by address.
    const Symbol& s = analysisOf(document).symbols.symbols[use->symbol];
    if (s.kind == SymbolKind::RULE) throw Refused{requestFailed, "a rule has no name to rename"};
    if (s.fromLibrary) {
        throw Refused{requestFailed, "'" + s.name + "' is declared by the standard library, whose copy is read-only; " +
                                         "declare a " + std::string(language::kindName(s.kind)) +
                                         " of your own instead"};
    }
    // Two ways to be known to the interpreter: a symbol with a printed note, or a flag whose name
    // is in the table of flag meanings. Other flags can be renamed.
    if (!s.printed.empty() || (s.kind == SymbolKind::FLAG && flagMeaning(s.name))) {
        throw Refused{requestFailed, "the interpreter knows " + std::string(language::kindName(s.kind)) + " '" +
                                         s.name + "' by its number: its name is the language's"};
    }
    return s;
}

// Words share one set of names: a direction, a word and an object's nouns.
bool sameNames(SymbolKind a, SymbolKind b) {
    const auto wordish = [](SymbolKind k) {
        return k == SymbolKind::WORD || k == SymbolKind::DIRECTION || k == SymbolKind::OBJECT;
    };
    // Kinds outside the shared group clash only with their own kind, so a flag and a location may
    // have the same name, while a word and a direction may not.
    return a == b || (wordish(a) && wordish(b));
}

}  // namespace

// Makes the same checks as rename, through renamed, so a name that cannot be changed is refused
// before the user types a new one. The placeholder is the symbol's present name.
Json prepareRename(Document& document, const Json& params) {
    const Use* use = nullptr;
    const Symbol& s = renamed(document, params, use);
    return {{"range", rangeOf(document.text, use->where, state.encoding)}, {"placeholder", s.name}};
}

// Refuses in order: the place, the shape of newName, its spelling, then a clash with another
// symbol. Edits are built only when all four pass.
Json rename(Document& document, const Json& params) {
    const Use* use = nullptr;
    const Symbol& s = renamed(document, params, use);
    const auto given = params.find("newName");
    if (given == params.end() || !given->is_string()) throw Refused{-32602, "newName is the new name, a string"};
    const std::string name = given->get<std::string>();
    if (!language::isName(name)) {
        throw Refused{requestFailed, "'" + utf8(name) +
                                         "' is not a name: a name is letters, digits and '_', and does not start "
                                         "with a digit"};
    }
    const std::vector<Symbol>& symbols = analysisOf(document).symbols.symbols;
    // The symbol itself is passed over by address, so renaming it to its present name is no clash.
    // An object without nouns does not block a word or direction: with an object `lamp` that has
    // no nouns, a word may become `lamp`; once the object has a noun, it may not. Two objects
    // clash either way.
    const auto taken = std::find_if(symbols.begin(), symbols.end(), [&](const Symbol& other) {
        return &other != &s && other.name == name && sameNames(other.kind, s.kind) &&
               (other.kind != SymbolKind::OBJECT || s.kind == SymbolKind::OBJECT || !other.nouns.empty());
    });
    if (taken != symbols.end()) {
        throw Refused{requestFailed,
                      "there is already a " + std::string(language::kindName(taken->kind)) + " '" + name + "'"};
    }
    Json edits = Json::array();
    for (const Use& u : analysisOf(document).symbols.uses) {
        // Uses match by symbol index, not by spelling, so an equal name of another kind is left
        // alone. Declarations are included, and places in other files are skipped because all
        // edits go under this document's URI.
        if (u.code || u.symbol != use->symbol || u.where.file != document.file) continue;
        edits.push_back({{"range", rangeOf(document.text, u.where, state.encoding)}, {"newText", name}});
    }
    return {{"changes", {{document.uri, edits}}}};
}

Json codeActions(Document& document, const Json& params) {
    const std::optional<std::pair<int, int>> from =
        placeOf(document.text, params.at("range").at("start"), state.encoding);
    const std::optional<std::pair<int, int>> to = placeOf(document.text, params.at("range").at("end"), state.encoding);
    // placeOf gives nothing for a malformed position, and both ends are needed below.
    if (!from || !to) throw Refused{-32602, "a range is two positions"};
    Json actions = Json::array();
    // Built from the same cached analysis as the loop below, so each diagnostic there has its
    // published form here.
    const Json published = diagnosticsOf(document);
    for (const diagnostics::Diagnostic& d : analysisOf(document).diagnostics) {
        if (d.suggestion.empty() || d.where.file != document.file || d.where.line < from->first ||
            d.where.line > to->first) {
            continue;
        }
        // The diagnostic as it was published, so that the client ties the
        // fix to it.
        Json diagnostic;
        for (const Json& p : published) {
            // The published message went through utf8, so the raw one must too before they are
            // compared. If several are equal in message and range, the last is kept.
            if (p.value("message", "") == utf8(d.message) &&
                p["range"] == rangeOf(document.text, d.where, state.encoding)) {
                diagnostic = p;
            }
        }
        // The suggestion replaces the diagnostic's whole range.
        const Json edit = {{"range", rangeOf(document.text, d.where, state.encoding)}, {"newText", utf8(d.suggestion)}};
        Json action = {{"title", "Change to '" + utf8(d.suggestion) + "'"},
                       {"kind", "quickfix"},
                       {"isPreferred", true},
                       {"edit", {{"changes", {{document.uri, Json::array({edit})}}}}}};
        // Still null when nothing matched; the fix is then offered without a diagnostic.
        if (!diagnostic.is_null()) action["diagnostics"] = Json::array({diagnostic});
        actions.push_back(action);
    }
    return actions;
}

}  // namespace lsp
