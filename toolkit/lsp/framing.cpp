// Content-Length framing of the messages on the stream.
#include <algorithm>
#include <cctype>

#include "lsp/lsp.h"

namespace lsp {

namespace {

// No header block is this long; bytes that reach it without a blank line
// are no message.
constexpr std::size_t maxHeaderBytes = 64 * 1024;

std::string lowered(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 may be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of a Content-Length header: digits alone, with blanks around.
std::optional<std::size_t> lengthOf(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Twelve digits at most keep the sum below 10^12, so it cannot overflow a 64-bit size. The
    // limit on a body's size is applied later, in nextMessage.
    if (value.empty() || value.size() > 12) return std::nullopt;
    std::size_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = 10 * n + static_cast<std::size_t>(c - '0');
    }
    return n;
}

}  // namespace

Framed nextMessage(Framing& framing, std::string& body) {
    std::string& buffer = framing.buffer;
    // The rest of an overlong body goes first; otherwise its bytes would be searched for headers.
    // With 100 to skip and 30 in the buffer, 70 remain for later calls.
    if (framing.skipping > 0) {
        const std::size_t n = std::min(framing.skipping, buffer.size());
        buffer.erase(0, n);
        framing.skipping -= n;
        if (framing.skipping > 0) return Framed::INCOMPLETE;
    }
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (buffer.size() <= maxHeaderBytes) return Framed::INCOMPLETE;
        buffer.clear();
        return Framed::BROKEN;
    }
    std::optional<std::size_t> length;
    std::string_view headers(buffer.data(), end);
    while (!headers.empty()) {
        // The last header has no line break of its own in this view, so npos is cut down to the
        // view's size; the clamp below keeps remove_prefix within bounds.
        const std::size_t lineEnd = std::min(headers.find("\r\n"), headers.size());
        const std::string_view line = headers.substr(0, lineEnd);
        headers.remove_prefix(std::min(lineEnd + 2, headers.size()));
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && lowered(line.substr(0, colon)) == "content-length") {
            // A repeated header replaces the earlier value, even with nothing if it is unreadable.
            length = lengthOf(line.substr(colon + 1));
        }
    }
    const std::size_t start = end + 4;
    if (!length) {
        buffer.erase(0, start);
        return Framed::BROKEN;
    }
    if (*length > maxMessageBytes) {
        buffer.erase(0, start);
        framing.skipping = *length;
        return Framed::BROKEN;
    }
    // Nothing is taken off yet, so the next call finds the same headers again. The subtraction
    // cannot wrap, as the blank line lies within the buffer.
    if (buffer.size() - start < *length) return Framed::INCOMPLETE;
    body.assign(buffer, start, *length);
    buffer.erase(0, start + *length);
    return Framed::MESSAGE;
}

std::string framed(const std::string& body) {
    // The length counts bytes, not characters, as nextMessage does.
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace lsp
