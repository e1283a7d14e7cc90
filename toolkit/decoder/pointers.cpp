// What the tables point to: texts, exit lists, and condition and action
// lists, read as play reads them.
#include <algorithm>
#include <span>

#include "decoder/state.h"
#include "notation/notation.h"

namespace decoder {

using database::imageStart;
using notation::hex;

// The text whose pointer is stored at `field`.
std::string Decoder::text(long field, const PartRef& part, const std::string& what) {
    const long pointer = word(field);
    if (!inFile(pointer)) {
        fault(field, part, what + " pointer " + hex(pointer) + " lies outside the image");
        return {};
    }
    std::string s;
    long a = pointer;
    while (s.size() < database::maxTextLength) {
        if (!inFile(a)) {
            fault(pointer, part, what + " at " + hex(pointer) + " runs off the end of the image");
            break;
        }
        const int c = peek(a++);
        if (c == database::textEnd) break;
        s += static_cast<char>(c);
    }
    occupy(pointer, a, part, what);
    return s;
}

bool Decoder::textFits(long pointer) const {
    if (!inFile(pointer) || inSnapshotArea(pointer)) return false;
    for (long a = pointer; a < pointer + static_cast<long>(database::maxTextLength); ++a) {
        if (!inFile(a) || inSnapshotArea(a)) return false;
        if (peek(a) == database::textEnd) return true;
    }
    return true;
}

// A condition or action list as builder::Rule holds it. A code without a state
// keeps the bytes after it up to the next 255 (never read in play, but part of
// what was written); so do the unread actions after one that ends the list,
// when they make a list of their own that ends in the image.
std::vector<int> Decoder::list(long field, const PartRef& part, ListKind kind) {
    const long pointer = word(field);
    if (!inFile(pointer)) {
        fault(field, part,
              std::string(kind == ListKind::ACTIONS ? "action" : "condition") + " list pointer " + hex(pointer) +
                  " lies outside the image");
        return {};
    }
    return listAt(pointer, part, kind, true);
}

// The items are taken as written: NOUN_OBJECT with its inner code is one item
// even where play reads that code again. An item depends only on the bytes
// from its address on, so the walks of different lists meet once they reach
// the same item: lists without an end marker all run on through the same
// bytes to the image's end. A walk remembers, for each item it went on from,
// where the items stop going on (`stops_`), and a later walk that reaches
// such an item takes the rest as it is: the checks and the numbers noted of
// those items are the same the second time. Unread walks (what follows an
// action that leaves the list) keep their own stops, since they go on past
// such an action.
std::vector<int> Decoder::listAt(long pointer, const PartRef& part, ListKind kind, bool read) {
    const std::string what = kind == ListKind::ACTIONS ? "action list" : "condition list";
    std::vector<int> out;
    if (!inFile(pointer)) return out;
    auto itemAt = [&](long a) {
        return database::readListItem(std::span<const int>(bytes_).subspan(static_cast<std::size_t>(a - imageStart)), 0,
                                      kind);
    };
    auto& stops = stops_[read ? 1 : 0][static_cast<std::size_t>(kind)];
    auto known = [&](long a) { return stops[static_cast<std::size_t>(a - imageStart)] >= 0; };
    // Items that go on: all but the last of a list. Unread, play's leaving
    // does not stop the walk.
    std::vector<long> walked;
    long stop = pointer;
    while (inFile(stop) && !known(stop)) {
        const database::ListItem item = itemAt(stop);
        if (item.flow != database::Flow::ON && (read || item.flow != database::Flow::LEAVES)) break;
        if (read) noteOperands(item, stop, kind);
        walked.push_back(stop);
        stop += static_cast<long>(item.length);
    }
    if (inFile(stop) && known(stop)) stop = stops[static_cast<std::size_t>(stop - imageStart)];
    for (const long a : walked) stops[static_cast<std::size_t>(a - imageStart)] = static_cast<int>(stop);
    if (inFile(stop)) stops[static_cast<std::size_t>(stop - imageStart)] = static_cast<int>(stop);
    out.assign(bytes_.begin() + (pointer - imageStart), bytes_.begin() + (std::min(stop, fileEnd) - imageStart));

    auto missingEnd = [&] {
        if (read)
            fault(pointer, part, what + " at " + hex(pointer) + " has no end marker (255) before the end of the image");
        return read ? out : std::vector<int>{};  // no extent: it runs to the end
    };
    if (!inFile(stop)) return missingEnd();
    long pos = stop;
    const database::ListItem item = itemAt(pos);
    if (item.flow == database::Flow::LIST_END) {
        ++pos;
    } else if (item.flow == database::Flow::NO_STATE) {
        if (read) {
            const std::string code = kind == ListKind::ACTIONS ? "action code " : "condition code ";
            fault(pos, part,
                  !item.info ? code + std::to_string(item.code) + " has no state (play stops with an error here)"
                             : "inner " + code + std::to_string(item.inner) + " of " + std::string(item.info->name) +
                                   " has no state (play stops with an error here)",
                  false);
        }
        // Play stops here; the bytes up to the next 255 go with the code
        // as raw bytes, or the code alone when no 255 follows.
        long end = pos + 1;
        while (end < pos + 256 && inFile(end) && peek(end) != database::endMarker) ++end;
        if (inFile(end) && peek(end) == database::endMarker) {
            for (long a = pos; a < end; ++a) out.push_back(peek(a));
            pos = end + 1;
        } else {
            if (!read) return {};
            out.push_back(item.code);
            pos += 1;
        }
    } else if (item.flow == database::Flow::CUT_SHORT) {
        return missingEnd();
    } else {
        // Play leaves the list here (only a read walk stops at such an item)
        // and reads no further; keep what follows only if it is a list of its own.
        const long length = static_cast<long>(item.length);
        for (long k = 0; k < length; ++k) out.push_back(peek(pos + k));
        noteOperands(item, pos, kind);
        pos += length;
        const std::vector<int> tail = listAt(pos, part, kind, false);
        if (!tail.empty()) {
            out.insert(out.end(), tail.begin(), tail.end());
            occupy(pointer, pos + static_cast<long>(tail.size()) + 1, part, what);
            return out;
        }
    }
    if (read) occupy(pointer, pos, part, what);
    return out;
}

// The numbers an item names, for the tables that keep no count.
void Decoder::noteOperands(const database::ListItem& item, long pos, ListKind kind) {
    const int op = peek(pos + 1);
    if (kind == ListKind::CONDITIONS) {
        // AT and NOT_AT only compare numbers: one above 251 needs no entry.
        if ((item.code == database::AT || item.code == database::NOT_AT) && op < firstLocationValue) {
            highestLocation_ = std::max(highestLocation_, op);
        }
    } else {
        if (item.code == database::SET_LOCATION) enterable(op, pos);
        if (item.code == database::MESSAGE) highestMessage_ = std::max(highestMessage_, op);
    }
    for (int k = 0; k < item.info->operandCount; ++k) {
        if (item.info->operands[static_cast<std::size_t>(k)] == database::Operand::FLAG)
            flagRefs_.insert(peek(pos + 1 + k));
    }
}

// Exit lists meet as condition and action lists do (see listAt), two bytes
// an exit.
std::vector<builder::Exit> Decoder::exits(long field, const PartRef& part) {
    std::vector<builder::Exit> out;
    const long pointer = word(field);
    if (!inFile(pointer)) {
        fault(field, part, "exit list pointer " + hex(pointer) + " lies outside the image");
        return out;
    }
    auto known = [&](long a) { return exitStops_[static_cast<std::size_t>(a - imageStart)] >= 0; };
    std::vector<long> walked;
    long stop = pointer;
    while (inFile(stop) && !known(stop) && peek(stop) != database::endMarker && inFile(stop + 1)) {
        enterable(peek(stop + 1), stop + 1);
        walked.push_back(stop);
        stop += 2;
    }
    if (inFile(stop) && known(stop)) stop = exitStops_[static_cast<std::size_t>(stop - imageStart)];
    for (const long a : walked) exitStops_[static_cast<std::size_t>(a - imageStart)] = static_cast<int>(stop);
    if (inFile(stop)) exitStops_[static_cast<std::size_t>(stop - imageStart)] = static_cast<int>(stop);
    out.reserve(static_cast<std::size_t>((stop - pointer) / 2));
    for (auto at = static_cast<std::size_t>(pointer - imageStart); at + 1 < static_cast<std::size_t>(stop - imageStart);
         at += 2) {
        out.push_back({bytes_[at], bytes_[at + 1]});
    }
    if (!inFile(stop) || peek(stop) != database::endMarker) {
        fault(pointer, part, "exit list at " + hex(pointer) + " has no end marker (255) before the end of the image");
        return out;
    }
    occupy(pointer, stop + 1, part, "exit list");
    return out;
}

bool Decoder::exitsFit(long pointer) const {
    for (long pos = pointer; inFile(pos) && !inSnapshotArea(pos); pos += 2) {
        if (peek(pos) == database::endMarker) return true;
    }
    return false;
}

}  // namespace decoder
