/*
 * Forks the server with its standard streams on two pipes and speaks the Language Server
 * Protocol's framing over them. Outgoing messages funnel through sendRaw(); incoming bytes gather
 * in buffer_, from which next() cuts one message at a time. request() and diagnosticsFor() loop on
 * next() and set aside in `other` what they pass over. finish() comes last, since it closes the
 * input and reaps the child.
 */
#include "client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace lsp_test {

namespace {

// Limits a single wait for output, so the clock starts again whenever bytes arrive.
constexpr int timeLimitMs = 20000;

}  // namespace

Client::Client(const std::string& cache) {
    int toServer[2], fromServer[2];
    if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) throw std::runtime_error("no pipe");
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("no fork");
    if (child_ == 0) {
        ::dup2(toServer[0], STDIN_FILENO);
        ::dup2(fromServer[1], STDOUT_FILENO);
        // A copy of toServer[1] left open in the child would keep it from ever seeing the end of
        // its input.
        for (const int fd : {toServer[0], toServer[1], fromServer[0], fromServer[1]}) ::close(fd);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::execl(GLOAM_BINARY, GLOAM_BINARY, "lsp", "--stdio", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    in_ = toServer[1];
    out_ = fromServer[0];
    ::signal(SIGPIPE, SIG_IGN);
}

Client::~Client() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
}

void Client::sendRaw(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(in_, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        // SIGPIPE is ignored, so a write to a server that has exited fails here, and the caller
        // notices by getting no reply.
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

void Client::send(const Json& message) {
    const std::string body = message.dump();
    sendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void Client::notify(const std::string& method, Json params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

Json Client::request(const std::string& method, Json params) {
    const int id = nextId_++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    while (const std::optional<Json> m = next()) {
        // A request from the server may carry the same id; only a reply has no method.
        if (m->contains("id") && (*m)["id"] == id && !m->contains("method")) return *m;
        other.push_back(*m);
    }
    return {{"error", "no reply to " + method}};
}

std::optional<Json> Client::next() {
    for (;;) {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t length = std::strtoul(buffer_.c_str() + buffer_.find(':') + 1, nullptr, 10);
            // For "Content-Length: 2", end is 17, so 17 + 4 + 2 = 23 bytes must be there.
            if (buffer_.size() >= end + 4 + length) {
                Json m = Json::parse(buffer_.substr(end + 4, length));
                buffer_.erase(0, end + 4 + length);
                return m;
            }
        }
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, timeLimitMs) <= 0) return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

Json Client::diagnosticsFor(const std::string& uri) {
    while (const std::optional<Json> m = next()) {
        if (m->value("method", "") == "textDocument/publishDiagnostics" && (*m)["params"]["uri"] == uri) {
            return (*m)["params"];
        }
        other.push_back(*m);
    }
    return {{"error", "no diagnostics for " + uri}};
}

int Client::finish() {
    ::close(in_);
    in_ = -1;
    // Reading to the end keeps the server from blocking on a full pipe before it exits.
    while (next()) {
    }
    int status = 0;
    pollfd none{};
    // Zero means still running. On giving up, child_ stays set so that the destructor kills it.
    for (int waited = 0; ::waitpid(child_, &status, WNOHANG) == 0; waited += 10) {
        if (waited > timeLimitMs) return -1;
        ::poll(&none, 0, 10);
    }
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lsp_test
