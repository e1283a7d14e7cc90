// Flags: set but never tested, tested but never set, kept beyond what a save
// holds, and the interpreter's own flags used against their meaning.
#include <array>

#include "check/context.h"

namespace check {

namespace {

using database::ActionCode;
using database::Operand;

constexpr int carriedFlag = 1;
constexpr int capacityFlag = 20;

// Flags 0, 1, 3, 4, 8 and 20 are set and tested by the interpreter itself.
bool isOwn(int f) { return f == 0 || f == 1 || f == 3 || f == 4 || f == 8 || f == 20; }

bool writes(int code) {
    return code == ActionCode::SET_FLAG || code == ActionCode::CLEAR_FLAG || code == ActionCode::LET_FLAG ||
           code == ActionCode::INC_FLAG || code == ActionCode::DEC_FLAG;
}

// A use through the noun's object counts only against a warning: it may touch
// any flag the nouns name, or none of them.
struct FlagUse {
    bool written = false, tested = false;          // by any rule
    bool writtenByte = false, testedByte = false;  // by a rule's own operand byte
    const RuleView* firstRule = nullptr;
};

// A flag's warning goes to its declaration, or else to the first rule using it.
diagnostics::Position placeOfFlag(const Context& c, int f, const FlagUse& use) {
    if (c.symbols.flags.count(f) || !use.firstRule) return placeOf(c, c.symbols.flags, f);
    return placeOf(c, *use.firstRule);
}

// Writes to the interpreter's own flags that work against what it does with them.
void checkOwnWrite(Context& c, const Use& u) {
    const std::string rule = describeRule(c, u.rule) + ": " + codeName(true, u.step.code) + " ";
    if (u.value == carriedFlag) {
        if (roomFor(c))
            warn(c, placeOf(c, u.rule), "carried-flag-written",
                 rule + "writes " + describeFlag(c, carriedFlag) +
                     ", the count of objects carried that get, drop, wear, remove and destroy keep: "
                     "a direct write puts it out of step with the objects");
    } else if (u.step.code == ActionCode::SET_FLAG && (u.value == 3 || u.value == 4)) {
        if (roomFor(c))
            warn(c, placeOf(c, u.rule), "count-flag-set",
                 rule + "makes " + describeFlag(c, u.value) +
                     " 255, but it is a countdown lowered by one each turn, not a yes or no: use let_flag "
                     "with the number of turns");
    } else if (u.step.code == ActionCode::SET_FLAG && u.value == capacityFlag) {
        if (roomFor(c))
            warn(c, placeOf(c, u.rule), "count-flag-set",
                 rule + "makes " + describeFlag(c, capacityFlag) +
                     " 255, but it is the number of objects the player can carry, not a yes or no: use "
                     "let_flag with a count");
    } else if (u.step.code == ActionCode::CLEAR_FLAG && u.value == capacityFlag) {
        if (roomFor(c))
            warn(c, placeOf(c, u.rule), "capacity-zero",
                 rule + "makes " + describeFlag(c, capacityFlag) +
                     " 0: with nothing carried the hands count as full, so every get is refused");
    }
}

void checkCarriedStart(Context& c) {
    int carried = 0;
    int firstCarried = -1;
    for (std::size_t n = 0; n < c.game.objects.size(); ++n) {
        if (lists::byteOf(c.game.objects[n].location) != database::CARRIED) continue;
        if (firstCarried < 0) firstCarried = static_cast<int>(n);
        ++carried;
    }
    const int start = c.game.flags[carriedFlag];
    if (start == carried % 256) return;
    // At the flag's declaration, or else at the first object that starts carried.
    diagnostics::Position where = placeOf(c, c.symbols.flags, carriedFlag);
    if (where.line == 0 && !where.address && firstCarried >= 0) where = placeOf(c, c.symbols.objects, firstCarried);
    if (roomFor(c))
        warn(c, where, "carried-flag-start",
             describeFlag(c, carriedFlag) + " starts at " + std::to_string(start) + ", but " + std::to_string(carried) +
                 (carried == 1 ? " object starts" : " objects start") +
                 " carried: the count of objects carried is out of step from the start (give it the start value " +
                 std::to_string(carried % 256) + ")");
}

}  // namespace

void checkFlags(Context& c) {
    std::array<FlagUse, 256> flags{};
    bool takes = false;  // whether any GET or REMOVE can run, so the capacity matters
    forEachUse(c, [&](const Use& u) {
        if (u.action && (u.step.code == ActionCode::GET || u.step.code == ActionCode::REMOVE)) takes = true;
        if (u.kind != Operand::FLAG) return;
        FlagUse& use = flags[static_cast<std::size_t>(u.value)];
        if (!use.firstRule) use.firstRule = &u.rule;
        (u.action ? use.written : use.tested) = true;
        if (!u.definite) return;
        (u.action ? use.writtenByte : use.testedByte) = true;
        if (u.action && writes(u.step.code)) checkOwnWrite(c, u);
    });

    for (int f = 0; f < 256; ++f) {
        FlagUse& use = flags[static_cast<std::size_t>(f)];
        // A flag table may run on into other data beyond the saved flags, so
        // there a start value counts only for a flag a rule names.
        const bool named = use.writtenByte || use.testedByte;
        const bool startsSet = c.game.flags[static_cast<std::size_t>(f)] != 0 && (f < database::savedFlags || named);
        if (f >= database::savedFlags && named && !hasWarning(c, placeOfFlag(c, f, use), "flag-not-saved")) {
            if (roomFor(c))
                warn(c, placeOfFlag(c, f, use), "flag-not-saved",
                     describeFlag(c, f) + " is not kept by a saved game or a restart, which hold only flags 0 to 20");
        }
        if (isOwn(f)) continue;
        if ((use.writtenByte || startsSet) && !use.tested) {
            const std::string how =
                use.writtenByte ? " is set" : " starts at " + std::to_string(c.game.flags[static_cast<std::size_t>(f)]);
            if (roomFor(c))
                warn(c, placeOfFlag(c, f, use), "flag-never-tested", describeFlag(c, f) + how + " but never tested");
        } else if (use.testedByte && !use.written && !startsSet) {
            if (roomFor(c))
                warn(c, placeOfFlag(c, f, use), "flag-never-set",
                     describeFlag(c, f) + " is tested but never set: it is always 0");
        }
    }

    checkCarriedStart(c);
    if (takes && c.game.flags[capacityFlag] == 0 && !flags[capacityFlag].written) {
        if (roomFor(c))
            warn(c, placeOf(c, c.symbols.flags, capacityFlag), "capacity-zero",
                 describeFlag(c, capacityFlag) +
                     " starts at 0 and no rule changes it: the player can carry nothing, so every get is "
                     "refused");
    }
}

}  // namespace check
