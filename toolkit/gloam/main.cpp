// gloam: the authoring toolkit for Gloamdeep games.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "gloam/commands.h"
#include "gloam/version.h"

namespace {

struct Command {
    std::string_view name;
    int (*run)(const gloam::Args&, std::ostream&, std::ostream&);
    std::string_view summary;
};

constexpr Command commands[] = {
    {"build", gloam::buildCommand, "compile a game source into a database"},
    {"dump", gloam::dumpCommand, "turn a database back into source"},
    {"check", gloam::checkCommand, "report problems in a source or a database"},
    {"map", gloam::mapCommand, "write the map of a game as a Graphviz graph"},
    {"test", gloam::testCommand, "run transcript tests"},
    {"record", gloam::recordCommand, "play a list of commands and write its transcript"},
    {"play", gloam::playCommand, "play a game, with line editing, undo and saved slots"},
    {"new", gloam::newCommand, "make a folder with a game to start from"},
    {"explore", gloam::exploreCommand, "play every way through a game: wins, deaths, points of no return"},
    {"library", gloam::libraryCommand, "print the standard library, or the path of its copy"},
    {"lsp", gloam::lspCommand, "serve game sources to an editor (Language Server Protocol)"},
};

void usage(std::ostream& out) {
    out << "usage: gloam COMMAND [ARGUMENTS]\n       gloam help [COMMAND]\n       gloam --version\n\ncommands:\n";
    for (const Command& c : commands) out << "  " << c.name << std::string(8 - c.name.size(), ' ') << c.summary << '\n';
    out << "\n'gloam help COMMAND' or 'gloam COMMAND --help' describes one command.\n";
}

const Command* find(std::string_view name) {
    for (const Command& c : commands) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Standard output for every command but `play` (which writes as the game
// does): written straight to its descriptor, so that the first failed write
// is kept with its reason. After a failure nothing more is written.
class CheckedOutput : public std::streambuf {
public:
    CheckedOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;
    ~CheckedOutput() override = default;

    // The error number of the first failed write, flush or close, or 0.
    int finish() {
        sync();
        if (::close(STDOUT_FILENO) != 0 && error_ == 0) error_ = errno;
        return error_;
    }

protected:
    int overflow(int c) override {
        if (sync() != 0) return traits_type::eof();
        if (c != traits_type::eof()) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    int sync() override {
        const char* at = pbase();
        while (error_ == 0 && at < pptr()) {
            const ssize_t n = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error_ = errno;
            if (n > 0) at += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0 ? 0 : -1;
    }

private:
    char buffer_[65536];
    int error_ = 0;
};

// Runs a command with standard output checked: a failed write is one line on
// standard error and exit status 1; a reader that has gone ends the program
// quietly, by the signal that would have ended it, as other tools end.
int runChecked(const Command& c, const gloam::Args& args) {
    if (c.run == gloam::playCommand) return c.run(args, std::cout, std::cerr);
    static CheckedOutput output;
    std::streambuf* const standard = std::cout.rdbuf(&output);
    const int status = c.run(args, std::cout, std::cerr);
    std::cout.flush();
    std::cout.rdbuf(standard);
    const int error = output.finish();
    if (error == EPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    if (error == 0) return status;
    return gloam::withJsonMessages(args, std::cerr, [&c, error](std::ostream& err) {
        err << "gloam " << c.name << ": cannot write standard output: " << std::generic_category().message(error)
            << '\n';
        return 1;
    });
}

int unknown(const std::string& name) {
    std::cerr << "gloam: unknown command '" << name << "'\n";
    usage(std::cerr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // A closed standard output is held by a file that refuses writes, so that
    // no file the command opens takes its number and its output.
    if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
        const int refusing = ::open("/dev/null", O_RDONLY);
        if (refusing >= 0 && refusing != STDOUT_FILENO) {
            ::dup2(refusing, STDOUT_FILENO);
            ::close(refusing);
        }
    }
    // A write past the file-size limit fails with its reason, as any other.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        usage(std::cerr);
        return 2;
    }
    if (words[0] == "--version" || words[0] == "-V") {
        std::cout << "gloam " << gloam::version;
        if (*gloam::gitDescription != '\0') std::cout << " (" << gloam::gitDescription << ')';
        std::cout << '\n';
        return 0;
    }
    if (words[0] == "--help" || words[0] == "-h" || (words[0] == "help" && words.size() == 1)) {
        usage(std::cout);
        return 0;
    }
    // "gloam help build" is "gloam build --help".
    if (words[0] == "help") {
        if (words.size() > 2) {
            std::cerr << "gloam help: one command at a time\n";
            usage(std::cerr);
            return 2;
        }
        const Command* c = find(words[1]);
        return c ? runChecked(*c, gloam::Args{"--help"}) : unknown(words[1]);
    }
    const Command* c = find(words[0]);
    return c ? runChecked(*c, gloam::Args(words.begin() + 1, words.end())) : unknown(words[0]);
}
