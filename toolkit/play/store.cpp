#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "play/play.h"
#include "savegame/savegame.h"

namespace play {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t longestSlotName = 64;
// A state file is some 13.5 KB; anything far larger is not one, and is not
// read into memory to find that out.
constexpr std::size_t largestStateFile = std::size_t{1} << 20;
// The history keeps 1,000 lines of at most 4,096 bytes.
constexpr std::size_t largestHistory = std::size_t{8} << 20;

fs::path slotsFolder(const Store& store) { return store.folder / "slots"; }
fs::path autosaveFile(const Store& store) { return store.folder / "autosave"; }

std::string reason(int error) { return std::generic_category().message(error); }

// Creates the folder a file goes in, with every folder above it.
files::Result makeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) return files::Result::success();
    std::error_code statusError;
    if (fs::exists(fs::symlink_status(folder, statusError))) {
        return files::Result::failure(folder.string() + " is not a folder");
    }
    std::string failure = "cannot create the folder ";
    failure.append(folder.string()).append(": ").append(error.message());
    return files::Result::failure(std::move(failure));
}

// The file is renamed into place whole, so a second player of the same game
// saving at the same moment leaves one file or the other, never a mixture,
// and a reader meanwhile sees the earlier file whole.
files::Result writeState(const fs::path& path, const savegame::KeptState& kept, Sync sync) {
    if (files::Result made = makeFolder(path.parent_path()); !made.ok()) return made;
    const std::string bytes = savegame::encodeState(kept.state, kept.reply);
    return files::replace(path.string(), bytes, sync);
}

enum class Read { DONE, MISSING, FAILED };

// Reads a whole regular file of at most `cap` bytes, the most `kind` (what
// the file should be) can hold; on failure `problem` names the file. A FIFO
// or device standing there is refused, not waited on.
Read readCapped(const fs::path& path, std::size_t cap, std::string_view kind, std::string& bytes,
                std::string& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Read::MISSING;
        problem = "cannot read ";
        problem.append(path.string()).append(": ").append(reason(errno));
        return Read::FAILED;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = path.string();
        problem.append(" is not a file");
        return Read::FAILED;
    }
    bytes.clear();
    char buffer[16384];
    // One byte past the cap tells a file that is too large, even one growing
    // while it is read.
    while (bytes.size() <= cap) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "cannot read ";
            problem.append(path.string()).append(": ").append(reason(errno));
            ::close(fd);
            return Read::FAILED;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (bytes.size() > cap) {
        problem = path.string();
        problem.append(" is too large to be ").append(kind);
        problem.append(" (over ").append(std::to_string(cap >> 20)).append(" MiB)");
        return Read::FAILED;
    }
    return Read::DONE;
}

// The state in a file, or nothing: with `problem` empty when there is no file,
// set when there is one that cannot be read or decoded. Such a file is left
// exactly as it is: the player may still want it.
std::optional<savegame::KeptState> readState(const fs::path& path, std::uint64_t identity, std::string& problem) {
    problem.clear();
    std::string bytes;
    if (readCapped(path, largestStateFile, "a saved state", bytes, problem) != Read::DONE) return std::nullopt;
    std::string why;
    std::optional<savegame::KeptState> state = savegame::decodeKeptState(bytes, identity, why);
    if (!state) {
        problem = path.string();
        problem.append(": ").append(why);
    }
    return state;
}

}  // namespace

std::int32_t turnsTaken(std::int32_t turns, console::Awaiting awaiting) {
    if (awaiting != console::Awaiting::COMMAND) return turns;
    // Wrapping as the game's count wraps.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(turns) - 1);
}

std::string gameId(std::uint64_t identity) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string id(16, '0');
    for (int i = 15; i >= 0; --i, identity >>= 4) id[static_cast<std::size_t>(i)] = digits[identity & 15];
    return id;
}

std::optional<Store> storeFor(std::uint64_t identity) {
    fs::path base;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state != nullptr && fs::path(state).is_absolute()) {
        base = state;
    } else if (home != nullptr && fs::path(home).is_absolute()) {
        base = fs::path(home) / ".local" / "state";
    } else {
        return std::nullopt;
    }
    return Store{base / "gloam" / gameId(identity)};
}

