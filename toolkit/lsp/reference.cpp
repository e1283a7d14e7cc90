// What the language's reference says of its conditions, actions and fixed
// flags, for hover: each row as the reference's tables give it (the tests
// compare the two).
#include <algorithm>
#include <span>

#include "lsp/lsp.h"

namespace lsp {

namespace {

// The backquotes belong to the data: codeLine searches for a name together with them, so a row
// without them would not be found. The rows are not sorted and codeLines hands them out in this
// order.
constexpr CodeLine conditions[] = {
    {"`at`", "location", "the player is there"},
    {"`not_at`", "location", "the player is not there"},
    {"`present`", "object", "it is here, carried or worn"},
    {"`absent`", "object", "it is not here, carried or worn"},
    {"`held`", "object", "it is carried or worn"},
    {"`not_carried`", "object", "it is not carried (a worn one passes)"},
    {"`not_worn`", "object", "it is not worn"},
    {"`flag_set`", "flag", "the flag is non-zero"},
    {"`flag_clear`", "flag", "the flag is zero"},
    {"`flag_eq`", "flag, number", "the flag holds the number"},
    {"`chance`", "number", "a random 1 to 100 is below the number"},
    {"`flag_chance`", "flag", "a random 1 to 100 is below the flag"},
    {"`attr_any`", "object, mask", "the attribute byte has a bit of the mask"},
    {"`attr_none`", "object, mask", "the attribute byte has none of the mask's bits"},
    {"`noun_is`", "condition, [number or mask]", "the noun names an object and the condition passes for it"},
    {"`fail`", "[number]", "never"},
    {"`pass`", "[number]", "always"},
};

// A row may cover several codes, each in backquotes of its own, and a lookup of either name then
// gives the same row. `attr_or` and `attr_and` share one, as do `gain` and `lose`.
constexpr CodeLine actions[] = {
    {"`get`", "object", "an object here becomes carried; \"O.K.\""},
    {"`drop`", "object", "a carried or worn object is put down; \"O.K.\""},
    {"`wear`", "object", "a carried object becomes worn"},
    {"`remove`", "object", "a worn object becomes carried; \"O.K.\""},
    {"`place`", "object", "puts it at the player's location"},
    {"`destroy`", "object", "a carried or worn object goes out of play"},
    {"`to_nowhere`", "object", "it goes out of play wherever it is"},
    {"`swap`", "object", "it and the next object exchange places"},
    {"`attr_or`, `attr_and`", "object, mask", "changes the attribute byte"},
    {"`message`", "message", "prints it"},
    {"`say_ok`", "", "\"O.K.\""},
    {"`set_location`", "location", "moves the player without a word"},
    {"`describe`", "", "describes the location; ends the list"},
    {"`set_flag`, `clear_flag`", "flag", "to 255, to 0"},
    {"`let_flag`", "flag, number", "sets the flag"},
    {"`inc_flag`, `dec_flag`", "flag", "plus or minus one, wrapping"},
    {"`gain`, `lose`", "number", "changes the score"},
    {"`show_score`", "", "the score report"},
    {"`inventory`", "", "lists what is carried and worn; ends the list"},
    {"`noun_object`", "action, [number or mask]", "runs the action on the object the noun names"},
    {"`stop`", "", "ends the list and the scan"},
    {"`end_turn`", "", "ends the list and the turn: the next command is read"},
    {"`die`", "", "score, death, \"another go\"; ends the list"},
    {"`ask_quit`", "", "\"Are you sure you want to quit now?\""},
    {"`quick_save`, `quick_load`", "", "the quick save, with the offer of the save file"},
    {"`end_game`", "", "the end of play; ends the list"},
    {"`skip`", "[number]", "nothing"},
};

// The names stand here without backquotes, since flagMeaning compares them whole. The number comes
// first in each row, and the numbers have gaps, so a row's index is not its flag's number.
constexpr FlagMeaning flags[] = {
    {0, "dark", "the location is dark while it is non-zero"},
    {1, "carried",
     "the number of objects carried; it starts at the number of objects that start `carried` unless given a value"},
    {3, "countdown", "lowered by one at every end of turn"},
    {4, "dark_countdown", "lowered by one at every end of turn in the dark"},
    {8, "light", "while non-zero, darkness has no effect"},
    {20, "capacity", "how many objects the player can carry"},
};

// The views point at string literals, which last as long as the program, so the copies that
// lineKeywords returns stay valid.
constexpr std::string_view keywordsAtLineStart[] = {"location",  "object",  "word", "direction", "flag",
                                                    "attribute", "message", "on",   "every",     "image",
                                                    "use",       "wrap",    "case"};

}  // namespace

// Finds the row of a condition or an action by its exact name, and gives null for an unknown one.
// The caller has to say which table is meant, as the two are searched separately.
const CodeLine* codeLine(std::string_view name, bool condition) {
    // The quotes keep a part of a name from matching: "flag" is searched as "`flag`", which
    // "`flag_set`" does not contain. An empty name becomes two backquotes in a row, which no row
    // has.
    std::string quoted = "`";
    quoted.append(name).append("`");
    // The two arrays differ in length and so in type; spans give both branches one type. The loop
    // variable has to be a reference, because its address is returned and must be that of the
    // table's row, which outlives the call.
    for (const CodeLine& line :
         condition ? std::span<const CodeLine>(conditions) : std::span<const CodeLine>(actions)) {
        // "`attr_or`, `attr_and`": one row for several codes.
        if (line.names.find(quoted) != std::string_view::npos) return &line;
    }
    return nullptr;
}

// Returns a copy of the whole table, which the caller may sort or filter without touching the rows
// that codeLine points into. Both branches build a vector because the arrays themselves have
// different types.
std::vector<CodeLine> codeLines(bool condition) {
    return condition ? std::vector<CodeLine>(std::begin(conditions), std::end(conditions))
                     : std::vector<CodeLine>(std::begin(actions), std::end(actions));
}

// Looks a flag up by its whole name, with case counting. The pointer leads into the constant
// table, so it stays valid and is not to be freed; null means that the name has no fixed meaning
// here.
const FlagMeaning* flagMeaning(std::string_view name) {
    const auto it =
        std::find_if(std::begin(flags), std::end(flags), [&](const FlagMeaning& f) { return f.name == name; });
    return it == std::end(flags) ? nullptr : it;
}

// A copy in the table's order, which is that of the flags' numbers.
std::vector<FlagMeaning> flagMeanings() { return {std::begin(flags), std::end(flags)}; }

std::vector<std::string_view> lineKeywords() {
    return {std::begin(keywordsAtLineStart), std::end(keywordsAtLineStart)};
}

}  // namespace lsp
