// The command parser: a typed line becomes `verb` and `noun` through the
// database's vocabulary. A command is at most two words: the text before the
// first space and the whole text after it, each matched exactly as typed.
#pragma once

#include <optional>
#include <string_view>

namespace input {

// Sets `verb` and `noun` (interpreter variables) from the line; -1 for none.
void parseCommand(std::string_view line);

// The word number of the first vocabulary entry whose text equals the word.
std::optional<int> lookupWord(std::string_view word);

}  // namespace input
