// Records: the lines of a session as typed, for --replay to type again. A
// record made by /record opens with a line naming the game and its clock:
//
//   # gloam play record: game 0123456789abcdef, clock 5
//   # gloam play record: game 0123456789abcdef, clock per line
//
// With the clock per line, each line is the second the game's clock stood at
// for it, a blank, then the line; so a replay draws the same random replies.
// A file without that first line is lines to type, as they are.
#include <charconv>

#include "play/play.h"

namespace play {

namespace {

constexpr std::string_view recordStart = "# gloam play record: game ";
constexpr std::string_view perLine = ", clock per line";
constexpr std::string_view fixedClock = ", clock ";

std::optional<long long> numberIn(std::string_view text) {
    long long value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || problem != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> identityIn(std::string_view hex) {
    std::uint64_t value = 0;
    const auto [end, problem] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (hex.size() != 16 || problem != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string recordHeader(std::uint64_t identity, std::optional<std::time_t> clock) {
    std::string header(recordStart);
    header += gameId(identity);
    if (clock) {
        header.append(fixedClock).append(std::to_string(*clock));
    } else {
        header.append(perLine);
    }
    return header + '\n';
}

std::optional<Record> readRecord(std::string_view text, std::string& problem) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    Record record;
    if (lines.empty() || !lines.front().starts_with(recordStart)) {
        for (const std::string_view line : lines) record.lines.push_back({std::string(line), std::nullopt});
        return record;
    }
    std::string_view header = lines.front().substr(recordStart.size());
    record.identity = identityIn(header.substr(0, 16));
    header.remove_prefix(std::min<std::size_t>(16, header.size()));
    const bool secondPerLine = header == perLine;
    if (!secondPerLine && header.starts_with(fixedClock)) {
        if (const std::optional<long long> clock = numberIn(header.substr(fixedClock.size())))
            record.clock = static_cast<std::time_t>(*clock);
    }
    if (!record.identity || (!secondPerLine && !record.clock)) {
        problem = "its first line is no record's: " + std::string(lines.front());
        return std::nullopt;
    }
    for (std::size_t n = 1; n < lines.size(); ++n) {
        if (!secondPerLine) {
            record.lines.push_back({std::string(lines[n]), std::nullopt});
            continue;
        }
        const std::size_t blank = lines[n].find(' ');
        const std::optional<long long> second =
            blank == std::string_view::npos ? std::nullopt : numberIn(lines[n].substr(0, blank));
        if (!second) {
            problem = "line " + std::to_string(n + 1) + " has no second before it";
            return std::nullopt;
        }
        record.lines.push_back({std::string(lines[n].substr(blank + 1)), static_cast<std::time_t>(*second)});
    }
    return record;
}

}  // namespace play
