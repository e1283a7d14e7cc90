// The commands worth trying. Two commands whose words no rule or exit tells
// apart play alike, so one stands for all of them: of the verbs no rule
// names one is tried, and of the words the game does not know one.
#include "explore/commands.h"

#include <algorithm>
#include <set>

#include "database/database.h"

namespace explore {

Commands::Commands(const builder::Game& game) {
    // The parser takes the first entry whose text is the word: a text names
    // the number of its first entry only.
    std::set<std::string> texts;
    for (const builder::Word& w : game.words) {
        if (!texts.insert(w.text).second || w.text.empty() || w.text.find(' ') != std::string::npos) continue;
        typed_.emplace(w.number, w.text);
    }
    std::set<int> named;
    const auto rules = [&](const std::vector<builder::Rule>& table) {
        for (const builder::Rule& r : table) {
            const bool anyVerb = r.verb == builder::anyWord;
            if (!anyVerb) named.insert(r.verb);
            if (r.noun == builder::anyWord) continue;
            (anyVerb ? anyVerbNouns_ : nouns_[r.verb]).push_back(r.noun);
        }
    };
    rules(game.responses);
    rules(game.statuses);
    for (const builder::Location& l : game.locations) {
        for (const builder::Exit& exit : l.exits) named.insert(exit.word);
    }
    for (const int v : named) {
        if (typed_.contains(v)) verbs_.push_back(v);
    }
    for (const auto& [number, text] : typed_) {
        if (number < 128 && !named.contains(number)) {
            verbs_.push_back(number);
            break;
        }
    }
    for (auto& [verb, nouns] : nouns_) {
        std::sort(nouns.begin(), nouns.end());
        nouns.erase(std::unique(nouns.begin(), nouns.end()), nouns.end());
    }
    std::sort(anyVerbNouns_.begin(), anyVerbNouns_.end());
    anyVerbNouns_.erase(std::unique(anyVerbNouns_.begin(), anyVerbNouns_.end()), anyVerbNouns_.end());
    unknown_ = "zq";
    while (texts.contains(unknown_)) unknown_ += "q";
}

void Commands::at(std::vector<Command>& out) const {
    out.clear();
    if (question() != Question::COMMAND) {
        out.push_back({YES, -1});
        out.push_back({NO, -1});
        return;
    }
    std::vector<int> present;
    for (int k = 0; k < objectCount(); ++k) {
        const int place = objectPlace(k);
        if ((place == location() || place == database::CARRIED || place == database::WORN) &&
            typed_.contains(128 + k)) {
            present.push_back(128 + k);
        }
    }
    const auto add = [&out](int verb, int noun) {
        out.push_back({static_cast<std::int16_t>(verb), static_cast<std::int16_t>(noun)});
    };
    for (const int verb : verbs_) {
        add(verb, -1);
        std::vector<int> nouns = present;
        // The nouns rules name for it, an object's too while the object is
        // away: a rule may answer its noun wherever the object is (a door
        // stands out of play, its rules asking only where the player is).
        const auto named = [&](const std::vector<int>& words) {
            for (const int n : words) {
                if (typed_.contains(n)) nouns.push_back(n);
            }
        };
        if (const auto it = nouns_.find(verb); it != nouns_.end()) named(it->second);
        named(anyVerbNouns_);
        std::sort(nouns.begin(), nouns.end());
        nouns.erase(std::unique(nouns.begin(), nouns.end()), nouns.end());
        for (const int noun : nouns) add(verb, noun);
    }
    add(UNKNOWN, -1);
}

const std::string& Commands::line(Command c) const {
    std::string& made = lines_[static_cast<std::size_t>((c.verb - UNKNOWN) * nouns + c.noun + 1)];
    if (!made.empty()) return made;
    if (c.verb == YES) {
        // Appended to the empty line: GCC 12 at -O3 warns falsely of assigning these.
        made.push_back('y');
    } else if (c.verb == NO) {
        made.push_back('n');
    } else if (c.verb == UNKNOWN) {
        made = unknown_;
    } else {
        made = typed_.at(c.verb);
        if (c.noun >= 0) made.append(" ").append(typed_.at(c.noun));
    }
    return made;
}

}  // namespace explore
