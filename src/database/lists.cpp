// The one reader of condition and action lists. It mirrors the scan's states:
// 1800 and 1910 read a code and its first operand; a handler that names 2081
// or 3900 steps past that operand, one that names 1910 (the actions without an
// operand) leaves it to be read as the next code; the three conditions and
// three actions with a second operand read one byte more.
#include <algorithm>

#include "database/database.h"

namespace database {

namespace {

const CodeInfo* infoOf(ListKind kind, int code) {
    return kind == ListKind::ACTIONS ? actionInfo(code) : conditionInfo(code);
}

// NOUN_IS and NOUN_OBJECT take an inner code as their operand.
bool takesInner(ListKind kind, int code) {
    return code == (kind == ListKind::ACTIONS ? int(NOUN_OBJECT) : int(NOUN_IS));
}

// Whether NOUN_IS with this inner condition, or NOUN_OBJECT with this inner
// action, reads one more operand byte (the inner code's second operand).
bool innerTakesOperand(ListKind kind, int inner) {
    if (kind == ListKind::ACTIONS) return inner == LET_FLAG || inner == ATTR_OR || inner == ATTR_AND;
    return inner == FLAG_EQ || inner == ATTR_ANY || inner == ATTR_NONE;
}

}  // namespace

Operands operandsOf(ListKind kind, const CodeInfo& info, int inner) {
    Operands o;
    auto add = [&o](Operand operand) { o.kinds[static_cast<std::size_t>(o.count++)] = operand; };
    for (int k = 0; k < info.operandCount; ++k) add(info.operands[static_cast<std::size_t>(k)]);
    if (!takesInner(kind, info.code) || inner < 0) return o;
    // The inner code runs with C1 on its own byte, so its second operand is
    // the byte after it.
    if (innerTakesOperand(kind, inner)) add(infoOf(kind, inner)->operands[1]);
    return o;
}

ListItem readListItem(std::span<const int> bytes, std::size_t pos, ListKind kind) {
    auto byteAt = [&bytes](std::size_t i) { return bytes[i] & 0xFF; };
    ListItem item;
    item.code = byteAt(pos);
    item.next = pos + 1;
    if (item.code == endMarker) {
        item.flow = Flow::LIST_END;
        return item;
    }
    item.info = infoOf(kind, item.code);
    if (!item.info) {
        item.flow = Flow::NO_STATE;
        return item;
    }
    const bool inner = takesInner(kind, item.code);
    if (inner && pos + 1 < bytes.size()) {
        item.inner = byteAt(pos + 1);
        item.innerInfo = infoOf(kind, item.inner);
    }
    const std::size_t wanted = 1 + static_cast<std::size_t>(operandsOf(kind, *item.info, item.inner).count);
    const std::size_t left = bytes.size() - pos;
    item.length = std::min(wanted, left);
    item.next = pos + item.length;
    if (wanted > left) {
        item.flow = Flow::CUT_SHORT;
    } else if (inner && !item.innerInfo) {
        item.flow = Flow::NO_STATE;
    } else if (inner && item.inner == item.code) {
        item.flow = Flow::NOUN_CHOSEN;
    } else if ((inner ? item.innerInfo : item.info)->endsList) {
        item.flow = Flow::LEAVES;
    } else if (inner && kind == ListKind::ACTIONS && item.innerInfo->operandCount == 0) {
        item.next = pos + 1;
    }
    return item;
}

}  // namespace database
