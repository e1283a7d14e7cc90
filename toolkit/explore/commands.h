// The commands the explorer tries: built from the game's words, those that
// can make a difference.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "explore/engine.h"

namespace explore {

// A command as word numbers; the answers and the unknown word as their own.
struct Command {
    std::int16_t verb = -1;
    std::int16_t noun = -1;  // -1: the verb alone
    bool operator==(const Command&) const = default;
    auto operator<=>(const Command&) const = default;
};

inline constexpr std::int16_t YES = -2, NO = -3, UNKNOWN = -4;

class Commands {
public:
    explicit Commands(const builder::Game& game);

    // The commands to try at the current state of the engine.
    void at(std::vector<Command>& out) const;

    // The line that types a command.
    const std::string& line(Command c) const;

private:
    std::map<int, std::string> typed_;       // a text that the parser reads as the word
    std::vector<int> verbs_;                 // each to try alone and with nouns
    std::map<int, std::vector<int>> nouns_;  // other words rules name for a verb
    std::vector<int> anyVerbNouns_;          // words rules name for any verb
    std::string unknown_;
    // Each line made once, by verb (from UNKNOWN) and noun (from -1).
    static constexpr int verbs = 256 - UNKNOWN, nouns = 257;
    mutable std::vector<std::string> lines_ = std::vector<std::string>(verbs * nouns);
};

}  // namespace explore
