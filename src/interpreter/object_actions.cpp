// The actions on objects. Each finds C1 on its operand byte, X = that byte (an
// object number) and C2 = object X's location byte as it was before the
// action. Flag 1 counts the carried objects (worn ones apart); the hands are
// full when it equals flag 20. A refusal prints its line and abandons the list
// and the scan (1300), changing nothing.
#include <string>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

namespace interpreter {

using namespace database;

namespace {

bool handsFull() { return flag(1) == flag(20); }

void refuse(std::string_view line) {
    console::printLine(line);
    gotoState(1300);
}

}  // namespace

// 3010 REMOVE: a worn object X becomes carried, unless the hands are full;
// 3012 follows.
void state3010Remove() {
    if (C2 != WORN) return refuse("You are not wearing it!");
    if (handsFull()) return refuse("You can't, your hands are full");
    gotoState(3012);
}

// 3012: object X is carried and counted in flag 1 (wrapping at 256). Runs on
// into 3015.
void state3012Carry() {
    setObjectLocation(X, CARRIED);
    setFlag(1, flag(1) + 1);
    state3015SayOkPastOperand();
}

// 3015: "O.K."; next 3900.
void state3015SayOkPastOperand() {
    console::printLine("O.K.");
    gotoState(3900);
}

// 3020 GET: object X lying here becomes carried (3012). Full hands are tested
// before "already carrying", so they refuse a held object too.
void state3020Get() {
    if (C2 != location && C2 != CARRIED && C2 != WORN) return refuse("it isn't here!");
    if (handsFull()) return refuse("You can't - your hands are full");
    if (C2 != location) return refuse("You are already carrying it!");
    gotoState(3012);
}

// 3030 DROP: a carried or worn object X goes to the player's location; "O.K."
// through 3015.
void state3030Drop() {
    if (C2 != CARRIED && C2 != WORN) return refuse("You don't have it!");
    if (C2 == CARRIED) setFlag(1, flag(1) - 1);
    setObjectLocation(X, location);
    gotoState(3015);
}

// 3040 WEAR: a carried object X becomes worn, silently; next 3900.
void state3040Wear() {
    if (C2 == WORN) return refuse("You are already wearing it!");
    if (C2 != CARRIED) return refuse("You don't have it!");
    setObjectLocation(X, WORN);
    setFlag(1, flag(1) - 1);
    gotoState(3900);
}

// 3110 SWAP: objects X and X + 1 exchange their location bytes; next 3900.
void state3110Swap() {
    setObjectLocation(X, objectLocation(X + 1));
    setObjectLocation(X + 1, C2);
    gotoState(3900);
}

// 3160 PLACE: object X goes to the player's location, flag 1 untouched; next 3900.
void state3160Place() {
    setObjectLocation(X, location);
    gotoState(3900);
}

// 3170 DESTROY: a carried or worn object X goes out of play and flag 1 drops
// (also for a worn one); an object lying somewhere or out of play stays. Next 3900.
void state3170Destroy() {
    if (C2 != NOWHERE && C2 >= CARRIED) {
        setFlag(1, flag(1) - 1);
        setObjectLocation(X, NOWHERE);
    }
    gotoState(3900);
}

// 3180 ATTR_OR: object X's attribute byte ORed with the second operand; next 3900.
void state3180AttributeOr() {
    ++C1;
    setObjectAttributes(X, objectAttributes(X) | peek(C1));
    gotoState(3900);
}

// 3190 ATTR_AND: object X's attribute byte ANDed with the second operand; next 3900.
void state3190AttributeAnd() {
    ++C1;
    setObjectAttributes(X, objectAttributes(X) & peek(C1));
    gotoState(3900);
}

// 3230 NOUN_OBJECT: runs action X on the object the noun names: Z = X,
// X = noun XOR 128, C2 = that object's location byte (kept as it was when
// there is no noun), then 3000 + 10 x Z. C1 stays on the inner code, so the
// inner action's own ending decides how many bytes go: one that names 1910
// leaves the inner code to be read again and run a second time.
void state3230NounObject() {
    Z = X;
    X = noun ^ 128;
    if (noun != -1) C2 = objectLocation(X);
    gotoState(3000 + 10 * Z);
}

// 3260 INVENTORY: "You have " on a line of its own, then the walk from the
// first object: runs on into 3261.
void state3260Inventory() {
    console::printLine("You have ");
    listedFlag = false;
    inventoryPosition = 0;
    state3261InventoryObject();
}

// 3261: one entry per state. A carried or worn object is listed (a worn one
// with " -which you are wearing" after it), then the next entry (3261); the
// end of the table goes to 3268.
void state3261InventoryObject() {
    const long entry = objectTable + inventoryPosition;
    const int where = peek(entry);
    if (where == endMarker) {
        gotoState(3268);
        return;
    }
    if (where == CARRIED || where == WORN) {
        listedFlag = true;
        console::printObjectDescription(static_cast<Address>(entry + 2));
        if (where == WORN) console::printLine(" -which you are wearing");
    }
    inventoryPosition += 4;
    gotoState(3261);
}

// 3268: "nothing at all" when nothing was listed; the list ends (1300).
void state3268InventoryEnd() {
    if (!listedFlag) console::printLine("nothing at all");
    gotoState(1300);
}

// 3300 TO_NOWHERE: object X goes out of play wherever it was, flag 1
// untouched; next 3900.
void state3300ToNowhere() {
    setObjectLocation(X, NOWHERE);
    gotoState(3900);
}

}  // namespace interpreter
