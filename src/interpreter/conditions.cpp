// The fifteen conditions, states 2000 to 2014. Each finds X (the operand) and
// C2 (the location byte of object X) set by 1800, and names 2081 when it
// passes or 2080 when it fails. The three with a second operand read it from
// the byte after X, so that 2081 steps past both.
#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

namespace interpreter {

using namespace database;

namespace {

void passIf(bool passes) {
    if (passes) {
        takeShortcut(2081, state2081Passed);
    } else {
        takeShortcut(2080, state2080Failed);
    }
}

bool isHere(int where) { return where == location || where == CARRIED || where == WORN; }

int secondOperand() {
    ++C1;
    return peek(C1);
}

}  // namespace

// 2000: the player is at location X.
void state2000At() { passIf(location == X); }

// 2001: object X is here, carried or worn.
void state2001Present() { passIf(isHere(C2)); }

// 2002: passes X times in a hundred, less one: rnd gives 1 to 100.
void state2002Chance() { passIf(console::rnd(100) < X); }

// 2003: object X is neither here, nor carried, nor worn.
void state2003Absent() { passIf(!isHere(C2)); }

// 2004: object X is not worn.
void state2004NotWorn() { passIf(C2 != WORN); }

// 2005: flag X is non-zero.
void state2005FlagSet() { passIf(flag(X) != 0); }

// 2006: flag X equals the second operand.
void state2006FlagEquals() { passIf(flag(X) == secondOperand()); }

// 2007: flag X is zero.
void state2007FlagClear() { passIf(flag(X) == 0); }

// 2008: object X is carried or worn.
void state2008Held() { passIf(C2 == CARRIED || C2 == WORN); }

// 2009: object X's attribute byte has a bit of the mask.
void state2009AttributeAny() { passIf((objectAttributes(X) & secondOperand()) != 0); }

// 2010: object X's attribute byte has no bit of the mask.
void state2010AttributeNone() { passIf((objectAttributes(X) & secondOperand()) == 0); }

// 2011: the noun names an object (word 128 to 255 is object word - 128) and
// condition X passes for it: X becomes that object, C2 its location byte, and
// the inner condition 2000 + the old X is named. C1 stays on the inner code,
// so an inner second operand is read from the byte after it.
void state2011NounObject() {
    const std::int32_t n = noun ^ 128;
    if (n >= 128 || noun == -1) {
        gotoState(2080);
        return;
    }
    const std::int32_t inner = X;
    X = n;
    C2 = objectLocation(n);
    gotoState(2000 + inner);
}

// 2012: passes as often as 2002 would with the value of flag X.
void state2012FlagChance() { passIf(console::rnd(100) < flag(X)); }

// 2013: object X is not carried (a worn object passes).
void state2013NotCarried() { passIf(C2 != CARRIED); }

// 2014: the player is not at location X.
void state2014NotAt() { passIf(location != X); }

}  // namespace interpreter
