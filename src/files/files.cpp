#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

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

// ".NAME.XXXXXX" in the destination's folder, the name cut so that the whole
// stays within the usual 255-byte limit of a file name.
std::string temporaryName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + '.' + path.substr(start, 240) + '.' + randomSuffix();
}

}  // namespace

Result replace(const std::string& path, std::string_view bytes) {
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
    bool written = writeAll(fd, bytes) && (::fsync(fd) == 0 || errno == EINVAL);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return Result::success();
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
