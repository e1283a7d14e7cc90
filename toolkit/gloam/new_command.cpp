// `gloam new NAME`: a folder holding a game to start from, that builds and
// passes its transcript at once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "files/files.h"
#include "gloam/commands.h"
#include "language/library.h"

namespace gloam {

namespace {

// Makes a starter game folder, all of it or, on a failed write, as little as can be left.
// newCommand reads the command line and hands newGame the real file writer. newGame has badName
// vet the name before anything is made, fills the three templates through `named`, and writes them
// one by one, keeping a list of what to remove. forShell quotes the name only in the closing
// advice; the paths themselves use it raw.
constexpr const char* newHelp =
    "usage: gloam new NAME\n"
    "\n"
    "Makes the folder NAME holding a game to start from: NAME.gloam, two places\n"
    "on the standard library with a treasure and a score; NAME.transcript, a\n"
    "game that wins it; and a README saying what to do next. 'gloam build' and\n"
    "'gloam test' pass on it at once. NAME must be a new name in the current\n"
    "folder; when anything fails, what was made is removed again.\n"
    "\n"
    "options:\n"
    "  --help    show this help\n";

// Why a name cannot be the folder's (and, with an ending, its files'), or
// nothing when it can.
std::optional<std::string> badName(const std::string& name) {
    if (name.empty()) return "an empty name cannot be a folder's";
    if (name == "." || name == "..") return "'" + name + "' names a folder that is always there";
    if (name[0] == '-') return "a name cannot begin with '-': the commands run on it would take it for an option";
    if (name.find('/') != std::string::npos) return "a name holds no '/': the folder is made in the current one";
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast lets names with UTF-8 letters through.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "a name holds no control characters";
    }
    // The longest file made in the folder is NAME.transcript.
    constexpr std::size_t longestName = 255;
    // The ending is 11 bytes, so a name may have at most 255 - 11 = 244. The limit counts bytes,
    // not letters.
    constexpr std::size_t ending = std::string_view(".transcript").size();
    if (name.size() + ending > longestName) {
        std::string why = "a name of ";
        why.append(std::to_string(name.size())).append(" bytes is too long: at most ");
        return why.append(std::to_string(longestName - ending)).append(" leave room for '.transcript'");
    }
    return std::nullopt;
}

// Copies the text with each mark replaced by the name. For "play @NAME@!" and "cave" the mark is
// found at 5, "play " and "cave" are added, and the search goes on at 11 with "!". It continues in
// the template, so a name that itself holds the mark is not expanded again.
std::string named(std::string_view text, const std::string& name) {
    std::string out;
    constexpr std::string_view mark = "@NAME@";
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(mark, at);
        out += text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        if (next == std::string_view::npos) return out;
        out += name;
        at = next + mark.size();
    }
}

// A name as the shell reads it, for the lines that say what to type next.
std::string forShell(const std::string& word) {
    // The cast is needed because isalnum is undefined for negative values other than EOF.
    const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

int newGame(const std::string& name, std::ostream& out, std::ostream& err, const FileWriter& write) {
    if (const std::optional<std::string> why = badName(name)) {
        err << "gloam new: " << *why << '\n';
        return 1;
    }
    struct stat there;
    // lstat does not follow links, so even a link that leads nowhere counts as taken. When it
    // finds something, mkdir is not tried.
    if (lstat(name.c_str(), &there) == 0 || mkdir(name.c_str(), 0777) != 0) {
        const bool exists = errno == EEXIST || lstat(name.c_str(), &there) == 0;
        err << "gloam new: "
            << (exists ? "'" + name + "' already exists; choose another name"
                       : "cannot make the folder '" + name + "': " + std::strerror(errno))
            << '\n';
        return 1;
    }
    const std::pair<std::string, std::string> contents[] = {
        {name + ".gloam", named(language::starterGame(), name)},
        {name + ".transcript", named(language::starterTranscript(), name)},
        {"README.md", named(language::starterReadme(), name)},
    };
    // Paths written so far, for the clean-up. One is added only after its write succeeded, so a
    // file whose write failed is not in the list.
    std::vector<std::string> made;
    for (const auto& [file, text] : contents) {
        const std::string path = name + "/" + file;
        if (const files::Result written = write(path, text); !written.ok()) {
            err << "gloam new: cannot write '" << path << "': " << written.reason() << '\n';
            // Only what this command made goes: its files, then its folder.
            for (const std::string& m : made) unlink(m.c_str());
            // rmdir removes only an empty folder. Anything still in it is kept, and the reason is
            // reported beside the write error.
            if (rmdir(name.c_str()) != 0) {
                err << "gloam new: could not remove the folder '" << name << "': " << std::strerror(errno) << '\n';
            }
            return 1;
        }
        made.push_back(path);
    }
    out << "Made " << name << "/ with " << name << ".gloam, " << name << ".transcript and README.md. Next:\n"
        << "  cd " << forShell(name) << "\n  gloam build " << forShell(name + ".gloam") << " -o glo1\n  gloam test "
        << forShell(name + ".transcript") << '\n';
    return 0;
}

int newCommand(const Args& args, std::ostream& out, std::ostream& err) {
    const Syntax syntax{"new", newHelp, {}, 1, 1, "no name given", "one game at a time"};
    int status = 0;
    const std::optional<CommandLine> line = readCommandLine(args, syntax, out, err, status);
    if (!line) return status;
    return newGame(line->operands[0], out, err, files::write);
}

}  // namespace gloam
