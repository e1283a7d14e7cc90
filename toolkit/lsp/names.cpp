// Answers about the name at a position: what it is, where it is declared,
// where it is used, and the outline of the document's names.
#include <algorithm>

#include "database/database.h"
#include "lsp/lsp.h"

namespace lsp {

namespace {

using language::Symbol;
using language::SymbolKind;
using language::Use;

constexpr int wholeLine = 1 << 30;  // a column past the end of any line

// The column just past the name. A use without a usable end column counts as one column wide:
// column 5 with end 0 gives 6.
int endOf(const Use& use) {
    return use.where.endColumn > use.where.column ? use.where.endColumn : use.where.column + 1;
}

std::string quoted(const std::string& text) {
    std::string q = "\"";
    q.append(utf8(text)).append("\"");
    return q;
}

std::string listed(const std::vector<std::string>& items, bool quote) {
    std::string out;
    // The separator goes before each item but the first, so two quoted items read "north", "n".
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + (quote ? quoted(item) : utf8(item));
    return out;
}

// What a name is, in Markdown: its kind, name and number, then what its
// declaration says.
std::string describe(const Symbol& s) {
    std::string out = "**" + std::string(language::kindName(s.kind)) + "** `" + s.name + "`";
    // A negative number means the symbol has none to show. For a rule, the start of its name
    // decides the wording: "every" gives a status entry, anything else a response entry.
    if (s.number >= 0) {
        out += s.kind == SymbolKind::RULE ? s.name.rfind("every", 0) == 0 ? ", status entry " : ", response entry "
               : s.kind == SymbolKind::ATTRIBUTE ? ", bit "
                                                 : ", number ";
        out += std::to_string(s.number);
    }
    if (s.fromLibrary) out += ", from the standard library";
    out += "\n";
    const auto line = [&out](const std::string& what, const std::string& value) {
        // An empty value leaves its line out. The two spaces at the end are Markdown's line break,
        // without which the lines would run together into one paragraph.
        if (!value.empty()) out += "\n" + what + ": " + value + "  ";
    };
    switch (s.kind) {
        case SymbolKind::LOCATION:
            line("Text", quoted(s.text));
            line("Exits", s.exits.empty() ? "none" : listed(s.exits, false));
            break;
        case SymbolKind::OBJECT:
            line("Text", quoted(s.text));
            line("Starts", s.start);
            line("Nouns", s.nouns.empty() ? "none" : listed(s.nouns, true));
            break;
        case SymbolKind::WORD:
        case SymbolKind::DIRECTION:
            line("Texts", s.synonyms.empty() ? "none" : listed(s.synonyms, true));
            break;
        case SymbolKind::FLAG:
            line("Starts at", std::to_string(s.value));
            if (const FlagMeaning* meaning = flagMeaning(s.name))
                line("To the interpreter", std::string(meaning->meaning));
            break;
        case SymbolKind::MESSAGE:
            line("Text", quoted(s.text));
            // The quoted text above is shown even when empty, since its quotes make it non-empty;
            // this line appears only for a message the interpreter prints itself.
            if (!s.printed.empty()) line("Printed by the interpreter", std::string(s.printed));
            break;
        default:
            break;
    }
    return out;
}

// A condition's or action's line of the language's table, under its header.
std::string describe(const database::CodeInfo& code, bool condition) {
    std::string name(code.name);
    // The name is shown, and looked up in the table, in lower case.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string out = std::string("**") + (condition ? "condition" : "action") + "** `" + name + "`, code " +
                      std::to_string(code.code) + "\n";
    // A code without a row in the table still gets its heading with name and number.
    if (const CodeLine* row = codeLine(name, condition)) {
        out += condition ? "\n| Condition | Operands | Passes when |\n" : "\n| Action | Operands | Effect |\n";
        out += "|---|---|---|\n| " + std::string(row->names) + " | " + std::string(row->operands) + " | " +
               std::string(row->meaning) + " |\n";
    }
    return out;
}

// Null both where there is no name and where the name is a condition or action, as those have no
// symbol and so no declaration to go to.
const Symbol* symbolAt(Document& document, const Json& params) {
    const Use* use = useAt(document, params);
    if (!use || use->code) return nullptr;
    return &analysisOf(document).symbols.symbols[use->symbol];
}

// The numbers are the protocol's own symbol kinds, so they must not be renumbered. The switch has
// no default; the return after it serves values outside the enumeration.
int symbolKindOf(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::LOCATION:
            return 2;  // Module
        case SymbolKind::OBJECT:
            return 19;  // Object
        case SymbolKind::WORD:
            return 20;  // Key
        case SymbolKind::DIRECTION:
            return 20;
        case SymbolKind::FLAG:
            return 13;  // Variable
        case SymbolKind::ATTRIBUTE:
            return 7;  // Property
        case SymbolKind::MESSAGE:
            return 15;  // String
        case SymbolKind::RULE:
            return 24;  // Event
    }
    return 13;
}

}  // namespace

