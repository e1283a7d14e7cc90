// The rule tables' index and the pass over unfit entries (see rule_index.h
// for why the pass leaves play exactly as the plain loop would).
#include "interpreter/rule_index.h"

#include <algorithm>
#include <array>
#include <vector>

namespace interpreter {

using namespace database;

namespace {

// The response table's and the status table's.
std::array<RuleIndex, 2> ruleIndexes;

void buildRuleIndex(RuleIndex& index, Address table) {
    index.version = imageVersion;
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

}  // namespace

const RuleIndex* indexHolding(Address p, std::uint32_t& n) {
    for (std::size_t t = 0; t < ruleIndexes.size(); ++t) {
        RuleIndex& index = ruleIndexes[t];
        const Address table = t == 0 ? responseTable : statusTable;
        if (index.version != imageVersion || index.table != table) buildRuleIndex(index, table);
        if (!index.indexed) continue;
        const std::uint32_t offset = static_cast<Address>(p - table);
        if (offset % ruleEntryWidth != 0 || offset / ruleEntryWidth > index.count) continue;
        n = offset / ruleEntryWidth;
        return &index;
    }
    return nullptr;
}

PassedOver passUnindexed(Address p, int commandVerb, int commandNoun, std::uint64_t most) {
    if (p < imageStart || p >= imageEnd) return {};
    const std::uint64_t inImage = (imageEnd - 1u - p) / ruleEntryWidth + 1;
    const auto last = static_cast<std::uint32_t>(std::min(most, inImage));
    const std::uint8_t* entry = memoryImage.data() + (p - imageStart);
    for (std::uint32_t passed = 0; passed < last; ++passed, entry += ruleEntryWidth) {
        // Most entries are turned away by their verb byte alone.
        const int verbByte = entry[0];
        if (verbByte != commandVerb && verbByte != 255 && verbByte != 0) continue;
        if (verbByte == 0 && entry[1] == 0) return {passed, false};
        if (fits(verbByte, commandVerb) && fits(entry[1], commandNoun)) return {passed, true};
    }
    return {last, false};
}

}  // namespace interpreter
