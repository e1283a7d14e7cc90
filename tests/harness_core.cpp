/*
 * Gives tests temporary folders and child processes without knowing anything about games. A
 * Process sets up pipes, files or a terminal, forks, and keeps the parent's ends; wait() then
 * feeds the input, collects both outputs until they end, and reaps the child. The destructor kills
 * a child that has not been waited for. Two conventions hold this together: a descriptor of -1
 * means there is none, and waited_ marks a child already reaped, whose process number must not be
 * used again.
 */
#include "harness_core.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace harness {

Folder::Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "gloamdeep-test-XXXXXX").string();
    // mkdtemp writes the chosen letters over the six X's in place, so it needs the string's own
    // writable buffer.
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path = name;
}

Folder::~Folder() {
    // The overload with an error code reports a failed removal there and not by a filesystem
    // exception, which would end the program if it left a destructor.
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

std::string Folder::write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream is destroyed at the end of this statement, so the file is written out and
    // closed before its path is returned.
    std::ofstream(path / name, std::ios::binary) << bytes;
    return (path / name).string();
}

std::string Folder::read(const std::string& name) const { return readWhole(path / name); }

std::set<std::string> Folder::names() const {
    std::set<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        result.insert(entry.path().filename().string());
    }
    return result;
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening a FIFO for reading blocks until a writer opens it, hence the separate thread. It reads
// until the last writer closes. The path is copied but the received string is a reference: it must
// outlive the thread, and the caller must join before looking at it.
std::thread fifoReader(const std::string& path, std::string& received) {
    return std::thread([path, &received] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
        if (fd >= 0) ::close(fd);
    });
}

// Finds the smallest seed whose first rand() gives r on an n-sided die: for n = 100 and r = 10 the
// remainder must be 9. An r outside 1 to n matches no seed and ends in the exception. The search
// leaves rand() seeded with the last value tried.
std::time_t clockFor(int n, int r) {
    for (std::time_t t = 0; t < 100000; ++t) {
        std::srand(static_cast<unsigned>(t));
        if (std::rand() % n + 1 == r) return t;
    }
    throw std::runtime_error("no clock value found");
}

