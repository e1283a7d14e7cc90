// The explorer's report as text and JSON, and its routes as transcripts.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "explore/explore.h"
#include "interpreter/variables.h"
#include "notation/notation.h"

namespace explore {

namespace {

// These words appear in both the text report and the "kind" field of the JSON, so rewording one
// changes both outputs. The switch has no default, which lets a compiler warn when a new
// EndingKind lacks a case.
const char* kindName(EndingKind k) {
    switch (k) {
        case EndingKind::WIN:
            return "win";
        case EndingKind::DEATH:
            return "death";
        case EndingKind::QUIT:
            return "quit";
        case EndingKind::ERROR:
            return "error";  // a code with no state, or play stuck
    }
    return "";
}

// Rule numbers count through the responses first and go on into the statuses. With 10 responses
// and 5 statuses, rule 12 is statuses[2] and rule 15 gives null. Negative numbers are turned away
// before the cast, which would make -1 a huge index. The pointer leads into game.map, so it lasts
// only as long as that map is left unchanged.
const language::RuleLines* ruleOf(const coverage::MappedGame& game, int rule) {
    if (rule < 0) return nullptr;
    const auto n = static_cast<std::size_t>(rule);
    if (n < game.map.responses.size()) return &game.map.responses[n];
    // The line above has ruled out n below responses.size(), so this unsigned subtraction can't
    // wrap.
    if (n - game.map.responses.size() < game.map.statuses.size())
        return &game.map.statuses[n - game.map.responses.size()];
    return nullptr;
}

std::string placed(const language::SourceLine& l) { return l.file + ":" + std::to_string(l.line); }

// A null from ruleOf means one of two things: a negative number reads "no rule", while a number
// past the end of the map is still shown by its number.
std::string ruleText(const coverage::MappedGame& game, int rule) {
    const language::RuleLines* r = ruleOf(game, rule);
    if (!r) return rule < 0 ? "no rule" : "rule " + std::to_string(rule);
    return "'" + r->name + "' at " + placed(r->rule);
}

// A clock is written only where it differs from the one in force, so steps north at 0, wait at 0
// and wait at 5 give "north, wait, [clock 5] wait". A step without a clock keeps the one before
// it.
std::string routeText(const Route& route) {
    std::string out;
    std::time_t clock = route.empty() ? 0 : route.front().clock.value_or(0);
    for (std::size_t i = 0; i < route.size(); ++i) {
        out += i == 0 ? "" : ", ";
        if (i > 0 && route[i].clock && *route[i].clock != clock) {
            clock = *route[i].clock;
            out += "[clock " + std::to_string(clock) + "] ";
        }
        out += route[i].command;
    }
    return out.empty() ? "(the start)" : out;
}

// Text of exactly 40 characters comes back whole; from 41 on it is cut to 40 and gets the dots.
// Underscores are swapped one for one, so the length doesn't change.
std::string shortText(const std::string& text) {
    std::string s = text.substr(0, 40);
    for (char& c : s) c = c == '_' ? ' ' : c;
    return text.size() > 40 ? s + "..." : s;
}

// The result brings its own leading space and is empty for a number the map lacks, so callers can
// append it without a test.
std::string partLine(const std::map<int, language::SourceLine>& lines, int n) {
    const auto it = lines.find(n);
    return it == lines.end() ? "" : " (" + placed(it->second) + ")";
}

}  // namespace

std::string text(const Report& r, const coverage::MappedGame& game, const std::string& path) {
    std::string out;
    char line[400];
    std::string clocks;
    for (const std::time_t c : r.clocks) clocks.append(clocks.empty() ? "" : ",").append(std::to_string(c));
    // These figures cover the first breadth-first search alone; the total with the backward pass
    // and the legs comes from allTried further down. The strings behind the c_str() calls are
    // temporaries that live until snprintf returns. A time of zero gives a rate of 0 instead of a
    // division by zero.
    std::snprintf(line, sizeof line,
                  "explored %s with the clock at %s: %s states, %s commands tried in %.1f s (%s a second, %d "
                  "job%s)\n",
                  path.c_str(), clocks.c_str(), notation::grouped(r.states).c_str(), notation::grouped(r.tried).c_str(),
                  r.seconds,
                  notation::grouped(static_cast<std::size_t>(r.seconds > 0 ? r.tried / r.seconds : 0)).c_str(), r.jobs,
                  r.jobs == 1 ? "" : "s");
    out += line;
    out += r.exhaustive ? "the search was exhaustive: every state these clocks reach was seen\n"
                        : "the search stopped at its budget (" + r.stoppedBy + "): it was not exhaustive\n";
    // The first number is the start itself, put there by Search::levels, so "1 4 9" means four new
    // states after one command and nine after two.
    std::string depths;
    for (const std::size_t d : r.byDepth) depths.append(depths.empty() ? "" : " ").append(std::to_string(d));
    out += "new states by depth: " + depths + "\n";
    // The count of states is still 0 when the search could not start, hence the test before
    // dividing.
    std::snprintf(line, sizeof line, "bytes a state: %zu\n", r.states == 0 ? 0 : r.bytes / r.states);
    out += line;
    if (r.guided) {
        out +=
            "then a guided search, breadth-first from the best state to the next gain of score, each leg a search "
            "of its own (it finds a route, it proves nothing):\n";
        for (const Leg& l : r.legs) {
            // Zero commands can stand for "no gain found" because a gain is looked for only among
            // states at least one command past the leg's start. The string built for the other
            // case is a temporary: its c_str() is good inside this call, but would dangle if kept
            // in a pointer variable first.
            std::snprintf(
                line, sizeof line, "  after %zu commands, from %d: %s (%s states%s)\n", l.startsAfter, l.fromScore,
                l.commands == 0
                    ? "no gain found"
                    : ("to " + std::to_string(l.toScore) + " in " + std::to_string(l.commands) + " commands").c_str(),
                notation::grouped(l.states).c_str(), l.exhaustive ? ", all there were" : "");
            out += line;
        }
        std::snprintf(line, sizeof line, "in all %s commands tried in %.1f s\n", notation::grouped(r.allTried).c_str(),
                      r.allSeconds);
        out += line;
    }
    // The route stays empty when nothing beat the score held at the start; it then reads "(the
    // start)" in 0 commands. A guided leg may have supplied both score and route.
    out += "highest score: " + std::to_string(r.bestScore) + " in " + std::to_string(r.bestRoute.size()) +
           " commands: " + routeText(r.bestRoute) + "\n";
    out += "endings:\n";
    if (r.endings.empty()) out += "  none reached\n";
    for (const Ending& e : r.endings) {
        out += "  " + std::string(kindName(e.kind)) + " by " + ruleText(game, e.rule) + ", score " +
               std::to_string(e.score) + ", in " + std::to_string(e.route.size()) + " commands: " + routeText(e.route) +
               "\n";
    }
    out += "never reached:\n";
    const auto list = [&out](const char* what, const std::vector<std::string>& items) {
        out += "  " + std::string(what) + ": " + (items.empty() ? "none" : std::to_string(items.size())) + "\n";
        for (const std::string& i : items) out += "    " + i + "\n";
    };
    std::vector<std::string> places, objects, rules, messages;
    // Both the description and the source line are optional here: a number outside the table, or
    // absent from the map, is still listed, with that part left blank.
    for (const int p : r.placesNever) {
        places.push_back(std::to_string(p) + " " +
                         shortText(static_cast<std::size_t>(p) < game.game.locations.size()
                                       ? game.game.locations[static_cast<std::size_t>(p)].description
                                       : "") +
                         partLine(game.map.locations, p));
    }
    for (const int o : r.objectsNever) {
        objects.push_back(std::to_string(o) + " " +
                          shortText(static_cast<std::size_t>(o) < game.game.objects.size()
                                        ? game.game.objects[static_cast<std::size_t>(o)].description
                                        : "") +
                          partLine(game.map.objects, o));
    }
    // Library rules are left out, but a rule the map doesn't know is kept and shown by its number.
    // The messages below go the other way: one missing from the map is dropped. The JSON filters
    // neither list, so its counts can be higher.
    for (const int n : r.rulesNever) {
        const language::RuleLines* rule = ruleOf(game, n);
        if (!rule || !rule->rule.fromLibrary()) rules.push_back(ruleText(game, n));
    }
    for (const int m : r.messagesNever) {
        const auto it = game.map.messages.find(m);
        if (it != game.map.messages.end() && !it->second.fromLibrary())
            messages.push_back("message " + std::to_string(m) + partLine(game.map.messages, m));
    }
    list("places", places);
    list("objects (never here, carried or worn)", objects);
    list("rules (the game's own)", rules);
    list("messages (the game's own)", messages);
    // Whatever is added below this return appears only when the backward pass was run.
    if (!r.noReturnSearched) return out;
    // When the search was cut short, findPointsOfNoReturn counts every unexpanded state as one
    // that may still reach the best score, and a higher score may lie beyond the budget, so the
    // list is then called findings and not a proof.
    out += "points of no return (" +
           std::string(r.exhaustive ? "a proof for the clocks searched" : "findings within the budget") +
           "): " + std::to_string(r.noReturn.size()) + "\n";
    for (const NoReturn& p : r.noReturn) {
        // The score named is noReturnScore, the best when the backward pass ran; guided legs come
        // later and can raise bestScore above it. The command quoted is the last of the route and
        // is included in its count.
        out += "  \"" + (p.route.empty() ? std::string() : p.route.back().command) + "\" (" + ruleText(game, p.rule) +
               ") leaves " + std::to_string(r.noReturnScore) + " out of reach, first after " +
               std::to_string(p.route.size()) + " commands: " + routeText(p.route) + "; " +
               notation::grouped(p.states) + " state" + (p.states == 1 ? "" : "s") + " so\n";
    }
    return out;
}

// Inside this function the using-declaration makes json mean the library's type and hides the
// function of the same name.
std::string json(const Report& r, const coverage::MappedGame& game, const std::string& path) {
    using nlohmann::json;
    const auto route = [](const Route& steps) {
        // Starting from json::array() makes an empty list print as []; a plain json value would
        // print as null. The other lists below do the same.
        json list = json::array();
        for (const transcript::Step& s : steps)
            list.push_back({{"command", s.command}, {"clock", s.clock.value_or(0)}});
        return list;
    };
    // A number ruleOf can't place, -1 included, becomes JSON null. Both returns must have the type
    // json for the lambda's return type to be deduced, hence json(nullptr).
    const auto rule = [&game](int n) {
        const language::RuleLines* l = ruleOf(game, n);
        if (!l) return json(nullptr);
        return json{
            {"name", l->name}, {"file", l->rule.file}, {"line", l->rule.line}, {"library", l->rule.fromLibrary()}};
    };
    json endings = json::array();
    for (const Ending& e : r.endings) {
        endings.push_back(
            {{"kind", kindName(e.kind)}, {"rule", rule(e.rule)}, {"score", e.score}, {"route", route(e.route)}});
    }
    json noReturn = json::array();
    // The score here is that of the state just past the point; the score put out of reach is the
    // same for all of them and is written once, as pointsOfNoReturnScore.
    for (const NoReturn& p : r.noReturn) {
        noReturn.push_back({{"command", p.route.empty() ? "" : p.route.back().command},
                            {"rule", rule(p.rule)},
                            {"score", p.score},
                            {"states", p.states},
                            {"route", route(p.route)}});
    }
    // Legs are written as stored, so a reader must take commands 0 with toScore 0 as "no gain
    // found".
    json legs = json::array();
    for (const Leg& l : r.legs) {
        legs.push_back({{"startsAfter", l.startsAfter},
                        {"fromScore", l.fromScore},
                        {"toScore", l.toScore},
                        {"commands", l.commands},
                        {"states", l.states},
                        {"exhaustive", l.exhaustive}});
    }
    json rulesNever = json::array();
    for (const int n : r.rulesNever) rulesNever.push_back(rule(n));
    json messagesNever = json::array();
    for (const int m : r.messagesNever) {
        const auto it = game.map.messages.find(m);
        messagesNever.push_back({{"number", m},
                                 {"file", it == game.map.messages.end() ? "" : it->second.file},
                                 {"line", it == game.map.messages.end() ? 0 : it->second.line}});
    }
    // The library builds an object because every element is a pair that begins with a string; a
    // single element of another shape would turn the whole into an array. Its default object type
    // sorts the keys, so the order here is not the order printed.
    const json out{{"game", path},
                   {"clocks", r.clocks},
                   {"states", r.states},
                   {"tried", r.tried},
                   {"seconds", r.seconds},
                   {"jobs", r.jobs},
                   {"exhaustive", r.exhaustive},
                   {"stoppedBy", r.stoppedBy},
                   {"byDepth", r.byDepth},
                   {"bytesPerState", r.states == 0 ? 0 : r.bytes / r.states},
                   {"bestScore", r.bestScore},
                   {"bestRoute", route(r.bestRoute)},
                   {"endings", endings},
                   {"placesNever", r.placesNever},
                   {"objectsNever", r.objectsNever},
                   {"rulesNever", rulesNever},
                   {"messagesNever", messagesNever},
                   {"pointsOfNoReturnSearched", r.noReturnSearched},
                   {"pointsOfNoReturnScore", r.noReturnScore},
                   {"guided", r.guided},
                   {"legs", legs},
                   {"allTried", r.allTried},
                   {"allSeconds", r.allSeconds},
                   {"pointsOfNoReturn", noReturn}};
    return out.dump(2) + "\n";
}

namespace {

// Gives exactly one run, even for an empty route, so callers may use runs[0] untested. The first
// step's clock becomes the run's, and a later step carries one only where it changes: clocks 0, 0,
// 5, 5, 0 give a run at 0 and steps with none, none, 5, none, 0.
std::vector<transcript::RunScript> scriptOf(const Route& route) {
    transcript::RunScript run;
    run.clock = route.empty() ? std::optional<std::time_t>(0) : route.front().clock;
    std::time_t clock = run.clock.value_or(0);
    for (const transcript::Step& s : route) {
        transcript::Step step{s.command, std::nullopt};
        if (s.clock && *s.clock != clock) step.clock = clock = *s.clock;
        run.steps.push_back(step);
    }
    return {run};
}

}  // namespace

// Plays the route afresh to get the game's replies, since a Route holds only commands and clocks.
std::string routeTranscript(const coverage::MappedGame& game, const std::string& gamePath, const Route& route) {
    const std::vector<transcript::RunScript> runs = scriptOf(route);
    const std::vector<transcript::RunResult> played =
        transcript::play(game.database, runs, runs[0].clock.value_or(0), false);
    std::string text = transcript::write(gamePath, runs[0].clock.value_or(0), runs, played);
    // This must match, to the letter and with its newline, the opening line transcript::write puts
    // out. If the two differ, the text goes out with its heading unchanged.
    const std::string recorded = "# Written by 'gloam record': read the replies before keeping them.\n";
    if (text.starts_with(recorded)) {
        text = "# Written by 'gloam explore': the shortest route it found.\n" + text.substr(recorded.size());
    }
    return text;
}

// The played result is dropped and the score read from the interpreter's program-wide variable,
// where the play left it. It must be read before anything else plays, and two calls can't run at
// once in one process.
int scoreOf(const coverage::MappedGame& game, const Route& route) {
    const std::vector<transcript::RunScript> runs = scriptOf(route);
    transcript::play(game.database, runs, runs[0].clock.value_or(0), false);
    return interpreter::score;
}

}  // namespace explore
