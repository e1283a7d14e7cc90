// The status line: the place, the score and the turns on the terminal's
// bottom row, kept there by a scroll region over the rows above it.
//
// The bottom row, not the top: a terminal keeps in its scrollback only the
// lines scrolled off the top of a region that starts at the top row, so a
// region below a top status row would lose every line of the game that
// scrolls away. The line editor works inside the region and never learns of
// the row below it.
#include <sys/ioctl.h>

#include <algorithm>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"
#include "play/play.h"
#include "savegame/play_state.h"

namespace play {

namespace {

// The columns a text takes: a UTF-8 continuation byte takes none.
std::size_t columnsOf(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // "…", one column
constexpr std::string_view saveCursor = "\0337";       // ESC 7
constexpr std::string_view restoreCursor = "\0338";    // ESC 8

}  // namespace

int terminalRows(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_row;
}

std::string statusText(std::string_view place, std::int32_t score, std::int32_t turns, int columns) {
    const std::string right = "Score: " + std::to_string(score) + "   Turns: " + std::to_string(turns);
    const std::size_t width = static_cast<std::size_t>(std::max(columns, 0));
    std::string name(place);
    // A blank at each end, two at least between the place and the score; a
    // name too long loses its last words, then ends in "…".
    const std::size_t room = width > right.size() + 4 ? width - right.size() - 4 : 0;
    if (columnsOf(name) > room) {
        name.resize(room > 0 ? room - 1 : 0);
        const std::size_t blank = name.rfind(' ');
        if (blank != std::string::npos && blank > 0) name.resize(blank);
        while (!name.empty() && (name.back() == ' ' || name.back() == ',')) name.pop_back();
        if (room > 0) name += ellipsis;
    }
    std::string text = " " + name;
    const std::size_t used = columnsOf(text) + right.size() + 1;
    if (used < width) text.append(width - used, ' ');
    text += right + " ";
    if (columnsOf(text) > width) text = right.substr(0, width);
    return text;
}

std::string statusNow(int columns) {
    // Dark while flag 0 is set, unless flag 8 gives light, as play has it.
    const bool dark = database::flag(0) != 0 && database::flag(8) == 0;
    const std::string place = dark ? std::string() : placeName(savegame::capture());
    return statusText(place, interpreter::score, turnsTaken(interpreter::turns, console::reading.awaiting), columns);
}

std::string StatusLine::open(int rows, int columns) {
    // A line is made free at the bottom, then the region leaves it out: the
    // cursor ends where it was.
    std::string out = "\n";
    return out.append(resize(rows, columns)).append("\x1b[1A");
}

std::string StatusLine::draw(const std::string& text) {
    return std::string(saveCursor) + "\x1b[" + std::to_string(rows_) + ";1H\x1b[7m" + text + "\x1b[m" +
           std::string(restoreCursor);
}

std::string StatusLine::resize(int rows, int columns) {
    std::string out(saveCursor);
    // The row the status line stood on, inside the region now, is cleared.
    if (rows_ > 0 && rows_ < rows) out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[2K";
    rows_ = rows;
    columns_ = columns;
    // Setting the region moves the cursor to the top.
    return out + "\x1b[1;" + std::to_string(rows - 1) + "r" + std::string(restoreCursor);
}

std::string StatusLine::close() const {
    return std::string(saveCursor) + "\x1b[r\x1b[" + std::to_string(rows_) + ";1H\x1b[2K" + std::string(restoreCursor);
}

}  // namespace play
