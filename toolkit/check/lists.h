// Reading a rule's condition and action bytes the way the interpreter walks
// them: which codes run, with which operands, and how the walk ends. Shared by
// the checker and the map; header-only, so that the map needs no link to the
// checker.
#pragma once

#include <cstddef>
#include <vector>

#include "database/database.h"

namespace check {

// One condition or action as it runs. For NOUN_IS and NOUN_OBJECT the step is
// the inner code, marked `byNoun`: its object operand is the noun's object,
// not a byte of the list.
struct Step {
    int code = 0;
    int x = 0;  // the first operand byte (meaningless when byNoun)
    int y = 0;  // the second operand byte, where the code has one
    bool byNoun = false;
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

namespace lists {

inline int byteOf(int v) { return v & 0xFF; }

// The operand byte at i, or -1 past the end of the list (the interpreter would
// read the end marker as the operand and go on beyond it).
inline int operandAt(const std::vector<int>& bytes, std::size_t i) {
    return i < bytes.size() ? byteOf(bytes[i]) : -1;
}

}  // namespace lists

inline Walk walkConditions(const std::vector<int>& bytes) {
    Walk walk;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int code = lists::byteOf(bytes[i]);
        if (code == database::endMarker) return walk;
        const database::CodeInfo* info = database::conditionInfo(code);
        const int x = lists::operandAt(bytes, i + 1);
        if (!info || x < 0) break;
        Step step{code, x, 0, false};
        std::size_t next = i + 2;
        if (code == 11) {
            // The noun's object goes through the inner condition; a noun-chosen
            // inner code (11 itself) cannot be followed.
            if (x == 11 || !database::conditionInfo(x)) break;
            step = {x, 0, 0, true};
            if (database::innerConditionTakesOperand(x)) {
                step.y = lists::operandAt(bytes, i + 2);
                ++next;
            }
        } else if (info->operandCount == 2) {
            step.y = lists::operandAt(bytes, i + 2);
            ++next;
        }
        if (step.y < 0) break;
        walk.steps.push_back(step);
        i = next;
    }
    // The interpreter would go on past the list's bytes, or stop with an error.
    walk.end = i < bytes.size() ? End::UNKNOWN : End::LIST_END;
    return walk;
}

inline Walk walkActions(const std::vector<int>& bytes) {
    Walk walk;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int code = lists::byteOf(bytes[i]);
        if (code == database::endMarker) return walk;
        const database::CodeInfo* info = database::actionInfo(code);
        if (!info) break;
        if (info->endsList) {
            walk.steps.push_back({code, 0, 0, false});
            walk.end = End::LEAVES_SCAN;
            return walk;
        }
        if (info->operandCount == 0) {  // SAY_OK and its kind read no operand
            walk.steps.push_back({code, 0, 0, false});
            ++i;
            continue;
        }
        const int x = lists::operandAt(bytes, i + 1);
        if (x < 0) break;
        if (code != database::NOUN_OBJECT) {
            Step step{code, x, 0, false};
            if (info->operandCount == 2) {
                step.y = lists::operandAt(bytes, i + 2);
                if (step.y < 0) break;
            }
            walk.steps.push_back(step);
            i += 1 + static_cast<std::size_t>(info->operandCount);
            continue;
        }
        // NOUN_OBJECT: the inner action's own ending decides what it consumes.
        const database::CodeInfo* inner = database::actionInfo(x);
        if (!inner || x == database::NOUN_OBJECT) break;
        Step step{x, 0, 0, true};
        if (inner->endsList) {
            walk.steps.push_back(step);
            walk.end = End::LEAVES_SCAN;
            return walk;
        }
        if (inner->operandCount == 0) {
            // It runs, then its code byte is read again as an ordinary action.
            walk.steps.push_back(step);
            i += 1;
            continue;
        }
        std::size_t next = i + 2;
        if (database::innerActionTakesOperand(x)) {
            step.y = lists::operandAt(bytes, i + 2);
            if (step.y < 0) break;
            ++next;
        }
        walk.steps.push_back(step);
        i = next;
    }
    walk.end = i < bytes.size() ? End::UNKNOWN : End::LIST_END;
    return walk;
}

}  // namespace check
