#include "files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <random>
#include <system_error>
#include <vector>

namespace files {

namespace {

// A failure in the system's words for an error number; unlike strerror,
// safe beside other threads.
Result failure(int error) { return Result::failure(std::generic_category().message(error)); }

// Writes every byte to an open file, through short writes and signals.
bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Six random letters or digits. The process number is mixed in so that a
// forked child, which inherits the generator, draws other names than its
// parent; a name taken anyway is only retried.
std::string randomSuffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::uint64_t bits = generator() ^ (static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL);
    std::string suffix;
    for (int i = 0; i < 6; ++i, bits /= sizeof letters - 1) suffix += letters[bits % (sizeof letters - 1)];
    return suffix;
}

// This machine's name as it may stand in a file name: letters, digits, '-'
// and '.', at most 64 bytes.
const std::string& hostName() {
    static const std::string name = [] {
        constexpr std::size_t longest = 64;
        char buffer[256] = {};
        std::string out;
        if (::gethostname(buffer, sizeof buffer - 1) == 0) {
            for (const char* c = buffer; *c != '\0' && out.size() < longest; ++c) {
                const bool plain = std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '-' || *c == '.';
                out += plain ? *c : '_';
            }
        }
        return out.empty() ? std::string("host") : out;
    }();
    return name;
}

// The folder part of a path ("" or "dir/") and what a temporary file of this
// machine for its last part begins with: ".NAME.HOST.", the name cut so that
// the whole, with a process number of up to 10 digits and the six letters,
// stays within the usual 255-byte limit of a file name.
std::pair<std::string, std::string> temporaryStem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t kept = 235 - hostName().size();
    return {path.substr(0, start), '.' + path.substr(start, kept) + '.' + hostName() + '.'};
}

// ".NAME.HOST.PID.XXXXXX" in the destination's folder: the writer's machine
// and process number tell a later writer whether it is still running.
std::string temporaryName(const std::string& path) {
    const auto [folder, stem] = temporaryStem(path);
    return folder + stem + std::to_string(::getpid()) + '.' + randomSuffix();
}

// The process number of a temporary file's name past its stem ("PID.XXXXXX"),
// or 0 when the rest is not of that form.
pid_t writerOf(std::string_view rest) {
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot > 10 || dot == std::string_view::npos || rest.size() != dot + 7) return 0;
    long long pid = 0;
    for (const char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : rest.substr(dot + 1)) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return 0;
    }
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files for `path` that writers on this machine left
// when they were killed: regular files of this user whose process is gone.
// A writer still running, this one included, keeps its own.
void removeOrphans(const std::string& path) {
    const auto [folder, stem] = temporaryStem(path);
    DIR* const dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> orphans;
    // readdir is safe here: the stream is this call's own.
    while (const dirent* entry = ::readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
        const std::string_view name = entry->d_name;
        if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem) continue;
        const pid_t writer = writerOf(name.substr(stem.size()));
        if (writer == 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
        orphans.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : orphans) {
        struct stat status {};
        const std::string orphan = folder + name;
        if (::lstat(orphan.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid()) {
            ::unlink(orphan.c_str());
        }
    }
}

}  // namespace

Result replace(const std::string& path, std::string_view bytes, Sync sync) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(path);
        // Mode 0666 under the umask (and any default ACL), as a plain create.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failure(errno);
    }
    if (fd < 0) return failure(EEXIST);
    // The data goes to the disk before the rename makes it the file: otherwise
    // a crash soon after could leave the name holding an empty file on file
    // systems that write the rename first. EINVAL: a file system with nothing
    // to sync.
    bool written = writeAll(fd, bytes) && (sync == Sync::RENAME || ::fsync(fd) == 0 || errno == EINVAL);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
        removeOrphans(path);
        return Result::success();
    }
    if (written) error = errno;
    ::unlink(temporary.c_str());
    return failure(error);
}

Result write(const std::string& path, std::string_view bytes) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return replace(path, bytes);
    if (S_ISDIR(status.st_mode)) return Result::failure("it is a directory");
    if (S_ISBLK(status.st_mode)) return Result::failure("it is a block device");
    if (S_ISSOCK(status.st_mode)) return Result::failure("it is a socket");
    if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) return replace(path, bytes);
    // No O_CREAT or O_TRUNC: only what is there is written to.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    // Whatever took the device's place since the look is not written into.
    if (::fstat(fd, &status) != 0 || (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode))) {
        ::close(fd);
        return replace(path, bytes);
    }
    bool written = writeAll(fd, bytes);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return Result::success();
    return failure(error);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace files