std::optional<std::string> slotNameProblem(std::string_view name) {
    if (name.empty()) return "a slot needs a name";
    if (name.size() > longestSlotName) {
        std::string problem = "a slot name has at most ";
        problem.append(std::to_string(longestSlotName)).append(" bytes (this one has ");
        problem.append(std::to_string(name.size())).append(")");
        return problem;
    }
    if (name.find('/') != std::string_view::npos) return "a slot name cannot hold '/'";
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control) return "a slot name cannot hold a control character";
    // Hidden names are the safe writer's temporary files (and "." and "..").
    if (name.front() == '.') return "a slot name cannot begin with '.'";
    return std::nullopt;
}

files::Result saveSlot(const Store& store, const std::string& name, const savegame::KeptState& kept) {
    if (std::optional<std::string> problem = slotNameProblem(name)) return files::Result::failure(*problem);
    return writeState(slotsFolder(store) / name, kept, Sync::DISK);
}

std::optional<savegame::KeptState> loadSlot(const Store& store, const std::string& name, std::uint64_t identity,
                                            std::string& problem) {
    if (std::optional<std::string> bad = slotNameProblem(name)) {
        problem = *bad;
        return std::nullopt;
    }
    std::optional<savegame::KeptState> state = readState(slotsFolder(store) / name, identity, problem);
    if (!state && problem.empty()) {
        problem = "no slot named '";
        problem.append(name).append("'");
    }
    return state;
}

std::vector<SlotInfo> listSlots(const Store& store, std::uint64_t identity) {
    std::vector<SlotInfo> slots;
    std::error_code error;
    for (fs::directory_iterator entry(slotsFolder(store), error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (slotNameProblem(name)) continue;
        std::string problem;
        const std::optional<savegame::KeptState> kept = readState(entry->path(), identity, problem);
        if (kept)
            slots.push_back({name, turnsTaken(kept->state.variables.turns, kept->state.reading.awaiting),
                             kept->state.variables.score, placeName(kept->state)});
    }
    std::sort(slots.begin(), slots.end(), [](const SlotInfo& a, const SlotInfo& b) { return a.name < b.name; });
    return slots;
}

files::Result saveAutosave(const Store& store, const savegame::KeptState& kept, Sync sync) {
    return writeState(autosaveFile(store), kept, sync);
}

std::optional<savegame::KeptState> loadAutosave(const Store& store, std::uint64_t identity, std::string& problem) {
    return readState(autosaveFile(store), identity, problem);
}

// unlink, not remove: a folder standing at the name is not the autosave.
void removeAutosave(const Store& store) { ::unlink(autosaveFile(store).c_str()); }

files::Result moveAutosaveToSlot(const Store& store, const std::string& name) {
    if (std::optional<std::string> problem = slotNameProblem(name)) return files::Result::failure(*problem);
    if (files::Result made = makeFolder(slotsFolder(store)); !made.ok()) return made;
    const fs::path slot = slotsFolder(store) / name;
    if (::rename(autosaveFile(store).c_str(), slot.c_str()) != 0) {
        return files::Result::failure("cannot move " + autosaveFile(store).string() + " to " + slot.string() + ": " +
                                      reason(errno));
    }
    return files::Result::success();
}

StoreLock::StoreLock(StoreLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

StoreLock::~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
}

StoreLock lockStore(const Store& store, std::string& problem) {
    problem.clear();
    StoreLock lock;
    lock.fd_ = ::open(store.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd_ < 0) {
        problem = "cannot open " + store.folder.string() + ": " + reason(errno);
        return lock;
    }
    while (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) problem = "cannot lock " + store.folder.string() + ": " + reason(errno);
        ::close(std::exchange(lock.fd_, -1));
        return lock;
    }
    return lock;
}

std::optional<std::vector<std::string>> readHistory(const fs::path& path, std::string& problem) {
    problem.clear();
    std::string bytes;
    const Read read = readCapped(path, largestHistory, "a line history", bytes, problem);
    if (read == Read::FAILED) return std::nullopt;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

fs::path historyFile(const Store& store) { return store.folder / "history"; }

}  // namespace play
