// The parser: lines of tokens into declarations. A declaration starts with
// its keyword; the lines after it are its body until the next one. The parser
// knows the shape of each line only; names are checked by the resolver.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "database/database.h"
#include "language/language.h"
#include "language/syntax.h"
#include "notation/notation.h"

namespace language {

namespace {

// Spelling and kind are kept apart because several spellings share a kind: "on" and "every" both
// give RULE, and "door" gives OBJECT. header() therefore receives the spelling as well, and uses
// it to tell a door from a plain object and the two forms of a rule apart.
struct Keyword {
    std::string_view name;
    DeclKind kind;
};

// Names must be in lower case, since keywordOf() lowers the token before comparing. The table also
// feeds the suggestions for misspelt words and keywords(), so a new entry reaches those by itself;
// a new kind needs a case in header(), and one in parseLine() if it has body lines.
constexpr Keyword declarationKeywords[] = {
    {"location", DeclKind::LOCATION},   {"object", DeclKind::OBJECT}, {"word", DeclKind::WORD},
    {"direction", DeclKind::DIRECTION}, {"flag", DeclKind::FLAG},     {"attribute", DeclKind::ATTRIBUTE},
    {"message", DeclKind::MESSAGE},     {"on", DeclKind::RULE},       {"every", DeclKind::RULE},
    {"image", DeclKind::IMAGE},         {"door", DeclKind::OBJECT},
};

// The words that mean something inside a line: after a declaration's keyword
// ("every turn on", an object's start place), or first on a body line (an
// object's "noun" and "attributes", a rule's "if" and "raw").
namespace inLine {
// These constants are compared with lowered tokens, so a spelling with a capital letter would
// never match.
constexpr std::string_view turn = "turn";
constexpr std::string_view at = "at";
constexpr std::string_view carried = "carried";
constexpr std::string_view worn = "worn";
constexpr std::string_view nowhere = "nowhere";
constexpr std::string_view noun = "noun";
constexpr std::string_view attributes = "attributes";
constexpr std::string_view condition = "if";
constexpr std::string_view raw = "raw";
constexpr std::string_view when = "when";
constexpr std::string_view otherwise = "otherwise";
constexpr std::string_view description = "description";
constexpr std::string_view orElse = "else";
constexpr std::string_view negated = "not";
constexpr std::string_view locked = "locked";
constexpr std::string_view open = "open";
constexpr std::string_view with = "with";
constexpr std::string_view from = "from";
constexpr std::string_view dark = "dark";
constexpr std::string_view light = "light";
// The list is read by keywords() alone. The parsing code uses the constants directly, so a word
// added above works without being listed here but is then absent from what keywords() returns.
constexpr std::string_view all[] = {turn,      at,   carried, worn,      nowhere,     noun,   attributes,
                                    condition, raw,  when,    otherwise, description, orElse, negated,
                                    locked,    open, with,    from,      dark,        light};
}  // namespace inLine

// The lines that set up a whole game, each on a line of its own before the
// first declaration (`use standard without help`, `wrap 64`, `case any`), and
// a library's `part NAME [if used]`, and the words they take.
namespace setting {
constexpr std::string_view use = "use";
constexpr std::string_view wrap = "wrap";
constexpr std::string_view letterCase = "case";
constexpr std::string_view part = "part";
// Only these four are recognised at the start of a line by settingOf(). The words below them have
// a meaning only after one of these and stay free as names elsewhere.
constexpr std::string_view all[] = {use, wrap, letterCase, part};
constexpr std::string_view standard = "standard";
constexpr std::string_view without = "without";
constexpr std::string_view off = "off";
constexpr std::string_view any = "any";
constexpr std::string_view exact = "exact";
constexpr std::string_view used = "used";
constexpr std::string_view words[] = {standard, without, off, any, exact, used};
// Both bounds are allowed widths: 10 and 255 pass wrapLine(), 9 and 256 are reported as out of
// range.
constexpr int narrowest = 10;
constexpr int widest = 255;
}  // namespace setting

// Recognises a setting or part line by its first token, in any letter case. A quoted text that
// spells "use" has another token kind and is not matched.
std::optional<std::string_view> settingOf(const Token& t) {
    if (t.kind != TokenKind::WORD) return std::nullopt;
    const std::string word = lower(t.text);
    for (std::string_view s : setting::all) {
        // The view returned is the constant's, not the local string's: a view of `word` would
        // dangle as soon as the function returns.
        if (s == word) return s;
    }
    return std::nullopt;
}

// Matches a token against the declaration keywords in any letter case. It looks at the token
// alone; parseLine() decides whether the place of the line makes it an exit or an action instead.
std::optional<DeclKind> keywordOf(const Token& t) {
    if (t.kind != TokenKind::WORD) return std::nullopt;
    const std::string word = lower(t.text);
    for (const Keyword& k : declarationKeywords) {
        if (k.name == word) return k.kind;
    }
    return std::nullopt;
}

// Builds the candidates for diagnostics::nearest(). `more` adds the words that one kind of body
// knows. Called without it, the list is also how unknownKeyword() and stepLine() decide whether a
// suggested word would have ended the body.
std::vector<std::string> keywordNames(std::initializer_list<std::string_view> more = {}) {
    std::vector<std::string> names;
    for (const Keyword& k : declarationKeywords) names.emplace_back(k.name);
    for (std::string_view s : setting::all) names.emplace_back(s);
    for (std::string_view m : more) names.emplace_back(m);
    return names;
}

std::vector<std::string> codeNames(bool conditions) {
    std::vector<std::string> names;
    for (const database::CodeInfo& c : conditions ? database::conditionCodes() : database::actionCodes()) {
        // Lowered because the misspelt word is lowered before the comparison; names left in
        // another case would look further from it than they are.
        names.push_back(lower(std::string(c.name)));
    }
    // "raw" is accepted both as an action and after "if", so it is a candidate whichever table was
    // chosen.
    names.emplace_back(inLine::raw);
    return names;
}

// Names a token inside an error message. The content of a text is left out, and a longer token is
// cut: one of 41 characters shows its first 40 and "...", one of 40 is shown whole.
std::string shown(const Token& t) {
    if (t.kind == TokenKind::TEXT) return "a text";
    return "'" + (t.text.size() > 40 ? t.text.substr(0, 40) + "..." : t.text) + "'";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A plain hexadecimal number of 1 to `digits` digits, or -1.
long hexValue(const std::string& s, std::size_t digits) {
    // The limit on length also keeps the sum small: four digits give at most 65535. For "1F" the
    // loop goes from 1 to 16 * 1 + 15 = 31, while "1G" gives -1. Since -1 marks failure, callers
    // test for a negative value and not for zero, which is a valid number.
    if (s.empty() || s.size() > digits) return -1;
    long v = 0;
    for (char c : s) {
        if (hexDigit(c) < 0) return -1;
        v = 16 * v + hexDigit(c);
    }
    return v;
}

// Reads the tokens of one line from left to right.
class LineReader {
public:
    // The reader keeps references to the line and the problems and copies neither, so both must
    // outlive it. parseLine() makes one reader for each line, which is what starts the position
    // and the error mark afresh.
    LineReader(const Line& line, Problems& problems) : line_(line), problems_(problems) {}

    bool done() const { return next_ >= line_.tokens.size(); }
    // Looks at a token without consuming it. Past the end it gives a null pointer, which lets the
    // isSymbol(), isWord() and isText() tests be asked at any distance without checking the length
    // first.
    const Token* peek(std::size_t ahead = 0) const {
        return next_ + ahead < line_.tokens.size() ? &line_.tokens[next_ + ahead] : nullptr;
    }
    // Precondition: a token is left, so callers test done() or one of the is...() questions first.
    // The reference points into the line's own tokens and stays good after later calls.
    const Token& take() { return line_.tokens[next_++]; }
    Position where(const Token& t) const { return problems_.at(line_.number, t.column, t.end); }
    // The place of the next token, or just behind the last one when the line is used up: a last
    // word "turn" at column 5 gives column 9. A last token with no characters still counts as one
    // column. The line must have at least one token.
    Position here() const {
        if (const Token* t = peek()) return where(*t);
        const Token& last = line_.tokens.back();
        return problems_.at(line_.number, last.column + static_cast<int>(std::max<std::size_t>(last.text.size(), 1)));
    }
    bool isSymbol(const char* s, std::size_t ahead = 0) const {
        const Token* t = peek(ahead);
        return t && t->kind == TokenKind::SYMBOL && t->text == s;
    }
    bool isWord(std::size_t ahead = 0) const {
        const Token* t = peek(ahead);
        return t && t->kind == TokenKind::WORD;
    }
    bool isText(std::size_t ahead = 0) const {
        const Token* t = peek(ahead);
        return t && t->kind == TokenKind::TEXT;
    }
    // A number is a WORD token too, so a name is a word that does not read as a number. isWord()
    // must come first: it ensures that the pointer from peek() is not null.
    bool isName(std::size_t ahead = 0) const { return isWord(ahead) && !isNumber(peek(ahead)->text); }

    // Reports an error at the next token (or the line's end); false always,
    // for `return fail(...)`.
    bool fail(const std::string& message, const std::vector<std::string>& meant = {}) {
        if (reported_) return false;  // one error per line
        reported_ = true;
        // A misspelt word of the line's own ("trun" for "turn") is named.
        const std::string nearest = isName() ? diagnostics::nearest(lower(peek()->text), meant) : "";
        // The error is placed at the next token not yet taken, so a caller that wants the wrong
        // token named must call fail() before taking it.
        problems_.syntaxError(
            here(), message + (done() ? "" : ", found " + shown(*peek())) + diagnostics::didYouMean(nearest), nearest);
        return false;
    }

    // Reports directly instead of through fail(), so it neither heeds nor sets the mark for one
    // error per line. `after` names the piece just read. Callers that must not keep a faulty line
    // store their result only when this returns true.
    bool expectEnd(const std::string& after) {
        if (done()) return true;
        problems_.syntaxError(here(), "expected the end of the line after " + after + ", found " + shown(*peek()));
        return false;
    }

    // Reads one name, number, text or '*'. An empty result has two meanings: nothing fitting was
    // there, with no report yet, or a malformed number was found and reported. Callers may call
    // fail() in both cases. The token is consumed only on success, so fail() can still point at
    // it.
    std::optional<Ref> ref() {
        const Token* t = peek();
        if (!t) return std::nullopt;
        Ref r;
        r.where = where(*t);
        if (t->kind == TokenKind::TEXT) {
            r.kind = Ref::TEXT;
            r.text = t->text;
        } else if (t->kind == TokenKind::SYMBOL && t->text == "*") {
            r.kind = Ref::STAR;
        } else if (t->kind == TokenKind::WORD && isNumber(t->text)) {
            r.kind = Ref::NUMBER;
            r.number = numberValue(t->text);
            if (r.number < 0) {
                problems_.syntaxError(r.where, "malformed number '" + t->text + "'");
                // Marks the line as reported, so that the caller's own fail() on the empty result
                // adds no second error for the same number.
                reported_ = true;
                return std::nullopt;
            }
            // The spelling is kept beside the value, so the number can later be shown as it was
            // written.
            r.text = t->text;
        } else if (t->kind == TokenKind::WORD) {
            r.kind = Ref::NAME;
            r.text = t->text;
        } else {
            return std::nullopt;
        }
        ++next_;
        return r;
    }

    // "@N" when it comes next; false on an error.
    bool pin(Declaration& d) {
        // A pin is optional, so its absence is success and consumes nothing. This lets header()
        // chain name, pin and text with one condition and stop at the first piece that is wrong.
        if (!isSymbol("@")) return true;
        const Token& at = take();
        if (!isWord() || !isNumber(peek()->text)) return fail("expected a number after '@'");
        const Token& n = take();
        d.pin = numberValue(n.text);
        d.pinText = n.text;
        // The pin's position is that of the '@', while a malformed number is reported at the
        // number itself.
        d.pinWhere = where(at);
        if (*d.pin < 0) {
            problems_.syntaxError(where(n), "malformed number '" + n.text + "'");
            return false;
        }
        return true;
    }

    // The texts that follow, each kept apart.
    std::vector<TextItem> texts() {
        // May return an empty list without an error. Whether a text is required is for the caller
        // to decide: words may have none on their first line, while a noun line must have at least
        // one.
        std::vector<TextItem> items;
        while (isText()) {
            const Token& t = take();
            items.push_back({t.text, where(t)});
        }
        return items;
    }

    // The texts that follow, joined into one; false when there is none.
    bool joinedText(Declaration& d) {
        std::vector<TextItem> items = texts();
        if (items.empty()) return fail("expected a text in double quotes");
        // The joined text keeps the position of its first piece. "ab" followed by "cd" becomes one
        // item "abcd", with nothing put between the pieces; a space must be written inside one of
        // the quotes.
        d.texts = {items[0]};
        for (std::size_t i = 1; i < items.size(); ++i) d.texts[0].bytes += items[i].bytes;
        return true;
    }

    // Reads parts joined by '|': `a | b | 3` gives one operand with three parts in the order
    // written. With no first part the result is empty and nothing need have been reported; after a
    // '|' the error is reported here, and the caller's own fail() then stays silent.
    std::optional<Operand> operand() {
        Operand op;
        op.where = here();
        std::optional<Ref> r = ref();
        if (!r) return std::nullopt;
        op.parts.push_back(*r);
        while (isSymbol("|")) {
            take();
            std::optional<Ref> more = ref();
            if (!more) {
                fail("expected a name or number after '|'");
                return std::nullopt;
            }
            op.parts.push_back(*more);
        }
        return op;
    }

private:
    const Line& line_;
    Problems& problems_;
    std::size_t next_ = 0;
    // Set by fail() and by a malformed number in ref(). It silences later calls of fail() on this
    // line only.
    bool reported_ = false;
};

// Reads line by line with the last declaration in the tree as the open one, to which body lines
// are added. An instance serves for one run, because run() moves the tree out of it.
class Parser {
public:
    Parser(Problems& problems, bool library) : problems_(problems), library_(library) {}

    Tree run(const std::vector<Line>& lines) {
        // A declaration is some hundreds of bytes: room for those the lines
        // begin, not the slack of a vector grown one at a time, and for what
        // lowering the world and joining the library add (a few for each
        // declaration, the library's own), so that the vector never moves
        // to a second copy. Room never filled costs address space, not memory.
        std::size_t declared = 0;
        // Only an estimate: it looks at the first token without its context, so a "message" action
        // inside a rule is counted as well. Too high a count merely reserves more room.
        for (const Line& line : lines) declared += !line.tokens.empty() && keywordOf(line.tokens[0]) ? 1 : 0;
        // With 100 lines counted, the room is 100 + 50 + 512 = 662 declarations.
        tree_.declarations.reserve(declared + declared / 2 + 512);
        for (const Line& line : lines) {
            if (problems_.pastLimit(line.number)) break;
            parseLine(line);
        }
        // An image is normally checked when the next declaration or setting begins. The last one
        // has no such line after it, so the check is made here.
        finishImage();
        return std::move(tree_);
    }

private:
    // What a line of texts alone continues.
    enum class Continues { NOTHING, JOINED, SYNONYMS, NOUNS, STEP_TEXT, DESCRIPTION, REFUSAL };

    Problems& problems_;
    // Decides which lines of the setting group are allowed: `part` only in a library, the other
    // three only in a game.
    bool library_;
    // Where the accepted `case` line stood, needed to name its line when a second one comes. It
    // belongs to the parser and is not part of the resulting settings.
    Position caseWhere_;
    Tree tree_;
    // Tells which text the next line of texts is added to. A line that is not texts alone first
    // resets it, and the code that reads that line sets it again if a text may go on. A line of
    // texts leaves it unchanged, so a text can run over several lines.
    Continues continues_ = Continues::NOTHING;
    // After an unknown keyword the lines up to the next declaration belong
    // to nothing known: they are skipped without a word.
    bool skipping_ = false;
    // A setting or a part line ends the declaration before it: the lines
    // after it belong to no body.
    bool afterSetting_ = false;

    // The open declaration is the last in the vector. The pointer is valid only until the next
    // push_back, so it is fetched anew for each line and not stored in the parser.
    Declaration* current() { return tree_.declarations.empty() ? nullptr : &tree_.declarations.back(); }

    void parseLine(const Line& line) {
        LineReader r(line, problems_);
        const Token& first = *r.peek();
        if (first.kind == TokenKind::TEXT && std::all_of(line.tokens.begin(), line.tokens.end(),
                                                         [](const Token& t) { return t.kind == TokenKind::TEXT; })) {
            // Under an unknown keyword even a stray text is passed over silently, since it
            // probably belongs to what the misspelt line would have declared.
            if (!skipping_) continueTexts(r);
            return;
        }
        // The order of the tests below matters: lines of texts, then settings, then declarations,
        // then the lines of the open body. Each earlier test leaves out the lines that its keyword
        // only seems to begin.
        const std::optional<DeclKind> keyword = keywordOf(first);
        // After a setting or part line there is no open body, although the tree still holds the
        // earlier declarations. Without this a stray line would be added to the declaration above
        // the setting.
        Declaration* body = afterSetting_ ? nullptr : current();
        if (settingOf(first) && !(body && body->kind == DeclKind::LOCATION && r.isSymbol("->", 1))) {
            // Must run before anything is added to the tree: finishImage() looks at the last
            // declaration, and a new one pushed first would hide an image that is too short.
            finishImage();
            continues_ = Continues::NOTHING;
            skipping_ = false;
            afterSetting_ = true;
            settingLine(r);
            return;
        }
        // What is skipped may have been a rule or a location: its message
        // actions and exits are skipped with it.
        const bool inRule = skipping_ || (body && body->kind == DeclKind::RULE);
        // In a rule, "message NAME" and "message TEXT" are the action; a
        // declaration has a pin or a name followed by its text.
        const bool messageAction = inRule && keyword == DeclKind::MESSAGE && !r.isSymbol("@", 1) &&
                                   !(r.isName(1) && (r.isSymbol("@", 2) || r.isText(2)));
        // A word named like a keyword still makes an exit: "on -> hall".
        const bool exitFirst = (skipping_ || (body && body->kind == DeclKind::LOCATION)) && r.isSymbol("->", 1);
        // Inside a rule, `message hello` and `message "Hi"` are steps, while `message hello "Hi"`
        // and `message @5 "Hi"` reach declaration() and end the rule. `on -> hall` under a
        // location goes on to exitLine(). In an image, a first token that reads as an address is
        // left to imageLine().
        if (keyword && !messageAction && !exitFirst &&
            !(body && body->kind == DeclKind::IMAGE && hexValue(first.text, 4) >= 0)) {
            finishImage();
            continues_ = Continues::NOTHING;
            skipping_ = false;
            afterSetting_ = false;
            declaration(*keyword, r);
            return;
        }
        // This line is not made of texts alone, so it breaks any text begun before it. The reset
        // comes before the body's method, which may then open a new text of its own.
        continues_ = Continues::NOTHING;
        if (skipping_) return;
        if (!body) {
            unknownKeyword(r, keywordNames());
            return;
        }
        // Four kinds have lines of their own. The rest, such as flags and messages, take at most
        // lines of texts, which were handled above, so any other line under them is an unknown
        // keyword.
        switch (body->kind) {
            case DeclKind::LOCATION:
                exitLine(*body, r);
                break;
            case DeclKind::OBJECT:
                objectLine(*body, r);
                break;
            case DeclKind::RULE:
                stepLine(*body, r);
                break;
            case DeclKind::IMAGE:
                imageLine(*body, r);
                break;
            default:
                // A message with a name and a text, written in the middle of a rule, is a
                // declaration and closes the rule. The next step would then be called an unknown
                // keyword, which hides the cause, so this case gets its own explanation and points
                // back to the message.
                if (endedRule(*body, first)) {
                    problems_.syntaxError(r.where(first),
                                          "unknown keyword " + shown(first) + ": the message declared on " + "line " +
                                              std::to_string(body->where.line) +
                                              " ended the rule (the action is 'message NAME' or 'message \"TEXT\"')");
                    // Set directly and not through skip(): the word after an action or condition
                    // is an operand, not a name that the line would have declared. The remaining
                    // steps of the rule are then passed over without further errors.
                    skipping_ = true;
                    return;
                }
                unknownKeyword(r, keywordNames());
                break;
        }
    }

    // ---- Settings and parts -------------------------------------------------

    void settingLine(LineReader& r) {
        const Token& keyword = r.take();
        // The optional can be read without a test because parseLine() comes here only after
        // settingOf() accepted this same token.
        const std::string_view which = *settingOf(keyword);
        const Position where = r.where(keyword);
        // Parts are handled before the test for a library, which refuses all the other settings
        // there.
        if (which == setting::part) {
            partLine(r, where);
            return;
        }
        if (library_) {
            problems_.error(where, "'" + keyword.text + "' belongs in a game, not in a library");
            return;
        }
        // Any declaration, even one whose header had an error, closes the place for settings,
        // because declaration() adds it to the tree regardless.
        if (!tree_.declarations.empty()) {
            problems_.error(where,
                            "'" + keyword.text + "' belongs at the top of the source, before the first declaration");
            return;
        }
        if (which == setting::use) useLine(r, where);
        if (which == setting::wrap) wrapLine(r, where);
        if (which == setting::letterCase) caseLine(r, where);
    }

    static std::string alreadySet(const std::string& what, const Position& at) {
        return what + " is already set on line " + std::to_string(at.line);
    }

    void useLine(LineReader& r, const Position& where) {
        Settings& s = tree_.settings;
        // The position doubles as the mark that the library is in use. It is set only after a
        // whole correct line, so a faulty `use` does not make a later correct one a duplicate.
        if (s.library) {
            std::string message = "the library is already used on line ";
            problems_.error(where, message.append(std::to_string(s.library->line)));
            return;
        }
        if (!r.isWord() || lower(r.peek()->text) != setting::standard) {
            r.fail("expected the library's name, 'standard'");
            return;
        }
        r.take();
        std::vector<Ref> leftOut;
        if (r.isWord() && lower(r.peek()->text) == setting::without) {
            r.take();
            while (r.isName()) leftOut.push_back(*r.ref());
            // `without` promises at least one part; with no name after it the line is an error and
            // the library is not marked as used.
            if (leftOut.empty()) {
                r.fail("expected the names of the library's parts to leave out");
                return;
            }
        }
        if (!r.expectEnd(leftOut.empty() ? "'use standard'" : "the parts left out")) return;
        s.library = where;
        s.leftOut = std::move(leftOut);
    }

    void wrapLine(LineReader& r, const Position& where) {
        Settings& s = tree_.settings;
        // A line number above zero marks the width as set. The width itself could not tell, since
        // `wrap off` is accepted without changing it.
        if (s.wrapWhere.line > 0) {
            problems_.error(where, alreadySet("the width", s.wrapWhere));
            return;
        }
        if (r.isWord() && lower(r.peek()->text) == setting::off) {
            r.take();
        } else if (r.isWord() && isNumber(r.peek()->text)) {
            const Token& n = r.take();
            const long width = numberValue(n.text);
            // The tests are on the long value, before it is narrowed to int below. A negative
            // result, which stands for a malformed number elsewhere in this parser, is caught here
            // too and shown as it was written.
            if (width < setting::narrowest || width > setting::widest) {
                std::string message = "a width of ";
                message.append(numberAsWritten(n.text)).append(" is out of range ");
                message.append(std::to_string(setting::narrowest))
                    .append(" to ")
                    .append(std::to_string(setting::widest));
                problems_.error(r.where(n), message);
                return;
            }
            s.wrap = static_cast<int>(width);
        } else {
            r.fail("expected the width to wrap texts at, or 'off'");
            return;
        }
        // The position is kept only when nothing follows the width, so a second `wrap` line after
        // a faulty one is not reported as a repetition.
        if (r.expectEnd("the width")) s.wrapWhere = where;
    }

    void caseLine(LineReader& r, const Position& where) {
        Settings& s = tree_.settings;
        if (s.anyCase) {
            problems_.error(where, alreadySet("how words match", caseWhere_));
            return;
        }
        const std::string word = r.isWord() ? lower(r.peek()->text) : "";
        if (word != setting::any && word != setting::exact) {
            r.fail("expected 'any' (words in any case) or 'exact' (as written)");
            return;
        }
        r.take();
        if (!r.expectEnd("'case " + word + "'")) return;
        s.anyCase = word == setting::any;
        caseWhere_ = where;
    }

    void partLine(LineReader& r, const Position& where) {
        if (!library_) {
            problems_.error(where, "parts belong in a library; a game leaves them out with 'use standard without'");
            return;
        }
        if (!r.isName()) {
            r.fail("expected the name of the part");
            return;
        }
        // The part is built locally and added only once the whole line is right. Declarations take
        // the index of the last part added, so after a faulty part line they still count to the
        // part before it.
        LibraryPart part{r.take().text, false, where};
        if (r.isWord() && lower(r.peek()->text) == inLine::condition) {
            r.take();
            if (!r.isWord() || lower(r.peek()->text) != setting::used) {
                r.fail("expected 'used' after 'if'");
                return;
            }
            r.take();
            part.ifUsed = true;
        }
        if (!r.expectEnd("the part's name")) return;
        tree_.parts.push_back(part);
    }

    // Whether a condition or action follows a message declared inside a rule.
    bool endedRule(const Declaration& body, const Token& first) const {
        const std::size_t n = tree_.declarations.size();
        // Only a rule directly before the message counts, which is the next to last declaration,
        // hence the need for at least two. With a rule, a message and then a step, the message is
        // at n - 1 and the rule at n - 2.
        if (body.kind != DeclKind::MESSAGE || n < 2 || tree_.declarations[n - 2].kind != DeclKind::RULE) return false;
        if (first.kind != TokenKind::WORD) return false;
        const std::string word = lower(first.text);
        // "if" and "raw" are words of the language and are tested apart from the tables of codes,
        // which are looked up in upper case below.
        if (word == inLine::condition || word == inLine::raw) return true;
        const std::string code = upper(first.text);
        return database::actionNamed(code) || database::conditionNamed(code);
    }

    // A line that starts with no keyword its place knows. Unless the word
    // meant is one of the body's own (`known` beyond the declarations), the
    // lines under it are skipped, and the name it would have declared
    // raises no further error.
    void unknownKeyword(LineReader& r, const std::vector<std::string>& known) {
        // The keyword is taken before anything else so that skip() finds the next token, the name
        // that the line would have declared.
        const Token& t = r.take();
        if (t.kind != TokenKind::WORD) {
            problems_.syntaxError(r.where(t), "expected a declaration, found " + shown(t));
            skip(r);
            return;
        }
        const std::string meant = diagnostics::nearest(lower(t.text), known);
        problems_.syntaxError(r.where(t), "unknown keyword " + shown(t) + diagnostics::didYouMean(meant), meant);
        const std::vector<std::string> declarations = keywordNames();
        // With no suggestion, or one that starts a declaration or setting, the open body is taken
        // to have ended. If `objct lamp` is matched to "object", the lines below are skipped and
        // "lamp" is recorded. If a word under an object is matched to "noun", only this line is
        // lost and the body goes on.
        if (meant.empty() || std::find(declarations.begin(), declarations.end(), meant) != declarations.end()) skip(r);
    }

    // Expects the keyword to have been taken. A name follows in most declarations but need not;
    // without one only the skipping starts.
    void skip(LineReader& r) {
        skipping_ = true;
        if (r.isName()) tree_.skippedNames.insert(r.peek()->text);
    }

    void continueTexts(LineReader& r) {
        // The pointer is not null in any case but NOTHING: the other values are set while a
        // declaration is being read or is open, and that declaration is the last in the tree when
        // the next line arrives.
        Declaration* d = current();
        std::vector<TextItem> items = r.texts();
        switch (continues_) {
            case Continues::JOINED:
                // The bytes are added with nothing between them, just as texts in a row on one
                // line are joined.
                for (const TextItem& t : items) d->texts[0].bytes += t.bytes;
                return;
            case Continues::SYNONYMS:
                // Synonyms stay separate items, each with its own position, unlike the joined
                // texts of a location or message.
                d->texts.insert(d->texts.end(), items.begin(), items.end());
                return;
            case Continues::NOUNS:
                d->object->nouns.insert(d->object->nouns.end(), items.begin(), items.end());
                return;
            case Continues::STEP_TEXT:
                // Follows the last part of the last operand of the last step. stepLine() sets this
                // state only when that part is a text and the step was stored, so each back() here
                // has an element.
                for (const TextItem& t : items) stepsOf(*d).back().operands.back().parts.back().text += t.bytes;
                return;
            case Continues::DESCRIPTION:
                for (const TextItem& t : items) d->descriptions.back().text.bytes += t.bytes;
                return;
            case Continues::REFUSAL:
                for (const TextItem& t : items) d->exits.back().refusal->text += t.bytes;
                return;
            case Continues::NOTHING:
                break;
        }
        problems_.syntaxError(items[0].where, "a text on its own line continues nothing: it must follow a text");
    }

    void declaration(DeclKind kind, LineReader& r) {
        Declaration d;
        d.kind = kind;
        // The index of the latest part, or -1 when no part line came before. After two part lines
        // it is 1.
        d.part = static_cast<int>(tree_.parts.size()) - 1;
        const Token& keyword = r.take();
        d.where = r.where(keyword);
        const bool ok = header(d, lower(keyword.text), r);
        (void)ok;
        // The declaration is added even if its header failed. What was read before the error,
        // often the name, stays known, and the lines below still have a body to go to instead of
        // each raising an error.
        tree_.declarations.push_back(std::move(d));
    }

    bool name(Declaration& d, LineReader& r, const char* what) {
        // fail() always gives false, so the message and the result of the method are one
        // statement. `what` only fills in the message.
        if (!r.isName()) return r.fail(std::string("expected the name of the ") + what);
        const Token& t = r.take();
        d.name = t.text;
        d.nameWhere = r.where(t);
        return true;
    }

    // Reads the rest of a declaration's first line in a fixed order: name, pin, text, then what
    // the kind adds. `keyword` is the spelling in lower case. Each piece is stored in `d` as soon
    // as it is read, so an error later in the line does not lose the name.
    bool header(Declaration& d, const std::string& keyword, LineReader& r) {
        switch (d.kind) {
            case DeclKind::LOCATION:
                if (!name(d, r, "location") || !r.pin(d) || !r.joinedText(d)) return false;
                // Set before the end of the line is checked: a text on the next line still
                // continues this one when something wrong stands after it, and causes no second
                // error.
                continues_ = Continues::JOINED;
                return r.expectEnd("the location's text");
            case DeclKind::OBJECT:
                if (!name(d, r, keyword == "door" ? "door" : "object") || !r.pin(d) || !r.joinedText(d)) return false;
                // The text may go on below even when a place or door words follow it: after
                // `object lamp "A brass" at hall`, a line with " lamp" alone adds to the object's
                // text and not to the place.
                continues_ = Continues::JOINED;
                if (keyword == "door") return doorHeader(d, r);
                return objectPlace(d, r);
            case DeclKind::WORD:
            case DeclKind::DIRECTION:
                if (!name(d, r, d.kind == DeclKind::WORD ? "word" : "direction") || !r.pin(d)) return false;
                // No text is needed here, so `word lamp` alone is complete, and synonyms may
                // follow on lines of their own.
                d.texts = r.texts();
                continues_ = Continues::SYNONYMS;
                return r.expectEnd("the word's texts");
            case DeclKind::FLAG:
                if (!name(d, r, "flag") || !r.pin(d)) return false;
                if (r.isSymbol("=")) {
                    r.take();
                    // Any reference is taken as the value, since only the shape of the line is
                    // checked here.
                    std::optional<Ref> v = r.ref();
                    if (!v) return r.fail("expected the flag's value after '='");
                    d.value = *v;
                }
                return r.expectEnd("the flag");
            case DeclKind::ATTRIBUTE:
                if (!name(d, r, "attribute") || !r.pin(d)) return false;
                return r.expectEnd("the attribute");
            case DeclKind::MESSAGE:
                // A message may have no name. The result can be ignored because name() fails only
                // when isName() is false, which was just tested.
                if (r.isName()) name(d, r, "message");
                if (!r.pin(d) || !r.joinedText(d)) return false;
                continues_ = Continues::JOINED;
                return r.expectEnd("the message's text");
            case DeclKind::RULE:
                return ruleHeader(d, keyword, r);
            case DeclKind::IMAGE:
                return r.expectEnd("'image' (its bytes follow on the next lines)");
        }
        return false;
    }

    bool objectPlace(Declaration& d, LineReader& r) {
        // The place is optional; without one the object keeps the place it was created with.
        if (r.done()) return true;
        const std::string word = r.isWord() ? lower(r.peek()->text) : "";
        if (word == inLine::at) {
            r.take();
            std::optional<Ref> at = r.ref();
            // A location may be given by name or by number. A text or '*' has the shape of a
            // reference too, so these two must be refused explicitly.
            if (!at || at->kind == Ref::TEXT || at->kind == Ref::STAR) return r.fail("expected a location after 'at'");
            d.object->place = Place::AT;
            d.object->placeAt = *at;
        } else if (word == inLine::carried || word == inLine::worn || word == inLine::nowhere) {
            r.take();
            d.object->place = word == inLine::carried ? Place::CARRIED
                              : word == inLine::worn  ? Place::WORN
                                                      : Place::NOWHERE;
        } else {
            return r.fail("expected the object's start place: 'at LOCATION', 'carried', 'worn' or 'nowhere'",
                          {std::string(inLine::at), std::string(inLine::carried), std::string(inLine::worn),
                           std::string(inLine::nowhere)});
        }
        return r.expectEnd("the object's start place");
    }

    // `door NAME "TEXT" [open | locked] [with KEY]`: a door starts shut and
    // unlocked unless it says otherwise; its place is its exits.
    bool doorHeader(Declaration& d, LineReader& r) {
        Door door;
        const std::string word = r.isWord() ? lower(r.peek()->text) : "";
        // One word sets both marks, so a door can be open or locked but not both. The word must
        // come before `with`; written after the key, it is reported by the check for the end of
        // the line.
        if (word == inLine::open || word == inLine::locked) {
            r.take();
            door.open = word == inLine::open;
            door.locked = word == inLine::locked;
        }
        if (r.isWord() && lower(r.peek()->text) == inLine::with) {
            r.take();
            if (!r.isName()) return r.fail("expected the key's object after 'with'");
            // A key is accepted for any door, locked or not, but only by name: a number is refused
            // by the test above.
            door.key = r.ref();
        }
        // Stored before the test for a missing key, so that the object counts as a door either way
        // and the `from` lines under it are still understood.
        d.object->door = std::move(door);
        if (d.object->door->locked && !d.object->door->key)
            return r.fail("expected 'with' and the key of the locked door");
        return r.expectEnd(d.object->door->key ? "the door's key" : "the door's text");
    }

    // `from LOCATION WORD -> LOCATION`: an exit the door stands in.
    void doorSideLine(Declaration& d, LineReader& r) {
        r.take();
        DoorSide side;
        // Both ends of a door's exit must be names. A plain exit of a location is wider and takes
        // a number as its destination as well.
        std::optional<Ref> from = r.isName() ? r.ref() : std::nullopt;
        if (!from) {
            r.fail("expected the location the door's exit leads from");
            return;
        }
        side.from = *from;
        if (!wordRef(side.word, r)) return;
        if (!r.isSymbol("->")) {
            r.fail("expected '->' and the location the exit leads to");
            return;
        }
        r.take();
        std::optional<Ref> to = r.isName() ? r.ref() : std::nullopt;
        if (!to) {
            r.fail("expected the location the exit leads to");
            return;
        }
        side.to = *to;
        // The side is added only when all its pieces are there, so no half-filled side reaches the
        // tree.
        if (r.expectEnd("the door's exit")) d.object->door->sides.push_back(std::move(side));
    }

    // Reads a word as rules and exits use it, where '*' is allowed but a text is not. On failure
    // `into` keeps what it held.
    bool wordRef(Ref& into, LineReader& r) {
        std::optional<Ref> ref = r.ref();
        if (!ref || ref->kind == Ref::TEXT) return r.fail("expected a word name, a number or '*'");
        into = *ref;
        return true;
    }

    bool ruleHeader(Declaration& d, const std::string& keyword, LineReader& r) {
        // `every turn` may end there, or go on with `on` and words; that second form falls through
        // to the code for a plain `on` rule. The first keyword was already taken by declaration().
        if (keyword == "every") {
            if (!r.isWord() || lower(r.peek()->text) != inLine::turn) {
                return r.fail("expected 'turn' after 'every'", {std::string(inLine::turn)});
            }
            r.take();
            d.rule->everyTurn = true;
            if (r.done()) return true;
            if (!r.isWord() || lower(r.peek()->text) != "on") {
                return r.fail("expected 'on' or the end of the line", {"on"});
            }
            r.take();
        }
        if (!wordRef(d.rule->verb, r)) return false;
        // The second word is optional. If it is left out, the rule's noun keeps its initial value.
        if (!r.done() && !wordRef(d.rule->noun, r)) return false;
        return r.expectEnd("the rule's words");
    }

    // The steps a rule's next line adds to: its last case's, or its own.
    static std::vector<Step>& stepsOf(Declaration& d) {
        // Decided anew at each call, because a new `when` moves the target to that case. The
        // reference must not be kept while cases are added, as growing the list may move them.
        return d.rule->cases.empty() ? d.rule->steps : d.rule->cases.back().steps;
    }

    // `description "TEXT"` of an object, `description WORD "TEXT"` of a
    // location's scenery; the word taken first.
    void descriptionLine(Declaration& d, LineReader& r, bool withWord) {
        Description desc;
        desc.where = r.where(r.take());
        if (withWord) {
            std::optional<Ref> word = r.isWord() ? r.ref() : std::nullopt;
            // A number is a word token as well, so it is turned away here; '*' and texts were
            // already refused by isWord().
            if (!word || word->kind == Ref::NUMBER) {
                r.fail("expected the word of the scenery (a word's name) after 'description'");
                return;
            }
            desc.word = *word;
        }
        std::vector<TextItem> items = r.texts();
        if (items.empty()) {
            r.fail("expected the description's text in double quotes");
            return;
        }
        desc.text = items[0];
        for (std::size_t i = 1; i < items.size(); ++i) desc.text.bytes += items[i].bytes;
        if (!r.expectEnd("the description's text")) return;
        // Added and marked for continuation together. Had the line been refused, a text below it
        // would otherwise be joined to an earlier description.
        d.descriptions.push_back(std::move(desc));
        continues_ = Continues::DESCRIPTION;
    }

    // An exit's `if CONDITION [else REFUSAL]`: a condition's name and its
    // operands, or a flag's name alone (set) or after `not` (clear).
    bool exitCondition(ExitLine& e, LineReader& r) {
        Step s;
        s.condition = true;
        // "else" ends the condition wherever it stands as a bare word, so it cannot serve here as
        // an operand or as the name of a flag.
        const auto atElse = [&r] { return r.isWord() && lower(r.peek()->text) == inLine::orElse; };
        if (!r.isName() || atElse()) return r.fail("expected a condition or a flag's name after 'if'");
        const Token& first = r.take();
        s.where = r.where(first);
        const std::string code = upper(first.text);
        // The table of conditions is asked first, so a flag with the same name as a condition
        // cannot be tested by its name alone.
        if (database::conditionNamed(code)) {
            s.name = code;
            // Operands run up to "else" or the end of the line. Their number is not compared with
            // what the condition takes.
            while (!r.done() && !atElse()) {
                std::optional<Operand> op = r.operand();
                if (!op) return r.fail("expected an operand");
                s.operands.push_back(std::move(*op));
            }
        } else {
            Ref flag{Ref::NAME, first.text, 0, s.where};
            // The short form is written out as an ordinary condition step: `if lit` becomes
            // FLAG_SET with the operand `lit`, and `if not lit` becomes FLAG_CLEAR with the same
            // operand.
            s.name = "FLAG_SET";
            // "not" negates only when a name follows. In `if not` or `if not else "No."` it is
            // itself taken as the name of a flag.
            if (lower(first.text) == inLine::negated && r.isName() && !atElse()) {
                const Token& named = r.take();
                flag = {Ref::NAME, named.text, 0, r.where(named)};
                s.name = "FLAG_CLEAR";
            }
            s.operands.push_back({{flag}, flag.where});
        }
        e.condition = std::move(s);
        if (r.done()) return true;
        if (!atElse()) return r.fail("expected 'else' and the refusal, or the end of the line");
        r.take();
        if (!r.isText() && !r.isName()) return r.fail("expected the refusal after 'else': a text or a message's name");
        // Has a value for certain, since the test above found a text or a name next. Texts that
        // follow are joined to a text, but not to the name of a message.
        std::optional<Ref> refusal = r.ref();
        while (refusal->kind == Ref::TEXT && r.isText()) refusal->text += r.take().text;
        e.refusal = *refusal;
        return true;
    }

    void exitLine(Declaration& d, LineReader& r) {
        // A `->` behind the word makes the line an exit, so a word of the game may still be called
        // "dark" or, below, "description".
        if (r.isWord() && lower(r.peek()->text) == inLine::dark && !r.isSymbol("->", 1)) {
            const Position where = r.where(r.take());
            if (r.expectEnd("'dark'")) d.dark = where;
            return;
        }
        if (r.isWord() && lower(r.peek()->text) == inLine::description && !r.isSymbol("->", 1)) {
            descriptionLine(d, r, true);
            return;
        }
        if (!r.isSymbol("->", 1)) {
            unknownKeyword(r, keywordNames({inLine::description}));
            return;
        }
        ExitLine e;
        if (!wordRef(e.word, r)) return;
        // Takes the `->`, which the test above saw as the second token; wordRef() has consumed the
        // first.
        r.take();
        std::optional<Ref> to = r.ref();
        if (!to || to->kind == Ref::TEXT || to->kind == Ref::STAR) {
            r.fail("expected the location the exit leads to");
            return;
        }
        e.destination = *to;
        if (r.isWord() && lower(r.peek()->text) == inLine::condition) {
            r.take();
            // On an error the whole exit is dropped, so an exit does not lose its condition and
            // become one that is always open.
            if (!exitCondition(e, r)) return;
            // Must be read before the exit is moved into the list on the next line.
            const bool endsWithText = e.refusal && e.refusal->kind == Ref::TEXT;
            d.exits.push_back(std::move(e));
            if (endsWithText) continues_ = Continues::REFUSAL;
            return;
        }
        if (r.expectEnd("the exit")) d.exits.push_back(e);
    }

    void objectLine(Declaration& d, LineReader& r) {
        const std::string word = r.isWord() ? lower(r.peek()->text) : "";
        if (word == inLine::noun) {
            r.take();
            std::vector<TextItem> items = r.texts();
            if (items.empty()) {
                r.fail("expected the noun's texts");
                return;
            }
            // Several noun lines add up, in the order written, and lines of texts below them add
            // further ones.
            d.object->nouns.insert(d.object->nouns.end(), items.begin(), items.end());
            continues_ = Continues::NOUNS;
            r.expectEnd("the noun's texts");
        } else if (word == inLine::attributes) {
            r.take();
            std::optional<Operand> mask = r.operand();
            if (!mask) {
                r.fail("expected a mask of attribute names and numbers");
                return;
            }
            // A second mask is reported at its own position and then replaces the first; the two
            // are not combined.
            if (d.object->attributes) problems_.syntaxError(mask->where, "the object's attributes are already given");
            d.object->attributes = mask;
            r.expectEnd("the attributes");
        } else if (word == inLine::description) {
            descriptionLine(d, r, false);
        } else if (word == inLine::light) {
            r.take();
            if (!r.isWord() || lower(r.peek()->text) != inLine::when) {
                r.fail("expected 'when' and the attribute or flag that makes it give light");
                return;
            }
            r.take();
            if (!r.isName()) {
                r.fail("expected the attribute or flag that makes it give light");
                return;
            }
            d.object->lightWhen = r.ref();
            r.expectEnd("the light's attribute or flag");
        } else if (word == inLine::from && d.object->door) {
            // Only an object declared with `door` reaches this. Under a plain object, `from` is
            // reported as an unknown keyword.
            doorSideLine(d, r);
        } else {
            unknownKeyword(r, keywordNames({inLine::noun, inLine::attributes, inLine::description}));
        }
    }

    // `when CONDITION` or `otherwise` starts a case of the rule's block.
    // Only conditions, shared by every case, may come before the first; after
    // `otherwise` no case follows.
    bool caseLine(Declaration& d, LineReader& r, Step& s) {
        // Returns true only for `when` with a condition left to read, which stepLine() then reads
        // as the first step of the new case. False means that the line is finished, either by an
        // error or because `otherwise` is complete by itself.
        const std::string word = lower(r.peek()->text);
        const Position where = r.where(*r.peek());
        if (d.rule->everyTurn) return r.fail("a block of cases belongs to an 'on' rule, not to 'every turn'");
        if (!d.rule->cases.empty() && d.rule->cases.back().otherwise) {
            return r.fail("'otherwise' is the last case: no case follows it");
        }
        if (d.rule->cases.empty() &&
            std::any_of(d.rule->steps.begin(), d.rule->steps.end(), [](const Step& x) { return !x.condition; })) {
            return r.fail("only conditions shared by every case come before the first 'when'");
        }
        r.take();
        // From here on stepsOf() gives the steps of this case. It is added before the condition is
        // checked, so the actions below a faulty `when` are not mixed with the steps shared by all
        // cases.
        d.rule->cases.push_back({where, word == inLine::otherwise, {}});
        if (word == inLine::otherwise) {
            r.expectEnd("'otherwise'");
            return false;
        }
        if (r.done()) return r.fail("expected a condition after 'when'");
        s.condition = true;
        return true;
    }

    // Reads one condition or action with its operands. The start of the line sets `s.condition`,
    // which then chooses the table to look in and the wording of the errors. The step is stored
    // only at the end, so a faulty line leaves no partial step.
    void stepLine(Declaration& d, LineReader& r) {
        Step s;
        const std::string first = r.isWord() ? lower(r.peek()->text) : "";
        if (first == inLine::when || first == inLine::otherwise) {
            if (!caseLine(d, r, s)) return;
        } else if (first == inLine::condition) {
            r.take();
            s.condition = true;
            if (r.done()) {
                r.fail("expected a condition after 'if'");
                return;
            }
        }
        // A token is left here: the branches for "if" and "when" checked for one, and otherwise
        // nothing has been taken from the line yet.
        const Token& t = r.take();
        s.where = r.where(t);
        if (t.kind != TokenKind::WORD || isNumber(t.text)) {
            problems_.syntaxError(s.where, std::string("expected ") + (s.condition ? "a condition" : "an action") +
                                               ", found " + shown(t));
            return;
        }
        const std::string code = upper(t.text);
        if (lower(t.text) == inLine::raw) {
            // Holds for actions and, after "if", for conditions. It is tested before the tables,
            // so no lookup of the code is made.
            s.raw = true;
        } else if (!s.condition && database::conditionNamed(code)) {
            // A code found in the other table is known but misplaced, so the message says how to
            // write it instead of suggesting a similar word.
            problems_.syntaxError(s.where, "'" + t.text + "' is a condition: write 'if " + t.text + "'");
            return;
        } else if (s.condition && database::actionNamed(code)) {
            problems_.syntaxError(s.where, "'" + t.text + "' is an action, not a condition");
            return;
        } else if (!(s.condition ? database::conditionNamed(code) : database::actionNamed(code))) {
            const std::string kind = s.condition ? "condition" : "action";
            std::vector<std::string> known = codeNames(s.condition);
            if (!s.condition) {
                // Where an action is expected, the word may also be a misspelt "if" or the start
                // of the next declaration. After "if" neither can stand, so there the conditions
                // and "raw" are the only candidates.
                known.emplace_back(inLine::condition);
                for (const std::string& k : keywordNames()) known.push_back(k);
            }
            const std::string meant = diagnostics::nearest(lower(t.text), known);
            problems_.syntaxError(s.where, "unknown " + kind + " '" + t.text + "'" + diagnostics::didYouMean(meant),
                                  meant);
            // A misspelt declaration ends the rule as one would have ('message'
            // is an action as well, and keeps the rule going).
            const std::vector<std::string> declarations = keywordNames();
            if (!meant.empty() && std::find(declarations.begin(), declarations.end(), meant) != declarations.end() &&
                !database::actionNamed(upper(meant))) {
                skip(r);
            }
            return;
        }
        s.name = code;
        while (!r.done()) {
            std::optional<Operand> op = r.operand();
            if (!op) {
                r.fail("expected an operand");
                return;
            }
            // Texts in a row are one text, as everywhere.
            const auto lonelyText = [](const Operand& o) {
                return o.parts.size() == 1 && o.parts[0].kind == Ref::TEXT;
            };
            // Only operands that are a single text are joined: `message "a" "b"` has one operand
            // "ab". A text that is part of an operand with '|' stays apart, and so do texts with
            // another operand between them.
            if (lonelyText(*op) && !s.operands.empty() && lonelyText(s.operands.back())) {
                s.operands.back().parts[0].text += op->parts[0].text;
                continue;
            }
            s.operands.push_back(std::move(*op));
        }
        // Worked out before the step is moved into the list, after which its operands can no
        // longer be read here.
        const bool endsWithText = !s.operands.empty() && s.operands.back().parts.back().kind == Ref::TEXT;
        stepsOf(d).push_back(std::move(s));
        if (endsWithText) continues_ = Continues::STEP_TEXT;
    }

    // "ADDR: HH HH ...": the address must be where the bytes so far end.
    void imageLine(Declaration& d, LineReader& r) {
        const Token& a = r.take();
        // Takes one to four digits, so the address need not be padded with zeros.
        const long address = hexValue(a.text, 4);
        if (address < 0 || !r.isSymbol(":")) {
            problems_.syntaxError(r.where(a),
                                  "expected an image line 'ADDRESS: BYTES' in hexadecimal, found " + shown(a));
            return;
        }
        r.take();
        // If 0110 is expected and the line says 0120, the error is reported and the skew grows by
        // 10 hexadecimal. After 10 hexadecimal bytes on that line, the next address expected is
        // 0110 + 10 + 10 = 0130, which agrees with the source again.
        const long expected = database::imageStart + static_cast<long>(d.bytes.size()) + d.imageSkew;
        if (address != expected) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "expected the image line for %04lX, found %04lX", expected, address);
            problems_.syntaxError(r.where(a), buffer);
            // Follow the address written, so that one gap or overlap is one
            // error (the image's size is checked at its end).
            d.imageSkew += address - expected;
        }
        while (!r.done()) {
            const Token& b = r.take();
            // A byte has one or two digits. Symbols and texts become -1 and so share the error for
            // a malformed byte, which ends the reading of this line but keeps the bytes before it.
            const long value = b.kind == TokenKind::WORD ? hexValue(b.text, 2) : -1;
            if (value < 0) {
                problems_.syntaxError(r.where(b), "expected a byte in hexadecimal, found " + shown(b));
                return;
            }
            // Bytes beyond the size of a database are not stored, so the vector cannot outgrow it
            // however long the source is. The first one too many is reported; the mark set with it
            // silences the rest and the final check in finishImage().
            if (d.bytes.size() < database::databaseFileSize) {
                d.bytes.push_back(static_cast<std::uint8_t>(value));
            } else if (d.imageBytesWanted == 0) {
                d.imageBytesWanted = 1;
                problems_.syntaxError(r.where(b), "the image holds more than 13,056 bytes");
            }
        }
    }

