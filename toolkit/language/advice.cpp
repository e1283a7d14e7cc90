// Warnings of mistakes that compile and only show in play: the darkness an
// every-turn rule sets too late, a text that is both a word and a noun, dark
// places with no darkness, and a game's reply that runs on into the
// library's.
#include <algorithm>
#include <map>

#include "database/database.h"
#include "language/library.h"
#include "language/syntax.h"

namespace language {

namespace {

bool names(const Operand& op, std::string_view name) {
    return op.parts.size() == 1 && op.parts[0].kind == Ref::NAME && op.parts[0].text == name;
}

// An every-turn rule runs after the place has been described, so setting the
// dark flag there for a place shows it lit first.
void darkByTurn(const Declaration& d, Problems& problems) {
    const bool atPlace = std::any_of(d.rule->steps.begin(), d.rule->steps.end(), [](const Step& s) {
        return s.condition && (s.name == "AT" || s.name == "NOT_AT");
    });
    if (!atPlace) return;
    for (const Step& s : d.rule->steps) {
        const bool flag = s.name == "SET_FLAG" || s.name == "CLEAR_FLAG" || s.name == "LET_FLAG";
        if (s.condition || !flag || s.operands.empty() || !names(s.operands[0], "dark")) continue;
        problems.warning(s.where, "dark-every-turn",
                         "an every-turn rule changes flag 'dark' at a place only after the place has been described "
                         "(the interpreter describes it as soon as the player arrives): mark the place 'dark' in its "
                         "declaration instead, and its ways in and out keep the flag");
        return;
    }
}

// The parser takes a text as the first word of the vocabulary that has it:
// a text both of a word and of an object's noun is only one of them.
void wordsAndNouns(const Tree& tree, Problems& problems) {
    std::map<std::string, const Declaration*> words;
    for (const Declaration& d : tree.declarations) {
        if (d.kind != DeclKind::WORD && d.kind != DeclKind::DIRECTION) continue;
        for (const TextItem& t : d.texts) words.emplace(t.bytes, &d);
    }
    for (const Declaration& d : tree.declarations) {
        if (d.kind != DeclKind::OBJECT) continue;
        for (const TextItem& t : d.object->nouns) {
            const auto word = words.find(t.bytes);
            if (word == words.end()) continue;
            problems.warning(t.where, "word-and-noun",
                             "\"" + t.bytes + "\" is a text of word '" + word->second->name +
                                 "' and a noun of object '" + d.name +
                                 "': the parser reads it as whichever comes first, so a command that means the other "
                                 "does nothing; give one of them another text",
                             {{word->second->nameWhere, "word '" + word->second->name + "' is declared here"}});
        }
    }
}

// Dark places on the library without its darkness, and with none of the
// game's own (a message for the dark, or a rule that tests the flag), are
// dark in name only.
void darkWithoutDarkness(const Tree& tree, Problems& problems) {
    const auto first = std::find_if(tree.declarations.begin(), tree.declarations.end(),
                                    [](const Declaration& d) { return d.kind == DeclKind::LOCATION && d.dark; });
    if (first == tree.declarations.end() || !tree.settings.library) return;
    const bool leftOut = std::any_of(tree.settings.leftOut.begin(), tree.settings.leftOut.end(),
                                     [](const Ref& r) { return r.text == "darkness"; });
    if (!leftOut) return;
    const bool own = std::any_of(tree.declarations.begin(), tree.declarations.end(), [](const Declaration& d) {
        if (d.kind == DeclKind::MESSAGE && d.name == "in_the_dark") return true;
        return std::any_of(d.rule->steps.begin(), d.rule->steps.end(), [](const Step& s) {
            return s.condition && !s.operands.empty() && names(s.operands[0], "dark");
        });
    });
    if (own) return;
    problems.warning(*first->dark, "dark-without-darkness",
                     "place '" + first->name +
                         "' is dark, but the game leaves out the library's part 'darkness' and has no darkness of its "
                         "own (no message 'in_the_dark', no rule that tests flag 'dark'): take the part back, or write "
                         "the game's own");
}

bool sameWord(const Ref& a, const Ref& b) {
    return a.kind == Ref::STAR || b.kind == Ref::STAR || (a.kind == b.kind && a.text == b.text);
}

bool endsList(const std::vector<Step>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const Step& s) {
        const database::CodeInfo* info = s.condition || s.raw ? nullptr : database::actionNamed(s.name);
        return info && info->endsList;
    });
}

bool prints(const Declaration& d) {
    return std::any_of(d.rule->steps.begin(), d.rule->steps.end(),
                       [](const Step& s) { return !s.condition && s.name == "MESSAGE"; });
}

std::string heading(const Declaration& d) {
    const auto word = [](const Ref& r) { return r.kind == Ref::STAR ? std::string("*") : r.text; };
    return "on " + word(d.rule->verb) + " " + word(d.rule->noun);
}

// A game's rule that prints and runs on, with nothing of the game's after it
// sure to end the scan, reaches the library's reply to the same command too.
void replyThenLibrary(const Tree& tree, Problems& problems) {
    const std::vector<Declaration>& all = tree.declarations;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Declaration& r = all[i];
        if (r.kind != DeclKind::RULE || r.rule->everyTurn || fromLibrary(r.where) || !prints(r) ||
            endsList(r.rule->steps)) {
            continue;
        }
        for (std::size_t k = i + 1; k < all.size(); ++k) {
            const Declaration& later = all[k];
            if (later.kind != DeclKind::RULE || later.rule->everyTurn) continue;
            if (!sameWord(r.rule->verb, later.rule->verb) || !sameWord(r.rule->noun, later.rule->noun)) continue;
            const bool always = std::none_of(later.rule->steps.begin(), later.rule->steps.end(),
                                             [](const Step& s) { return s.condition; });
            if (!fromLibrary(later.where)) {
                if (always && endsList(later.rule->steps)) break;
                continue;
            }
            if (!prints(later)) continue;
            problems.warning(r.where, "reply-without-stop",
                             "this rule prints a message and does not end with 'stop', so the library's reply to the "
                             "same command is printed after it: end it with 'stop'",
                             {{inLibraryCopy(later.where), "the library's rule '" + heading(later) + "' replies too"}});
            break;
        }
    }
}

}  // namespace

void adviseAuthor(const Tree& tree, Problems& problems) {
    for (const Declaration& d : tree.declarations) {
        if (d.kind == DeclKind::RULE && d.rule->everyTurn) darkByTurn(d, problems);
    }
    wordsAndNouns(tree, problems);
    darkWithoutDarkness(tree, problems);
}

void adviseJoined(const Tree& tree, Problems& problems) {
    if (tree.settings.library) replyThenLibrary(tree, problems);
}

}  // namespace language
