// Completion by what the position allows: keywords at the start of a line,
// conditions after `if`, actions in a rule's body, then names of the kind
// each operand takes, words after `on`, locations after `->` and `at`.
#include <algorithm>
#include <cctype>

#include "database/database.h"
#include "lsp/lsp.h"

namespace lsp {

namespace {

using language::Symbol;
using language::SymbolKind;

// std::tolower is undefined for negative values other than EOF, so each byte goes through unsigned
// char first; bytes of a non-ASCII name may be negative as plain char.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string raised(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The blank-separated words of a line's bytes; false when the bytes end
// inside a text or a comment, where nothing is completed.
bool wordsOf(std::string_view bytes, std::vector<std::string>& words) {
    // Blanks inside a text do not split it, and its quotes stay in the word, so a caller can tell
    // a text from a name by the first byte.
    bool inText = false;
    std::string word;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inText) {
            // The byte after a backslash is skipped and not kept, so an escaped quote does not end
            // the text.
            if (c == '\\') ++i;
            if (c == '"') inText = false;
            word += c;
            continue;
        }
        // The words completed before the comment stay in `words`; blockAt ignores the result and
        // relies on them.
        if (c == '#') return false;
        if (c == '"') inText = true;
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (inText) return false;
    if (!word.empty()) words.push_back(word);
    return true;
}

// What a line above declares: the first word of the nearest line that
// starts a declaration ("on", "location", ...), or empty. A `message` line
// in a rule's body is an action unless a name or pin and a text follow it.
std::string blockAt(const Text& text, std::size_t index) {
    static const std::string_view starts[] = {"location",  "object", "word",  "direction", "flag",
                                              "attribute", "on",     "every", "image"};
    // The search starts on the line above `index` and goes up, so the line being typed never
    // counts as its own block; on the first line the result is empty.
    while (index-- > 0) {
        const std::size_t end = index + 1 < text.starts.size() ? text.starts[index + 1] : text.bytes.size();
        std::vector<std::string> words;
        wordsOf(std::string_view(text.bytes).substr(text.starts[index], end - text.starts[index]), words);
        if (words.empty()) continue;
        const std::string first = lowered(words[0]);
        if (std::find(std::begin(starts), std::end(starts), first) != std::end(starts)) return first;
        // `message 12 "Hi"` has three words, a second that is no text and a last that is one, so
        // it declares; `message "Hi"` has two words, so it is an action and the search goes on
        // upwards.
        if (first == "message" && words.size() >= 3 && words[1][0] != '"' && words.back()[0] == '"') return first;
    }
    return {};
}

// Collects the answer's items. A label is listed once, and the first call to add it decides its
// kind and detail, so the order of calls matters where a keyword, a code and a symbol share a
// name.
struct Items {
    Json list = Json::array();
    std::vector<std::string> seen;

    void add(const std::string& label, int kind, const std::string& detail) {
        if (std::find(seen.begin(), seen.end(), label) != seen.end()) return;
        seen.push_back(label);
        list.push_back({{"label", label}, {"kind", kind}, {"detail", detail}});
    }
    // Offers the condition or action codes in lower case, the form looked up with codeLine; a code
    // without a row there is still offered, with a shorter detail.
    void codes(bool condition) {
        for (const database::CodeInfo& c : condition ? database::conditionCodes() : database::actionCodes()) {
            const std::string name = lowered(std::string(c.name));
            const CodeLine* row = codeLine(name, condition);
            add(name, 3,
                std::string(condition ? "condition" : "action") + (row ? ": " + std::string(row->meaning) : ""));
        }
    }
    // With `nounsOnly`, an object without nouns is left out, as in a rule's head; symbols of other
    // kinds are not affected. A negative number is left out of the detail.
    void names(const std::vector<Symbol>& symbols, std::initializer_list<SymbolKind> kinds, bool nounsOnly = false) {
        for (const Symbol& s : symbols) {
            if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) continue;
            if (nounsOnly && s.kind == SymbolKind::OBJECT && s.nouns.empty()) continue;
            std::string detail(language::kindName(s.kind));
            if (s.number >= 0) detail.append(" ").append(std::to_string(s.number));
            if (s.fromLibrary) detail += ", standard library";
            add(s.name, kindOf(s.kind), detail);
        }
    }
    // The values are the protocol's CompletionItemKind numbers, which a client uses to pick an
    // icon; they must not be renumbered.
    static int kindOf(SymbolKind kind) {
        switch (kind) {
            case SymbolKind::LOCATION:
                return 9;  // Module
            case SymbolKind::OBJECT:
                return 7;  // Class
            case SymbolKind::FLAG:
                return 6;  // Variable
            case SymbolKind::ATTRIBUTE:
                return 10;  // Property
            case SymbolKind::MESSAGE:
                return 21;  // Constant
            default:
                return 20;  // EnumMember: words
        }
    }
    void keyword(std::string_view word) { add(std::string(word), 14, "keyword"); }
};

