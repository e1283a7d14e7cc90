// The whole state of play as bytes, for undo, save slots, autosave and the
// browser's storage alike. One list of the members serves both directions,
// so the writer and the reader cannot disagree on the order.
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "database/database.h"
#include "savegame/savegame.h"

namespace savegame {

using namespace database;

namespace {

constexpr std::string_view magic = "GLOAMSTATE";

// No line the console keeps is longer than this, nor any question.
constexpr std::uint32_t longestText = 4096;

// The oldest format still read: this release's files without a reply.
constexpr std::uint64_t firstReadVersion = 1;

// Every member of the state, in file order. Each part is bound member by
// member, so that a member added to any of them stops the build here until
// it is written too. The one left out on purpose is the game's identity,
// which the header holds.
template <typename State, typename Visit>
void eachMember(State& s, Visit&& v) {
    auto& [loaded, variables, reading] = s;
    auto& [image, tables, identity] = loaded;
    (void)identity;
    v(image);
    v(tables);
    auto& [stateNumber, quitFlag, location, score, turns, verb, noun, matchedFlag, listedFlag, snapshotAddress, P, C1,
           Z, X, C2, connectionCursor, inventoryPosition, commandLine, answerLine, idleSteps, linesAtStepStart] =
        variables;
    v(stateNumber);
    v(quitFlag);
    v(location);
    v(score);
    v(turns);
    v(verb);
    v(noun);
    v(matchedFlag);
    v(listedFlag);
    v(snapshotAddress);
    v(P);
    v(C1);
    v(Z);
    v(X);
    v(C2);
    v(connectionCursor);
    v(inventoryPosition);
    v(commandLine);
    v(answerLine);
    v(idleSteps);
    v(linesAtStepStart);
    auto& [linesObtained, inputEnded, awaiting, prompt] = reading;
    v(linesObtained);
    v(inputEnded);
    v(awaiting);
    v(prompt);
}

void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct Writer {
    std::string& out;
    template <typename T>
    void operator()(const T& member) {
        if constexpr (std::is_same_v<T, std::string>) {
            putNumber(out, member.size(), 4);
            out += member;
        } else if constexpr (std::is_same_v<T, MemoryImage>) {
            out.append(reinterpret_cast<const char*>(member.data()), member.size());
        } else if constexpr (std::is_same_v<T, std::array<Address, tableCount>>) {
            for (const Address a : member) putNumber(out, a, 2);
        } else if constexpr (std::is_enum_v<T>) {
            putNumber(out, static_cast<std::uint64_t>(member), 1);
        } else {
            putNumber(out, static_cast<std::uint64_t>(member), sizeof(T));
        }
    }
};

// Reads members in file order; the first thing out of place stops it.
struct Reader {
    std::string_view in;
    std::string problem;

    bool take(std::size_t n, std::string_view& bytes) {
        if (!problem.empty()) return false;
        if (in.size() < n) {
            problem = "the state file is cut short";
            return false;
        }
        bytes = in.substr(0, n);
        in.remove_prefix(n);
        return true;
    }

    std::uint64_t number(int n) {
        std::string_view bytes;
        if (!take(static_cast<std::size_t>(n), bytes)) return 0;
        std::uint64_t value = 0;
        for (int i = n - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        return value;
    }

    template <typename T>
    void operator()(T& member) {
        if constexpr (std::is_same_v<T, std::string>) {
            const std::uint64_t size = number(4);
            if (size > longestText && problem.empty()) problem = "the state file holds a line too long for play";
            std::string_view bytes;
            if (take(static_cast<std::size_t>(size), bytes)) member.assign(bytes);
        } else if constexpr (std::is_same_v<T, MemoryImage>) {
            std::string_view bytes;
            if (take(member.size(), bytes)) std::memcpy(member.data(), bytes.data(), member.size());
        } else if constexpr (std::is_same_v<T, std::array<Address, tableCount>>) {
            for (Address& a : member) a = static_cast<Address>(number(2));
        } else if constexpr (std::is_same_v<T, bool>) {
            const std::uint64_t value = number(1);
            if (value > 1 && problem.empty()) problem = "the state file is damaged";
            member = value == 1;
        } else if constexpr (std::is_same_v<T, console::Awaiting>) {
            const std::uint64_t value = number(1);
            if (value > static_cast<std::uint64_t>(console::Awaiting::RESTORE_FROM_TAPE) && problem.empty()) {
                problem = "the state file is damaged";
            }
            member = static_cast<console::Awaiting>(value);
        } else {
            member = static_cast<T>(number(sizeof(T)));
        }
    }
};

}  // namespace

std::string encodeState(const PlayState& state, std::string_view reply) {
    std::string out(magic);
    out.push_back(static_cast<char>(stateFormatVersion));
    putNumber(out, state.loaded.identity, 8);
    eachMember(state, Writer{out});
    const std::string kept = keptReply(reply);
    putNumber(out, kept.size(), 4);
    out += kept;
    return out;
}

std::optional<KeptState> decodeKeptState(std::string_view bytes, std::uint64_t identity, std::string& problem) {
    if (bytes.substr(0, magic.size()) != magic) {
        problem = "not a saved state of play";
        return std::nullopt;
    }
    Reader reader{bytes.substr(magic.size()), {}};
    const std::uint64_t version = reader.number(1);
    const std::uint64_t savedIdentity = reader.number(8);
    if (reader.problem.empty() && (version < firstReadVersion || version > stateFormatVersion)) {
        problem = "the state was saved in format " + std::to_string(version) + ", which this version cannot read";
        return std::nullopt;
    }
    if (reader.problem.empty() && savedIdentity != identity) {
        problem = "the state belongs to another game";
        return std::nullopt;
    }
    KeptState kept;
    kept.state.loaded.identity = savedIdentity;
    eachMember(kept.state, reader);
    if (version >= 2) {
        const std::uint64_t size = reader.number(4);
        std::string_view text;
        if (size > longestReply && reader.problem.empty()) reader.problem = "the state file holds a reply too long";
        if (reader.take(static_cast<std::size_t>(size), text)) kept.reply.assign(text);
    }
    if (reader.problem.empty() && !reader.in.empty()) reader.problem = "the state file has bytes past its end";
    if (!reader.problem.empty()) {
        problem = reader.problem;
        return std::nullopt;
    }
    return kept;
}

std::optional<PlayState> decodeState(std::string_view bytes, std::uint64_t identity, std::string& problem) {
    std::optional<KeptState> kept = decodeKeptState(bytes, identity, problem);
    if (!kept) return std::nullopt;
    return std::move(kept->state);
}

std::string keptReply(std::string_view reply) {
    if (reply.size() <= longestReply) return std::string(reply);
    std::string_view end = reply.substr(reply.size() - longestReply);
    // Shown again, it starts at a line's start, not inside a word.
    const std::size_t line = end.find('\n');
    if (line != std::string_view::npos) end.remove_prefix(line + 1);
    return std::string(end);
}

}  // namespace savegame
