// Writing files so that a name never holds half of one: the game's save file
// and every output of the toolkit go through here.
//
// A new file is written as a hidden temporary file beside its destination,
// named ".NAME.HOST.PID.XXXXXX" (NAME the destination's own name, cut so that
// the whole fits 255 bytes; the writer's machine and process number; six
// random letters or digits), created exclusively with the mode a plain
// create would give (0666 less the umask), written, flushed to the disk and
// renamed over NAME. Creating it never follows a link and never opens,
// truncates or deletes a file that is already there; a name taken is retried
// with other letters. On any failure the temporary file is removed and NAME
// is left as it was. After a write succeeds, the temporary files for NAME of
// writers of this machine that are no longer running (killed mid-write) are
// removed: a kill leaves nothing past the next write.
//
// Nothing here prints: a failure comes back as its reason, and the caller
// says what it means.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace files {

// What a write came to: ok(), or the reason it failed, as the system words
// it ("No space left on device").
class Result {
public:
    static Result success() { return Result(); }
    static Result failure(std::string reason) {
        Result result;
        result.reason_ = std::move(reason);
        return result;
    }

    bool ok() const { return !reason_; }
    // Empty when the write worked.
    std::string reason() const { return reason_.value_or(""); }

private:
    Result() = default;
    std::optional<std::string> reason_;
};

// How a file is written: DISK flushes it to the disk before it is renamed
// into place; RENAME only renames it, which is all that a killed writer needs
// to leave one file or the other whole (a crash of the whole machine may then
// leave the name empty), at a fraction of the cost: for files rewritten after
// every command.
enum class Sync { DISK, RENAME };

// Puts `bytes` at `path` as a new regular file, renamed over whatever the name
// held: a file, a link (the link goes, its target stays as it was), a device.
// A directory at `path` is a failure.
Result replace(const std::string& path, std::string_view bytes, Sync sync = Sync::DISK);

// Writes an output the user named: a character device or a FIFO at `path` is
// opened and written as it stands (a FIFO waits for its reader), anything
// else is replaced as `replace` does. A directory, block device or socket at
// `path` is a failure.
Result write(const std::string& path, std::string_view bytes);

// Whether both names lead, through any links, to one existing file: the same
// device and inode (hard links included).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace files
