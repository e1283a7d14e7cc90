// A client of `gloam lsp` for the tests: the server as a child process on
// two pipes, sent framed messages and read back with a time limit, so that a
// server that hangs fails the test instead of stopping it.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lsp_test {

using Json = nlohmann::json;

class Client {
public:
    // Starts the server with XDG_CACHE_HOME set to `cache`.
    explicit Client(const std::string& cache);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Bytes as they stand, framed or not.
    void sendRaw(const std::string& bytes);
    void send(const Json& message);
    void notify(const std::string& method, Json params);
    // A request, and its reply (the messages before it are kept in `other`).
    Json request(const std::string& method, Json params);
    // The next message the server sends; nothing after the time limit or at
    // the end of its output.
    std::optional<Json> next();
    // The next diagnostics published for the URI, the messages before them kept.
    Json diagnosticsFor(const std::string& uri);
    // Closes the server's input and returns its exit status.
    int finish();

    std::vector<Json> other;  // messages read while waiting for another

private:
    pid_t child_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    int nextId_ = 1;
};

}  // namespace lsp_test
