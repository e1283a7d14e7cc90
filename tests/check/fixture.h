// A small sound game for the checker's and the map's tests, with the symbols a
// compiler would give it: every part named and placed on a line of its own in
// "game.gloam".
#pragma once

#include <random>
#include <string>
#include <vector>

#include "builder/builder.h"

namespace fixture {

using namespace builder;
using namespace database;

// Words: north 0, south 1, take 10, drop 11, look 12, use 13, lantern 128.
// Locations: cellar 0 (north to stair), stair 1 (south to cellar).
// Object 0, the lantern, lies on the stair. Flag 9, door_open, is set once
// the player stands on the stair; flag 20, the capacity, is 3. The last
// response answers any command that no other takes, silently.
inline Game soundGame() {
    Game game;
    game.objects = {{1, 0, "a brass lantern"}};
    game.locations = {{"in a damp cellar._", {{0, 1}}}, {"on a stone stair._", {{1, 0}}}};
    game.flags[20] = 3;
    game.words = {{0, "N"}, {1, "S"}, {10, "TAKE"}, {11, "DROP"}, {12, "LOOK"}, {13, "USE"}, {128, "LANTERN"}};
    game.messages.assign(23, "");
    for (int m : {0, 1, 2, 3, 14, 21, 22}) game.messages[static_cast<std::size_t>(m)] = "text " + std::to_string(m);
    game.messages[4] = "A draught rises.";
    game.responses = {
        {10, 128, {PRESENT, 0}, {GET, 0, STOP}},
        {11, 128, {HELD, 0}, {DROP, 0, STOP}},
        {12, anyWord, {}, {DESCRIBE}},
        // Goes on with the scan, so that tests can add "use" rules after it.
        {13, anyWord, {FLAG_SET, 9}, {ActionCode::MESSAGE, 4}},
        {anyWord, anyWord, {}, {STOP}},
    };
    game.statuses = {
        {anyWord, anyWord, {AT, 1, FLAG_CLEAR, 9}, {ActionCode::MESSAGE, 4, SET_FLAG, 9}},
        {anyWord, anyWord, {}, {END_TURN}},
    };
    return game;
}

// Adds a response before the sound game's last one, which answers every
// command: the new one is response 4, 5, ... as it would be without it.
inline void addResponse(Game& game, const Rule& rule) { game.responses.insert(game.responses.end() - 1, rule); }

// Names every part of the game; parts beyond the sound game's get "NAME_N"
// style names only where a test gives them. Lines count up from 1 in the
// order: locations, objects, words, flags, messages, responses, statuses.
inline Symbols symbolsFor(const Game& game, const std::vector<std::string>& locationNames = {"cellar", "stair"}) {
    Symbols s;
    int line = 0;
    auto at = [&line](const std::string& name) { return Part{name, {"game.gloam", ++line, 1}}; };
    for (std::size_t n = 0; n < game.locations.size(); ++n) {
        s.locations[static_cast<int>(n)] =
            at(n < locationNames.size() ? locationNames[n] : "place_" + std::to_string(n));
    }
    for (std::size_t n = 0; n < game.objects.size(); ++n) {
        s.objects[static_cast<int>(n)] = at(n == 0 ? "lantern" : "thing_" + std::to_string(n));
    }
    const std::map<int, std::string> words = {{0, "north"}, {1, "south"}, {10, "take"},    {11, "drop"},
                                              {12, "look"}, {13, "use"},  {128, "lantern"}};
    for (const Word& w : game.words) {
        if (s.words.count(w.number)) continue;
        const auto known = words.find(w.number);
        s.words[w.number] = at(known != words.end() ? known->second : "word_" + std::to_string(w.number));
    }
    s.flags[1] = at("carried");
    s.flags[9] = at("door_open");
    s.flags[20] = at("capacity");
    for (std::size_t n = 0; n < game.messages.size(); ++n) {
        s.messages[static_cast<int>(n)] = at(n == 4 ? "draught" : "message_" + std::to_string(n));
    }
    for (std::size_t n = 0; n < game.responses.size(); ++n) s.responses.push_back(at("response_" + std::to_string(n)));
    for (std::size_t n = 0; n < game.statuses.size(); ++n) s.statuses.push_back(at("status_" + std::to_string(n)));
    return s;
}

// A game with any byte anywhere: numbers up to 255, lists cut off in an
// operand or holding codes without a state, up to 300 locations and messages.
inline Game randomGame(std::mt19937& random) {
    auto byte = [&random] { return static_cast<int>(random() % 256); };
    auto list = [&](std::size_t n) {
        std::vector<int> bytes;
        for (std::size_t i = random() % n; i > 0; --i) bytes.push_back(random() % 4 ? byte() % 32 : byte());
        return bytes;
    };
    Game game;
    for (std::size_t n = 1 + random() % 70; n > 0; --n) game.objects.push_back({byte(), byte(), "o"});
    for (std::size_t n = random() % 300; n > 0; --n) {
        Location l{random() % 2 ? "l" : "", {}};
        for (std::size_t e = random() % 5; e > 0; --e) l.exits.push_back({byte(), byte()});
        game.locations.push_back(l);
    }
    for (auto& f : game.flags) f = static_cast<std::uint8_t>(random() % 3 ? 0 : byte());
    for (std::size_t n = random() % 40; n > 0; --n) game.words.push_back({byte(), "w"});
    for (std::size_t n = random() % 300; n > 0; --n) game.messages.push_back(random() % 2 ? "m" : "");
    for (auto* rules : {&game.responses, &game.statuses}) {
        for (std::size_t n = random() % 30; n > 0; --n) rules->push_back({byte(), byte(), list(8), list(10)});
    }
    return game;
}

}  // namespace fixture
