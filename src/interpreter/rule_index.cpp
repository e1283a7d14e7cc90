// The rule tables' index and the pass over unfit entries (see rule_index.h
// for why the pass leaves play exactly as the plain loop would).
#include "interpreter/rule_index.h"

#include <algorithm>
#include <array>
#include <vector>

namespace interpreter {

using namespace database;

namespace {

// A scan passes over most of a table's entries, nearly all turned away by
// their verb byte alone: only entries whose verb byte is the command's verb,
// 255 or 0 (which may end the table) need a look. The index finds the next
// of those at once: for each entry the next from it on whose verb byte is 0
// or 255, and the next after it with the same verb byte.
struct RuleIndex {
    std::uint64_t version = 0;  // 0: never built
    Address table = 0;
    bool indexed = false;  // the end marker lies in the image
    const std::uint8_t* entries = nullptr;
    std::uint32_t count = 0;                  // entries before the end marker
    std::vector<std::uint16_t> nextWild;      // count + 1 of them; count for none
    std::vector<std::uint16_t> nextSameVerb;  // count + 1 of them; count for none
    std::array<std::uint16_t, 256> firstOfVerb{};
};

// The response table's and the status table's.
std::array<RuleIndex, 2> ruleIndexes;

void buildRuleIndex(RuleIndex& index, Address table) {
    index.version = playState.imageVersion.value;
    index.table = table;
    index.indexed = false;
    // Entries whose two word bytes lie in the image, up to the end marker.
    if (table < imageStart) return;
    const std::uint8_t* const entries = memoryImage.data() + (table - imageStart);
    std::uint32_t count = 0;
    for (;; ++count) {
        if (std::uint32_t{table} + ruleEntryWidth * count + 1 > imageEnd) return;
        const std::uint8_t* const entry = entries + ruleEntryWidth * count;
        if (entry[0] == 0 && entry[1] == 0) break;
    }
    for (std::uint32_t n = 0; n <= count; ++n) watchBytes(table + ruleEntryWidth * static_cast<long>(n), 2);
    index.entries = entries;
    index.count = count;
    const auto none = static_cast<std::uint16_t>(count);
    index.nextWild.assign(count + 1, none);
    index.nextSameVerb.assign(count + 1, none);
    index.firstOfVerb.fill(none);
    for (std::uint32_t n = count; n-- > 0;) {
        const std::uint8_t verbByte = entries[ruleEntryWidth * n];
        index.nextWild[n] = verbByte == 0 || verbByte == 255 ? static_cast<std::uint16_t>(n) : index.nextWild[n + 1];
        index.nextSameVerb[n] = index.firstOfVerb[verbByte];
        index.firstOfVerb[verbByte] = static_cast<std::uint16_t>(n);
    }
    index.indexed = true;
}

// The index holding the entry at p, and its number, or nullptr: the response
// table's or the status table's, built again first when its bytes may have
// changed.
const RuleIndex* indexHolding(Address p, std::uint32_t& n) {
    for (std::size_t t = 0; t < ruleIndexes.size(); ++t) {
        RuleIndex& index = ruleIndexes[t];
        const Address table = t == 0 ? responseTable : statusTable;
        if (index.version != playState.imageVersion.value || index.table != table) buildRuleIndex(index, table);
        if (!index.indexed) continue;
        const std::uint32_t offset = static_cast<Address>(p - table);
        if (offset % ruleEntryWidth != 0 || offset / ruleEntryWidth > index.count) continue;
        n = offset / ruleEntryWidth;
        return &index;
    }
    return nullptr;
}

// Where the last pass stopped, for the next to go on from: the entry after
// the one it stopped at, and the verb's next entry it had found. A version of
// 0 is none: an image's versions start at 1.
struct PassCursor {
    std::uint64_t version = 0;
    Address next = 0;
    int verb = 0;
    const RuleIndex* index = nullptr;
    std::uint32_t n = 0;
    std::uint32_t verbEntry = 0;  // the verb's first entry from some earlier n on
};

PassCursor passCursor;

// The pass without the index: only the entries whose two word bytes lie in
// the image; the others are left to the states themselves.
PassedOver passUnindexed(Address p, int verb, int noun, std::uint64_t most) {
    if (p < imageStart || p >= imageEnd) return {};
    const std::uint64_t inImage = (imageEnd - 1u - p) / ruleEntryWidth + 1;
    const auto last = static_cast<std::uint32_t>(std::min(most, inImage));
    const std::uint8_t* entry = memoryImage.data() + (p - imageStart);
    for (std::uint32_t passed = 0; passed < last; ++passed, entry += ruleEntryWidth) {
        // Most entries are turned away by their verb byte alone.
        const int verbByte = entry[0];
        if (verbByte != verb && verbByte != 255 && verbByte != 0) continue;
        if (verbByte == 0 && entry[1] == 0) return {passed, false};
        if (fits(verbByte, verb) && fits(entry[1], noun)) return {passed, true};
    }
    return {last, false};
}

}  // namespace

PassedOver passUnfitEntries(Address p, int verb, int noun, std::uint64_t most) {
    const RuleIndex* index = passCursor.index;
    std::uint32_t n = passCursor.n;
    std::uint32_t verbEntry = passCursor.verbEntry;
    if (passCursor.next != p || passCursor.version != playState.imageVersion.value || passCursor.verb != verb) {
        index = indexHolding(p, n);
        if (index == nullptr) return passUnindexed(p, verb, noun, most);
        // Verbs 0 and 255 have their entries among nextWild's; no verb (-1) none.
        verbEntry = verb > 0 && verb < 255 ? index->firstOfVerb[static_cast<std::size_t>(verb)] : index->count;
    }
    // Only the entries whose verb byte is the verb, 255 or 0 are looked at,
    // up to the last that `most` allows.
    const std::uint32_t first = n;
    const std::uint32_t stop = most > index->count - first ? index->count : first + static_cast<std::uint32_t>(most);
    for (;;) {
        while (verbEntry < n) verbEntry = index->nextSameVerb[verbEntry];
        n = std::min<std::uint32_t>({index->nextWild[n], verbEntry, stop});
        if (n == stop) break;
        const std::uint8_t* const entry = index->entries + ruleEntryWidth * n;
        if (fits(entry[0], verb) && fits(entry[1], noun)) break;
        ++n;
    }
    // Past the end marker the cursor is none: the other table may start there.
    passCursor.version = n < index->count ? index->version : 0;
    passCursor.next = static_cast<Address>(p + ruleEntryWidth * (n - first + 1));
    passCursor.verb = verb;
    passCursor.index = index;
    passCursor.n = n + 1;
    passCursor.verbEntry = verbEntry;
    return {n - first, n < stop};
}

}  // namespace interpreter
