// A rule's condition and action bytes as the interpreter walks them: which
// codes run, with which operands, and how the walk ends, read with the
// database's list reader. Shared by the checker and the map; header-only.
#pragma once

#include <cstddef>
#include <vector>

#include "database/database.h"

namespace lists {

// One condition or action as it runs. For NOUN_IS and NOUN_OBJECT the step is
// the inner code, marked `byNoun`: its object operand is the noun's object,
// not a byte of the list.
struct Step {
    int code = 0;
    int x = 0;  // the first operand byte (meaningless when byNoun)
    int y = 0;  // the second operand byte, where the code has one
    bool byNoun = false;
    const database::CodeInfo* info = nullptr;  // the code's row (never nullptr in a walk)
};

enum class End {
    LIST_END,     // the end marker: the scan goes on with the next entry
    LEAVES_SCAN,  // an action that ends the list and the scan (the last step)
    UNKNOWN,      // a code without a state, a cut-off operand, a noun-chosen code
};

struct Walk {
    std::vector<Step> steps;
    End end = End::LIST_END;
};

inline int byteOf(int v) { return v & 0xFF; }

inline Walk walk(const std::vector<int>& bytes, database::ListKind kind) {
    Walk out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const database::ListItem item = database::readListItem(bytes, i, kind);
        using database::Flow;
        if (item.flow == Flow::LIST_END) return out;
        if (item.flow != Flow::ON && item.flow != Flow::LEAVES) {
            out.end = End::UNKNOWN;
            return out;
        }
        // An inner code's operand bytes are the inner code itself and its own
        // second operand.
        auto at = [&](std::size_t k) { return item.length > k ? byteOf(bytes[i + k]) : 0; };
        out.steps.push_back(item.inner >= 0 ? Step{item.inner, 0, at(2), true, item.innerInfo}
                                            : Step{item.code, at(1), at(2), false, item.info});
        if (item.flow == Flow::LEAVES) {
            out.end = End::LEAVES_SCAN;
            return out;
        }
        i = item.next;
    }
    return out;
}

inline Walk walkConditions(const std::vector<int>& bytes) { return walk(bytes, database::ListKind::CONDITIONS); }
inline Walk walkActions(const std::vector<int>& bytes) { return walk(bytes, database::ListKind::ACTIONS); }

}  // namespace lists
