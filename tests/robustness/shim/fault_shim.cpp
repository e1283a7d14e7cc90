// Preloaded into a program under test, it fails one call of those that put a
// file on the disk: an open for writing, and a write, fsync or close of a
// file so opened, or a rename. GLOAM_FAULT="write 3" fails the third write
// (with ENOSPC; the others with EIO). GLOAM_FAULT_COUNTS names a file that
// gets, at exit, how many calls of each kind the run made, a line each
// ("open 2"), so that a test can fail each one in turn. Standard input,
// output and error are never counted: only files the program opened itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind { OPEN, WRITE, FSYNC, RENAME, CLOSE, KINDS };
constexpr const char* kindNames[KINDS] = {"open", "write", "fsync", "rename", "close"};

int counts[KINDS];
int failKind = -1;
int failAt = 0;
// The descriptors this process opened for writing.
constexpr int tracked = 1024;
bool writing[tracked];

void readFault() {
    static bool read = false;
    if (read) return;
    read = true;
    const char* fault = std::getenv("GLOAM_FAULT");
    if (fault == nullptr) return;
    for (int k = 0; k < KINDS; ++k) {
        const std::size_t n = std::strlen(kindNames[k]);
        if (std::strncmp(fault, kindNames[k], n) == 0 && fault[n] == ' ') {
            failKind = k;
            failAt = std::atoi(fault + n + 1);
        }
    }
}

// Counts a call of the kind; true when it is the one to fail.
bool fails(Kind kind) {
    readFault();
    return ++counts[kind] == failAt && failKind == kind;
}

bool isWriting(int fd) { return fd >= 3 && fd < tracked && writing[fd]; }

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void writeCounts() {
    const char* file = std::getenv("GLOAM_FAULT_COUNTS");
    if (file == nullptr) return;
    FILE* out = std::fopen(file, "w");
    if (out == nullptr) return;
    for (int k = 0; k < KINDS; ++k) std::fprintf(out, "%s %d\n", kindNames[k], counts[k]);
    std::fclose(out);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const bool forWriting = (flags & (O_WRONLY | O_RDWR)) != 0;
    if (forWriting && fails(OPEN)) {
        errno = EIO;
        return -1;
    }
    const int fd = real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
    if (fd >= 3 && fd < tracked) writing[fd] = forWriting;
    return fd;
}

ssize_t write(int fd, const void* bytes, size_t size) {
    if (isWriting(fd) && fails(WRITE)) {
        errno = ENOSPC;
        return -1;
    }
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, size);
}

int fsync(int fd) {
    if (isWriting(fd) && fails(FSYNC)) {
        errno = EIO;
        return -1;
    }
    return real<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
    if (fails(RENAME)) {
        errno = EIO;
        return -1;
    }
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int close(int fd) {
    const bool counted = isWriting(fd);
    if (fd >= 3 && fd < tracked) writing[fd] = false;
    const int result = real<int (*)(int)>("close")(fd);
    if (counted && fails(CLOSE)) {
        errno = EIO;
        return -1;
    }
    return result;
}

}  // extern "C"
