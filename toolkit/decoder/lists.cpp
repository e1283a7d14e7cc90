#include "decoder/decoder.h"

namespace decoder {

namespace {

std::vector<Item> itemsOf(const std::vector<int>& bytes, database::ListKind kind) {
    std::vector<Item> items;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const database::ListItem read = database::readListItem(bytes, pos, kind);
        // A code without a state keeps the rest, and so does one cut short:
        // only raw bytes can say them.
        const bool whole = read.info && read.flow != database::Flow::CUT_SHORT;
        const std::size_t length = whole ? read.length : bytes.size() - pos;
        Item item;
        item.bytes.assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + length));
        item.info = whole ? read.info : nullptr;
        item.flow = read.flow;
        items.push_back(std::move(item));
        pos += length;
    }
    return items;
}

}  // namespace

std::vector<Item> conditionItems(const std::vector<int>& bytes) {
    return itemsOf(bytes, database::ListKind::CONDITIONS);
}
std::vector<Item> actionItems(const std::vector<int>& bytes) { return itemsOf(bytes, database::ListKind::ACTIONS); }

}  // namespace decoder
