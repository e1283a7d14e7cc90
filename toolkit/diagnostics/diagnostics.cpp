#include "diagnostics/diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace diagnostics {

namespace {

// The text of line n (from 1) of a source, without its line end.
std::string_view lineOf(std::string_view text, int n) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Shows a source line safely on a terminal: control bytes become spaces, so
// the caret stays under its column; very long lines are cut.
std::string printable(std::string_view line) {
    constexpr std::size_t shown = 200;
    std::string out;
    for (std::size_t i = 0; i < line.size() && i < shown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        out += (c < 32 || c == 127) ? ' ' : static_cast<char>(c);
    }
    if (line.size() > shown) out += "...";
    return out;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

void Report::addSource(const std::string& file, std::string text) { sources_[file] = std::move(text); }

void Report::allow(const std::string& file, int line, const std::string& id) { allowed_.insert({file, line, id}); }

void Report::error(const Position& where, std::string message) {
    items_.push_back({Severity::ERROR, where, "", std::move(message)});
    ++errors_;
}

void Report::warning(const Position& where, std::string id, std::string message) {
    if (allowed_.count({where.file, where.line, id})) return;
    items_.push_back({Severity::WARNING, where, std::move(id), std::move(message)});
    ++warnings_;
}

std::string Report::render(bool warningsAsErrors) const {
    std::string out;
    for (const Diagnostic& d : items_) {
        out += d.where.file;
        if (d.where.line > 0) {
            out += ':' + std::to_string(d.where.line) + ':' + std::to_string(d.where.column);
        } else if (d.where.address) {
            out += ':';
            out += hex(*d.where.address);
        }
        const bool isError = d.severity == Severity::ERROR || warningsAsErrors;
        out += isError ? ": error: " : ": warning: ";
        out += d.message;
        if (!d.id.empty()) out += " [" + d.id + "]";
        out += '\n';
        const auto source = sources_.find(d.where.file);
        if (d.where.line > 0 && source != sources_.end()) {
            const std::string line = printable(lineOf(source->second, d.where.line));
            out += "    " + line + '\n';
            const auto column = static_cast<std::size_t>(std::max(d.where.column, 1));
            out += "    " + std::string(std::min(column - 1, line.size()), ' ') + "^\n";
        }
    }
    return out;
}

std::string suggestion(std::string_view name, const std::vector<std::string>& known) {
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& k : known) {
        const std::size_t d = editDistance(name, k);
        if (!best || d < bestDistance) {
            best = &k;
            bestDistance = d;
        }
    }
    // Close means at most a third of the name wrong (and at least one edit allowed).
    if (!best || bestDistance > std::max<std::size_t>(1, name.size() / 3)) return "";
    return " (did you mean '" + *best + "'?)";
}

std::string grouped(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read '" + path + "': it is a directory";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) {
            error = "'" + path + "' is larger than " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
    }
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    return bytes;
}

bool writeFile(const std::string& path, std::string_view bytes, std::string& error) {
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string hexDigits(long value, int digits) {
    constexpr const char* symbols = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4) out[static_cast<std::size_t>(k)] = symbols[value & 0xF];
    return out;
}

// Appended, not prefixed: g++ 12 at -O3 takes "0x" + std::string for an
// overlapping copy (-Wrestrict).
std::string hex(long value, int digits) {
    std::string out = "0x";
    return out += hexDigits(value, digits);
}

}  // namespace diagnostics
