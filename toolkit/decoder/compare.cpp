#include <set>

#include "decoder/decoder.h"

namespace decoder {

namespace {

// A database's bytes as play finds them at start: 0 past the file's end.
struct Reader {
    std::string_view file;

    int peek(long a) const {
        const long i = static_cast<Address>(a) - long{database::imageStart};
        if (i < 0 || i >= static_cast<long>(file.size())) return 0;
        return static_cast<unsigned char>(file[static_cast<std::size_t>(i)]);
    }
    long word(long a) const { return peek(a) + 256 * peek(a + 1); }
    std::string text(long a) const {
        std::string s;
        for (int c = peek(a); c != database::textEnd && s.size() < database::maxTextLength; c = peek(++a)) {
            s += static_cast<char>(c);
        }
        return s;
    }
    // Object n's location byte, attribute byte and description, wherever its
    // entry falls.
    std::string object(long n) const {
        const long entry = word(database::headerSlot(database::Table::OBJECTS)) + 4 * n;
        return std::string{static_cast<char>(peek(entry)), static_cast<char>(peek(entry + 1))} + text(word(entry + 2));
    }
};

// Every object a rule can reach by its number: the object operands (and the
// one after SWAP's), and, where a rule goes through the noun, the objects of
// the noun words (word 128 + n is object n).
std::set<long> objectsNamed(const builder::Game& game) {
    std::set<long> named;
    bool byNoun = false, swapsNoun = false;
    auto note = [&](const Item& item, bool actions) {
        if (!item.info) return;
        const int inner = item.bytes.size() > 1 ? item.bytes[1] : -1;
        if (item.info->code == (actions ? int(database::NOUN_OBJECT) : int(database::NOUN_IS))) {
            byNoun = true;
            if (actions && inner == database::SWAP) swapsNoun = true;
            return;
        }
        for (int k = 0; k < item.info->operandCount; ++k) {
            if (item.info->operands[static_cast<std::size_t>(k)] != database::Operand::OBJECT) continue;
            named.insert(item.bytes[static_cast<std::size_t>(k + 1)]);
            if (actions && item.info->code == database::SWAP) named.insert(item.bytes[1] + 1);
        }
    };
    for (const auto* rules : {&game.responses, &game.statuses}) {
        for (const builder::Rule& r : *rules) {
            for (const Item& item : conditionItems(r.conditions)) note(item, false);
            for (const Item& item : actionItems(r.actions)) note(item, true);
        }
    }
    if (byNoun) {
        for (const builder::Word& w : game.words) {
            if (w.number < 128) continue;
            named.insert(w.number - 128);
            if (swapsNoun) named.insert(w.number - 127);
        }
    }
    return named;
}

}  // namespace

bool readsAlike(std::string_view a, std::string_view b) {
    const builder::Game game = decode(a).game;
    if (!(decode(b).game == game)) return false;
    const Reader x{a}, y{b};
    for (long n : objectsNamed(game)) {
        if (x.object(n) != y.object(n)) return false;
    }
    return true;
}

}  // namespace decoder