// The lookup that hover, definition, references and both rename requests start from. The pointer
// leads into the cached analysis, so it must not be kept once the document's version changes. A
// malformed position is refused, while a place without a name gives null.
const Use* useAt(Document& document, const Json& params) {
    const std::optional<std::pair<int, int>> place = placeOf(document.text, params.at("position"), state.encoding);
    if (!place) throw Refused{-32602, "a position is a line and a character, each a whole number from 0"};
    const auto [line, column] = *place;
    // The binary search needs this document's uses first and sorted by line; uses in other files
    // count as not before the line, so they end the search.
    const std::vector<Use>& uses = analysisOf(document).symbols.uses;
    // The author's places come first, in order of lines.
    auto it = std::lower_bound(uses.begin(), uses.end(), line,
                               [&](const Use& u, int l) { return u.where.file == document.file && u.where.line < l; });
    const Use* atEnd = nullptr;  // a name the position is just past, as while typing it
    for (; it != uses.end() && it->where.file == document.file && it->where.line == line; ++it) {
        // A name that covers the position wins over one that ends there. With names at columns 3
        // to 6 and 6 to 9, ends excluded, column 6 first marks the former as atEnd, then returns
        // the latter.
        if (it->where.column <= column && column < endOf(*it)) return &*it;
        if (column == endOf(*it)) atEnd = &*it;
    }
    return atEnd;
}

Json hover(Document& document, const Json& params) {
    const Use* use = useAt(document, params);
    if (!use) return nullptr;
    // The choice must be made on the code first: only a use without one has a symbol to describe.
    const std::string text =
        use->code ? describe(*use->code, use->condition) : describe(analysisOf(document).symbols.symbols[use->symbol]);
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", rangeOf(document.text, use->where, state.encoding)}};
}

Json definition(Document& document, const Json& params) {
    const Symbol* s = symbolAt(document, params);
    if (!s || s->where.line == 0) return nullptr;
    // Null too for a library symbol when no copy of the library could be written.
    return locationOf(document, s->where);
}

Json references(Document& document, const Json& params) {
    const Use* use = useAt(document, params);
    if (!use || use->code) return nullptr;
    const auto context = params.find("context");
    // Without a context that asks for them, declarations are left out.
    const bool declarations =
        context != params.end() && context->is_object() && context->value("includeDeclaration", false);
    Json all = Json::array();
    for (const Use& u : analysisOf(document).symbols.uses) {
        // Compared by symbol index, so the same spelling used for another kind does not count.
        // Uses in other files are kept here, unlike in rename.
        if (u.code || u.symbol != use->symbol || (u.declaration && !declarations)) continue;
        const Json location = locationOf(document, u.where);
        // A place in the library has no location when its copy is missing, and is passed over.
        if (!location.is_null()) all.push_back(location);
    }
    return all;
}

Json documentSymbols(Document& document, const Json&) {
    Json all = Json::array();
    for (const Symbol& s : analysisOf(document).symbols.symbols) {
        if (s.fromLibrary || s.where.file != document.file || s.where.line == 0) continue;
        const int first = s.whole.line > 0 ? s.whole.line : s.where.line;
        // From the declaration's first line to the end of its last.
        const Json range = {{"start", positionOf(document.text, first, 1, state.encoding)},
                            {"end", positionOf(document.text, std::max(s.lastLine, first), wholeLine, state.encoding)}};
        Json detail = std::string(language::kindName(s.kind));
        if (s.number >= 0) detail = detail.get<std::string>() + " " + std::to_string(s.number);
        // The protocol wants the selection range inside the full range, which is why the latter
        // runs from column 1 to the end of its last line.
        all.push_back({{"name", s.name},
                       {"detail", detail},
                       {"kind", symbolKindOf(s.kind)},
                       {"range", range},
                       {"selectionRange", rangeOf(document.text, s.where, state.encoding)}});
    }
    return all;
}

}  // namespace lsp