    void finishImage() {
        Declaration* d = current();
        // Called at every setting, every declaration and the end of the source, whatever the last
        // declaration is. The mark makes the check happen once for each image, also when several
        // such lines follow it.
        if (!d || d->kind != DeclKind::IMAGE || d->imageBytesWanted != 0) return;
        d->imageBytesWanted = 1;  // checked once
        // An image with too many bytes was reported while it was read and has left above, so what
        // is found here is one that is too short.
        if (d->bytes.size() != database::databaseFileSize) {
            problems_.syntaxError(d->where, "the image holds " + notation::grouped(d->bytes.size()) +
                                                (d->bytes.size() == 1 ? " byte" : " bytes") +
                                                "; a database is 13,056 bytes");
        }
    }
};

}  // namespace

// Errors go to `problems` and do not stop the parse, so the tree returned may be incomplete. A
// caller has to look at the problems before relying on it.
Tree parse(const std::vector<Line>& lines, Problems& problems, bool library) {
    return Parser(problems, library).run(lines);
}

// Collects the words with a meaning in the language: those that start declarations, those inside
// lines, and those of the settings. The views point to constants that last for the whole program,
// so the result may be kept freely.
std::vector<std::string_view> keywords() {
    std::vector<std::string_view> all;
    for (const Keyword& k : declarationKeywords) all.push_back(k.name);
    for (std::string_view w : inLine::all) all.push_back(w);
    for (std::string_view w : setting::all) all.push_back(w);
    for (std::string_view w : setting::words) all.push_back(w);
    return all;
}

}  // namespace language