namespace {

// Both ends close on exec, so that a child started by another thread at the
// same time holds none of them open.
bool makePipe(int (&ends)[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

// Setting the variable to -1 makes a second call harmless; the number may by then belong to
// another open file.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The test's environment with the command's variables set over it, built
// before the fork: the child may only make async-signal-safe calls.
std::vector<std::string> environmentOf(const Command& command) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The equals sign is part of the comparison, so setting PATH does not drop an entry such
        // as PATH_EXTRA=x.
        for (const auto& [name, value] : command.environment) replaced = replaced || entry.starts_with(name + "=");
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& [name, value] : command.environment) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into the given strings, which must stay alive and unchanged until exec. The
// null at the end is how exec finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

Process::Process(const Command& command) : pendingInput_(command.input) {
    std::vector<std::string> arguments = command.arguments;
    std::vector<std::string> environment = environmentOf(command);
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    int terminalSide = -1;
    if (command.inputFile.empty() && !command.terminal && !makePipe(in)) throw std::runtime_error("no pipe");
    if (command.outputFile.empty() && !command.terminal && !makePipe(out)) throw std::runtime_error("no pipe");
    // Errors get a pipe even when they go to the terminal. Its writing end is then closed on both
    // sides, so the reader meets the end at once.
    if (!makePipe(err)) throw std::runtime_error("no pipe");
    if (command.terminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        if (::openpty(&terminal_, &terminalSide, nullptr, nullptr, &size) != 0) throw std::runtime_error("no pty");
        ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminalSide, F_SETFD, FD_CLOEXEC);
    }
    // Output still buffered here would be written twice, once by the child.
    std::cout.flush();
    std::fflush(nullptr);
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("cannot fork");
    if (child_ == 0) {
        // The test may ignore SIGPIPE; the program meets a closed pipe as it
        // would from a shell.
        std::signal(SIGPIPE, SIG_DFL);
        // The default action alone is not enough: the child inherits the signal mask, and wait()
        // blocks SIGPIPE in the thread that calls it.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
        if (command.terminal) {
            // Only a session leader without a terminal can take one as its controlling terminal,
            // so setsid comes first. Failures leave through _exit, which skips the exit handlers
            // and buffers copied from the test; 126 stands for failed preparation.
            if (::setsid() < 0 || ::ioctl(terminalSide, TIOCSCTTY, 0) != 0) _exit(126);
            if (::dup2(terminalSide, STDIN_FILENO) < 0 || ::dup2(terminalSide, STDOUT_FILENO) < 0) _exit(126);
        }
        if (!command.inputFile.empty()) {
            // dup2 clears close-on-exec on the copy, so standard input survives exec while the
            // original descriptor does not.
            const int file = ::open(command.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (file < 0 || ::dup2(file, STDIN_FILENO) < 0) _exit(126);
        } else if (in[0] >= 0 && ::dup2(in[0], STDIN_FILENO) < 0) {
            _exit(126);
        }
        if (!command.outputFile.empty()) {
            const int file = ::open(command.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) _exit(126);
        } else if (out[1] >= 0 && ::dup2(out[1], STDOUT_FILENO) < 0) {
            _exit(126);
        }
        const int errors = command.terminal && command.errorsOnTerminal ? terminalSide : err[1];
        if (::dup2(errors, STDERR_FILENO) < 0) _exit(126);
        // Exec would close these; a child that runs no program must, or
        // its input would never end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], terminal_, terminalSide}) {
            // Numbers 0 to 2 are spared, since by now they are the child's standard streams.
            if (fd > STDERR_FILENO) ::close(fd);
        }
        // This comes after the redirections, so relative input and output paths are taken from the
        // test's folder and not from the command's.
        if (!command.folder.empty() && ::chdir(command.folder.c_str()) != 0) _exit(126);
        if (command.fileSizeLimit) {
            // Going over the limit would kill the program by signal. Ignored, which also holds
            // across exec, it makes the write fail with an error instead.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*command.fileSizeLimit, *command.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        // The function runs on a copy of the test's memory and its result becomes the exit status.
        // _exit flushes no stdio buffers, so the function must flush what it prints.
        if (command.inChild) _exit(command.inChild());
        ::execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec has failed.
        _exit(127);
    }
    // The parent has to give up the child's ends: while it held a writing end itself, reading the
    // output would never come to an end.
    for (int fd : {in[0], out[1], err[1], terminalSide}) {
        if (fd >= 0) ::close(fd);
    }
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
}

Process::~Process() {
    killNow();
    closeAll();
    closeFd(terminal_);
}

void Process::closeAll() {
    closeFd(input_);
    closeFd(output_);
    closeFd(errors_);
}

void Process::killNow() {
    // Without a positive process number kill would reach a whole group of processes, and after a
    // wait the number may belong to another process.
    if (child_ <= 0 || waited_) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    waited_ = true;
    status_ = -1;
}

std::optional<int> Process::exited() {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs. Once it is reaped the status is
    // kept, so later calls give the same answer; death by a signal counts as -1.
    if (!waited_ && ::waitpid(child_, &status, WNOHANG) == child_) {
        waited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (!waited_) return std::nullopt;
    return status_;
}

Ran Process::wait() {
    Ran ran;
    // A child that stops reading must not end the test: the write fails
    // instead, and the signal it raised, held back in this thread, is taken
    // away again.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t written = 0;
    // With nothing to send, the end is closed at once, so the child reads end of file.
    if (input_ >= 0 && pendingInput_.empty()) closeFd(input_);
    while (input_ >= 0 || output_ >= 0 || errors_ >= 0) {
        // poll skips negative descriptors and reports nothing for them, so ends that are closed
        // drop out by themselves.
        pollfd ends[] = {{input_, POLLOUT, 0}, {output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (::poll(ends, 3, -1) < 0) break;
        // Any event counts, not just room to write: when the reader is gone poll reports an error,
        // the write fails, and the end is closed.
        if (ends[0].revents != 0) {
            const ssize_t n = ::write(input_, pendingInput_.data() + written, pendingInput_.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n <= 0 || written == pendingInput_.size()) closeFd(input_);
        }
        const auto take = [](const pollfd& end, int& fd, std::string& into) {
            // A hang-up without data also gets past this test; read then returns 0 and the end is
            // closed, which is what finishes the loop.
            if (end.revents == 0) return;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
            } else {
                closeFd(fd);
            }
        };
        take(ends[1], output_, ran.out);
        take(ends[2], errors_, ran.err);
    }
    const timespec noTime{0, 0};
    // A pending SIGPIPE has to be taken before the old mask returns, or it would be delivered at
    // that moment.
    while (sigtimedwait(&pipeSignal, nullptr, &noTime) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // An earlier exited() or killNow() may have reaped the child, and then its stored status
    // stands.
    if (!waited_) {
        int status = 0;
        ::waitpid(child_, &status, 0);
        waited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ran.status = status_;
    return ran;
}

// The temporary Process lives until wait() has returned, and its destructor then finds the child
// reaped and sends no signal.
Ran run(const Command& command) { return Process(command).wait(); }

}  // namespace harness