// The names an operand of the kind takes.
void operandNames(Items& items, database::Operand kind, const std::vector<Symbol>& symbols) {
    using database::Operand;
    // A condition or action operand is itself a code, so the code names are offered; kinds without
    // names to offer add nothing.
    switch (kind) {
        case Operand::LOCATION:
            return items.names(symbols, {SymbolKind::LOCATION});
        case Operand::OBJECT:
            return items.names(symbols, {SymbolKind::OBJECT});
        case Operand::FLAG:
            return items.names(symbols, {SymbolKind::FLAG});
        case Operand::MESSAGE:
            return items.names(symbols, {SymbolKind::MESSAGE});
        case Operand::MASK:
            return items.names(symbols, {SymbolKind::ATTRIBUTE});
        case Operand::CONDITION:
            return items.codes(true);
        case Operand::ACTION:
            return items.codes(false);
        default:
            return;
    }
}

// The operands of a condition or action line after its name (`words`
// without `if`), and the names the next one takes.
void operandOf(Items& items, const std::vector<std::string>& words, bool condition,
               const std::vector<Symbol>& symbols) {
    // `words` must hold at least the code's name. The database's names are in upper case, so the
    // typed word is raised before the lookup; an unknown name gives no items.
    const database::CodeInfo* info =
        condition ? database::conditionNamed(raised(words[0])) : database::actionNamed(raised(words[0]));
    if (!info) return;
    // Names joined by '|' are one operand.
    std::size_t index = 0;
    // `index` ends as the number of operands already written, which is also the zero-based index
    // of the next. `attr_any lamp` gives 1, so the second operand is offered.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] != "|" && words[i - 1] != "|") ++index;
    }
    // After a trailing `|` the operand is still open: `attr_any lamp lit |` counts 2 and steps
    // back to 1, so attributes are offered again.
    if (words.size() > 1 && words.back() == "|") --index;
    // The first operand may itself name a code, and operandsOf is given that code to work out the
    // kinds; -1 means there is none.
    int inner = -1;
    if (words.size() > 1) {
        const database::CodeInfo* code =
            condition ? database::conditionNamed(raised(words[1])) : database::actionNamed(raised(words[1]));
        if (code) inner = code->code;
    }
    const database::ListKind list = condition ? database::ListKind::CONDITIONS : database::ListKind::ACTIONS;
    const database::Operands kinds = database::operandsOf(list, *info, inner);
    // Once all operands are written, `index` reaches the count and nothing more is offered.
    if (index < static_cast<std::size_t>(kinds.count)) operandNames(items, kinds.kinds[index], symbols);
}

}  // namespace

