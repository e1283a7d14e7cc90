// The line editor: libedit in emacs mode, over the standard streams.
//
// libedit's own signal handling is left off: it would give Ctrl-C back to
// the process, which ends it. Instead SIGINT gets a handler that does
// nothing, and while a line is read it is blocked but for the wait for the
// next key, which it interrupts: el_gets then fails with EINTR and the line
// is started again. A Ctrl-C typed at any moment of the read is so caught,
// never lost between a test and a blocking read.
//
// libedit reads and measures characters by the thread's locale, while the
// game's text is UTF-8 whatever the process's locale says: the editor runs
// in C.UTF-8, set for the thread only while libedit works.
#include <fcntl.h>
#include <histedit.h>
#include <locale.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <system_error>

#include "play/play.h"

namespace play {

namespace {

constexpr int historyLimit = 1000;

// Set by Ctrl-C: an interrupted read is then started again, while one
// broken off by any other signal (a hangup, a kill) ends, for the caller to
// see why.
volatile std::sig_atomic_t ctrlC = 0;
// Set when the terminal's size changes: the read goes on, after the
// editor's hook has drawn what it keeps on the screen again.
volatile std::sig_atomic_t resized = 0;

void ignoreInterrupt(int) { ctrlC = 1; }
void noteResize(int) { resized = 1; }

// The thread's locale is `locale` while this lives (none: left as it is).
class LocaleScope {
public:
    explicit LocaleScope(locale_t locale) : previous_(locale != nullptr ? uselocale(locale) : nullptr) {}
    ~LocaleScope() {
        if (previous_ != nullptr) uselocale(previous_);
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    locale_t previous_;
};

bool sameLetters(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool startsWith(const std::string& word, std::string_view prefix) {
    return word.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), word.begin(), sameLetters);
}

// What libedit's callbacks see of the editor.
struct Reading {
    Completions completions;
    std::string prompt;
    sigset_t mask{};  // the signal mask while waiting for a key
    std::function<void(bool)> redraw;
};

Reading& readingOf(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return *static_cast<Reading*>(data);
}

char* promptOf(EditLine* editor) { return readingOf(editor).prompt.data(); }

// One character for libedit: 1 when read, 0 at the end of input, -1 on an
// error (EINTR for Ctrl-C). Bytes that are no character are dropped.
int readCharacter(EditLine* editor, wchar_t* character) {
    FILE* in = nullptr;
    el_get(editor, EL_GETFP, 0, &in);
    pollfd ready{.fd = fileno(in), .events = POLLIN, .revents = 0};
    std::mbstate_t shift{};
    for (;;) {
        if (ppoll(&ready, 1, nullptr, &readingOf(editor).mask) < 0) {
            if (errno == EINTR && resized != 0 && ctrlC == 0) {
                resized = 0;
                el_resize(editor);
                if (readingOf(editor).redraw) readingOf(editor).redraw(false);
                continue;
            }
            if (errno == EINTR) return -1;
            continue;
        }
        char byte = 0;
        const ssize_t got = ::read(ready.fd, &byte, 1);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return -1;
        }
        const std::size_t used = std::mbrtowc(character, &byte, 1, &shift);
        if (used == static_cast<std::size_t>(-1))
            shift = std::mbstate_t{};
        else if (used != static_cast<std::size_t>(-2))
            return 1;
    }
}

// The rest of a word completed in the case of what was typed: capitals
// when it holds capitals and no small letters ("TA" gives "TAKE").
std::string inTypedCase(std::string_view typed, std::string_view rest) {
    const bool capitals = std::any_of(typed.begin(), typed.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                          std::none_of(typed.begin(), typed.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::string out(rest);
    for (char& c : out) {
        if (capitals && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Tab: the verb or the noun before the cursor against the game's words. The
// noun is all the text after the first blank, as the game reads it (a word
// may hold blanks). One match is completed, a verb with a blank after it for
// the noun to follow (a noun gets none: the game would take it as part of
// the noun); several are completed as far as they agree, and listed under
// the line in columns when that adds nothing.
unsigned char complete(EditLine* editor, int) {
    const Reading& reading = readingOf(editor);
    const LineInfo* line = el_line(editor);
    const std::string_view before(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer));
    const std::size_t blank = before.find(' ');
    const bool verb = blank == std::string_view::npos;
    const std::string_view typed = before.substr(verb ? 0 : blank + 1);

    const Completions& c = reading.completions;
    const std::vector<std::string> words = verb      ? (typed.starts_with('/') ? c.commands : c.verbs)
                                           : c.nouns ? c.nouns()
                                                     : std::vector<std::string>();
    std::vector<const std::string*> matches;
    for (const std::string& word : words)
        if (startsWith(word, typed)) matches.push_back(&word);
    if (matches.empty()) return CC_REFRESH_BEEP;

    std::string replacement = *matches.front();
    for (const std::string* word : matches) {
        std::size_t agreed = 0;
        while (agreed < replacement.size() && agreed < word->size() &&
               sameLetters(replacement[agreed], (*word)[agreed]))
            ++agreed;
        replacement.resize(agreed);
    }
    if (matches.size() == 1 && verb) replacement += ' ';
    if (replacement.size() > typed.size()) {
        el_insertstr(editor, inTypedCase(typed, std::string_view(replacement).substr(typed.size())).c_str());
        return CC_REFRESH;
    }
    std::vector<std::string> listed;
    for (const std::string* word : matches)
        listed.push_back(std::string(typed) + inTypedCase(typed, word->substr(typed.size())));
    FILE* out = nullptr;
    el_get(editor, EL_GETFP, 1, &out);
    std::fputs("\n", out);
    std::fputs(inColumns(listed, terminalWidth(fileno(out))).c_str(), out);
    return CC_REDISPLAY;
}

// Ctrl-L: the screen cleared, what the editor's hook keeps on it drawn
// again, then the line.
unsigned char clearScreen(EditLine* editor, int) {
    FILE* out = nullptr;
    el_get(editor, EL_GETFP, 1, &out);
    std::fputs("\x1b[H\x1b[2J", out);
    std::fflush(out);
    if (readingOf(editor).redraw) readingOf(editor).redraw(true);
    return CC_REDISPLAY;
}

// Ctrl-D: the end of input on an empty line, else the character under the
// cursor deleted. libedit's own echoes "^D" on ending.
unsigned char endOrDelete(EditLine* editor, int) {
    const LineInfo* line = el_line(editor);
    if (line->buffer == line->lastchar) return CC_EOF;
    if (line->cursor == line->lastchar) return CC_NORM;
    el_cursor(editor, 1);
    el_deletestr(editor, 1);
    return CC_REFRESH;
}

}  // namespace

struct LineEditor::State {
    std::filesystem::path historyPath;
    std::string historyProblem;  // set when the file there cannot be read: it is then left alone
    Reading reading;
    struct sigaction previousInterrupt {};
    struct sigaction previousResize {};
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    EditLine* editor = nullptr;
    History* history = nullptr;
};

LineEditor::LineEditor(std::filesystem::path history, Completions completions) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.historyPath = std::move(history);
    s.reading.completions = std::move(completions);

    HistEvent event;
    s.history = history_init();
    ::history(s.history, &event, H_SETSIZE, historyLimit);

    const LocaleScope inUtf8(s.utf8);
    s.editor = el_init("gloam", stdin, stdout, stderr);
    el_set(s.editor, EL_CLIENTDATA, &s.reading);
    el_set(s.editor, EL_EDITOR, "emacs");
    el_set(s.editor, EL_SIGNAL, 0);
    el_set(s.editor, EL_PROMPT, promptOf);
    el_set(s.editor, EL_GETCFN, readCharacter);
    el_set(s.editor, EL_HIST, ::history, s.history);
    el_set(s.editor, EL_ADDFN, "gloam-complete", "Complete the game's word", complete);
    el_set(s.editor, EL_ADDFN, "gloam-end-or-delete", "End the input or delete a character", endOrDelete);
    el_set(s.editor, EL_ADDFN, "gloam-clear", "Clear the screen", clearScreen);
    const char* const bindings[][2] = {
        {"^I", "gloam-complete"},          {"^D", "gloam-end-or-delete"},
        {"^R", "em-inc-search-prev"},      {"^L", "gloam-clear"},
        {"^W", "ed-delete-prev-word"},     {"^U", "vi-kill-line-prev"},
        {"\\e[H", "ed-move-to-beg"},       {"\\eOH", "ed-move-to-beg"},
        {"\\e[1~", "ed-move-to-beg"},      {"\\e[F", "ed-move-to-end"},
        {"\\eOF", "ed-move-to-end"},       {"\\e[4~", "ed-move-to-end"},
        {"\\e[3~", "ed-delete-next-char"},
    };
    for (const auto& [keys, function] : bindings) el_set(s.editor, EL_BIND, keys, function, nullptr);

    if (!s.historyPath.empty()) {
        if (const auto lines = readHistory(s.historyPath, s.historyProblem)) {
            for (const std::string& line : *lines) remember(line);
        }
    }

    struct sigaction ignore {};
    ignore.sa_handler = ignoreInterrupt;
    sigemptyset(&ignore.sa_mask);
    ignore.sa_flags = SA_RESTART;
    sigaction(SIGINT, &ignore, &s.previousInterrupt);
    struct sigaction resize {};
    resize.sa_handler = noteResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, &s.previousResize);
}

void LineEditor::onRedraw(std::function<void(bool cleared)> redraw) { state_->reading.redraw = std::move(redraw); }

LineEditor::~LineEditor() {
    sigaction(SIGINT, &state_->previousInterrupt, nullptr);
    sigaction(SIGWINCH, &state_->previousResize, nullptr);
    el_end(state_->editor);
    history_end(state_->history);
    if (state_->utf8 != nullptr) freelocale(state_->utf8);
}

std::optional<std::string> LineEditor::readLine(const std::string& prompt, bool interruptEnds) {
    state_->reading.prompt = prompt;
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGWINCH);
    sigprocmask(SIG_BLOCK, &interrupt, &state_->reading.mask);
    std::optional<std::string> result;
    const LocaleScope inUtf8(state_->utf8);
    for (;;) {
        // The prompt's text is on the screen already; libedit draws it again
        // from the line's start, over itself.
        std::fputs("\r", stdout);
        std::fflush(stdout);
        int count = 0;
        const char* line = el_gets(state_->editor, &count);
        if (line != nullptr) {
            result.emplace(line, static_cast<std::size_t>(count));
            if (result->ends_with('\n')) result->pop_back();
            break;
        }
        const bool interrupted = count < 0 && errno == EINTR && ctrlC != 0;
        ctrlC = 0;
        std::fputs("\n", stdout);
        std::fflush(stdout);
        if (!interrupted || interruptEnds) break;
    }
    sigprocmask(SIG_SETMASK, &state_->reading.mask, nullptr);
    return result;
}

bool LineEditor::remember(std::string line) {
    // Blanks after a command mean nothing to the game; recalled, they would
    // only be in the way.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) return false;
    HistEvent event;
    if (::history(state_->history, &event, H_FIRST) == 0 && line == event.str) return false;
    ::history(state_->history, &event, H_ENTER, line.c_str());
    return true;
}

files::Result LineEditor::keepLine(const std::string& line) {
    if (!remember(line) || state_->historyPath.empty() || !state_->historyProblem.empty())
        return files::Result::success();
    HistEvent event;
    ::history(state_->history, &event, H_FIRST);
    std::string entry = event.str;
    entry.push_back('\n');
    // Appending a line costs a fraction of writing the file anew (which
    // the end of the session does, trimmed to the lines kept); a kill
    // midway cuts at most this line. Only a regular file is appended to.
    const int fd =
        ::open(state_->historyPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return files::Result::failure(std::generic_category().message(errno));
    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error == 0 && ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size()))
        error = errno != 0 ? errno : ENOSPC;
    ::close(fd);
    return error == 0 ? files::Result::success() : files::Result::failure(std::generic_category().message(error));
}

const std::string& LineEditor::historyProblem() const { return state_->historyProblem; }

files::Result LineEditor::saveHistory() const {
    if (state_->historyPath.empty() || !state_->historyProblem.empty()) return files::Result::success();
    std::string text;
    HistEvent event;
    for (int more = ::history(state_->history, &event, H_LAST); more == 0;
         more = ::history(state_->history, &event, H_PREV))
        text.append(event.str).append("\n");
    return files::replace(state_->historyPath.string(), text);
}

}  // namespace play
