// Word wrapping for the terminal, and the terminal's width.
//
// Text is written as soon as it is known to fit. Only the word being written
// and the blanks before it are held back: on a terminal a line cannot be
// broken at a blank already written, so the blank waits to see whether it
// ends up inside the line or becomes its newline.
#include <sys/ioctl.h>

#include "play/play.h"

namespace play {

namespace {

// Columns on the screen: every byte but a UTF-8 continuation byte.
int columns(std::string_view text) {
    int count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

bool onlyBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

int terminalWidth(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

Wrapper::Wrapper(int width) : width_(width) {}

void Wrapper::setWidth(int width) { width_ = width; }

std::string Wrapper::wrap(std::string_view text) {
    std::string out;
    for (const char byte : text) add(byte, out);
    return out;
}

std::string Wrapper::flush() {
    std::string out;
    emitPending(out);
    return out;
}

const std::string& Wrapper::currentLine() const { return line_; }

void Wrapper::add(char byte, std::string& out) {
    if (byte == '\n' || width_ <= 0) {
        emitPending(out);
        out += byte;
        if (byte == '\n')
            line_.clear();
        else
            line_ += byte;
        return;
    }
    if (byte == ' ' && pending_.empty() && onlyBlanks(line_)) {
        // A line's indentation is no place to break it.
        if (columns(line_) < width_) {
            out += byte;
            line_ += byte;
        } else {
            out += '\n';
            line_.clear();
        }
        return;
    }
    // A blank after a word: the word fits, since nothing held ever overflows.
    if (byte == ' ' && !onlyBlanks(pending_)) emitPending(out);
    pending_ += byte;
    if (columns(line_) + columns(pending_) > width_) breakLine(out);
}

void Wrapper::emitPending(std::string& out) {
    out += pending_;
    line_ += pending_;
    pending_.clear();
}

// The byte just held made the line too long. The blanks before the word
// become the newline; a word with no blank before it (longer than a line, or
// joined to text already flushed) is cut before that byte.
void Wrapper::breakLine(std::string& out) {
    if (pending_.front() == ' ') {
        pending_.erase(0, pending_.find_first_not_of(' '));
    } else {
        out.append(pending_, 0, pending_.size() - 1);
        pending_.erase(0, pending_.size() - 1);
    }
    out += '\n';
    line_.clear();
}

}  // namespace play