// Answers a completion request: splits the line up to the cursor into words, drops the unfinished
// one, and chooses the items from the words left and the block the line stands in. The branches
// run from the most specific position to the general case of an action's operands, so their order
// matters.
Json completion(Document& document, const Json& params) {
    const std::optional<std::pair<int, int>> place = placeOf(document.text, params.at("position"), state.encoding);
    // -32602 is JSON-RPC's code for invalid parameters.
    if (!place) throw Refused{-32602, "a position is a line and a character, each a whole number from 0"};
    // placeOf counts lines and columns from 1, while `starts` is indexed from 0; a line past the
    // end gets an empty list.
    const std::size_t index = static_cast<std::size_t>(place->first - 1);
    Items items;
    if (index >= document.text.starts.size()) return {{"isIncomplete", false}, {"items", items.list}};
    // The first line's words begin after the `mark` bytes at the head of the text, which would
    // otherwise stick to its first word.
    const std::size_t start = document.text.starts[index] + (index == 0 ? document.text.mark : 0);
    const std::string_view before =
        std::string_view(document.text.bytes).substr(start, static_cast<std::size_t>(place->second - 1));
    std::vector<std::string> words;
    // An empty list is a normal answer here, not an error.
    if (!wordsOf(before, words)) return {{"isIncomplete", false}, {"items", items.list}};
    // The word being typed is what is completed.
    if (!before.empty() && before.back() != ' ' && before.back() != '\t' && !words.empty()) words.pop_back();
    const std::vector<Symbol>& symbols = analysisOf(document).symbols.symbols;
    const std::string first = words.empty() ? "" : lowered(words[0]);
    const std::string block = blockAt(document.text, index);
    const bool inRule = block == "on" || block == "every";
    // Nothing but perhaps an unfinished word stands on the line. That word is not used to filter,
    // so with `set_f` typed the whole list is still sent.
    if (words.empty()) {
        for (const std::string_view k : lineKeywords()) items.keyword(k);
        if (inRule) {
            items.keyword("if");
            items.codes(false);
        }
        if (block == "object") {
            items.keyword("noun");
            items.keyword("attributes");
        }
        // A location's exit lines begin with a direction or another word, so these are offered
        // beside the keywords.
        if (block == "location") items.names(symbols, {SymbolKind::DIRECTION, SymbolKind::WORD});
    } else if (words.back() == "->" || (first == "object" && lowered(words.back()) == "at")) {
        // This test comes before those on the first word, so a place is offered after `->`
        // whatever the line begins with.
        items.names(symbols, {SymbolKind::LOCATION});
    } else if (first == "attributes") {
        items.names(symbols, {SymbolKind::ATTRIBUTE});
    } else if (first == "on" || (first == "every" && words.size() >= 3 && lowered(words[2]) == "on")) {
        // A rule's head takes two words after `on`. `on take` has 2 words, below 3, so the noun is
        // still offered; `every turn on` adds two words in front, which moves the limit to 5.
        if (words.size() < (first == "on" ? 3u : 5u)) {
            items.names(symbols, {SymbolKind::DIRECTION, SymbolKind::WORD, SymbolKind::OBJECT}, true);
            items.add("*", 14, "any word, or none");
        }
    } else if (first == "every") {
        // Lines with `on` as their third word were taken above, so what is left is completed
        // towards `every turn on`.
        items.keyword(words.size() == 1 ? "turn" : "on");
    } else if (first == "use") {
        items.keyword(words.size() == 1 ? "standard" : "without");
    } else if (first == "wrap") {
        items.keyword("off");
    } else if (first == "case") {
        items.keyword("any");
        items.keyword("exact");
    } else if (first == "if" && inRule) {
        if (words.size() == 1) {
            items.codes(true);
        } else {
            // The leading `if` is dropped, so that the condition's name is the first word, as
            // operandOf expects.
            operandOf(items, std::vector<std::string>(words.begin() + 1, words.end()), true, symbols);
        }
    } else if (inRule) {
        // Any other line in a rule's body is read as an action with its operands; outside a rule
        // such a line gets no items.
        operandOf(items, words, false, symbols);
    }
    // `isIncomplete` is false because the list is whole: the client may narrow it as more is typed
    // without asking again.
    return {{"isIncomplete", false}, {"items", items.list}};
}

}  // namespace lsp
