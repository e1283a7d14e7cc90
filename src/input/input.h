// The command parser: a typed line becomes a verb and a noun through the
// database's vocabulary. A command is at most two words: the text before the
// first space and the whole text after it, each matched exactly as typed.
#pragma once

#include <optional>
#include <string_view>

namespace input {

// Word numbers of a command, -1 for none.
struct WordPair {
    int verb = -1;
    int noun = -1;
};

// The verb and noun of a line. A noun is looked up only for a known verb.
WordPair parseCommand(std::string_view line);

// The word number of the first vocabulary entry whose text equals the word.
std::optional<int> lookupWord(std::string_view word);

}  // namespace input
