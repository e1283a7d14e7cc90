/*
 * Splits a condition or action list, given as raw byte values, into items of one code plus its
 * operands. The two public functions share one loop that differs only in the code table it
 * consults. Put end to end, the items' bytes give back the input exactly, even when part of it
 * cannot be read.
 */
#include "image/image.h"

namespace image {

namespace {

std::vector<Item> itemsOf(const std::vector<int>& bytes, bool actions) {
    std::vector<Item> items;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const int code = bytes[pos];
        const database::CodeInfo* info = actions ? database::actionInfo(code) : database::conditionInfo(code);
        std::size_t length = bytes.size() - pos;  // a code without a state keeps the rest
        if (info) {
            std::size_t operands = static_cast<std::size_t>(info->operandCount);
            // The nested code sits right after the outer one and may take an operand itself, so
            // the length depends on both bytes.
            if (pos + 1 < bytes.size()) {
                const int inner = bytes[pos + 1];
                if (!actions && code == database::NOUN_IS && database::innerConditionTakesOperand(inner)) ++operands;
                if (actions && code == database::NOUN_OBJECT && database::innerActionTakesOperand(inner)) ++operands;
            }
            if (1 + operands <= length) {
                length = 1 + operands;
            } else {
                // With 2 bytes left and a code that needs 3, the item keeps both bytes and a null
                // info.
                info = nullptr;  // cut short: only raw bytes can say it
            }
        }
        Item item;
        item.bytes.assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + length));
        item.info = info;
        items.push_back(std::move(item));
        pos += length;
    }
    return items;
}

}  // namespace

std::vector<Item> conditionItems(const std::vector<int>& bytes) { return itemsOf(bytes, false); }
std::vector<Item> actionItems(const std::vector<int>& bytes) { return itemsOf(bytes, true); }

}  // namespace image
