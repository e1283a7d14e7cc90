// The search's state, for search.cpp alone.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "explore/commands.h"
#include "explore/engine.h"
#include "explore/explore.h"

namespace explore {

// What a worker sends for one command tried.
struct Found {
    enum Kind : std::uint8_t { STATE, ENDING, SCORE, EDGE } kind = STATE;
    std::uint32_t from = 0;  // the state it was tried at
    Command command;
    std::uint8_t clock = 0;
    Outcome outcome = Outcome::STATE;
    std::int16_t rule = -1;
    std::int16_t response = -1;
    std::int32_t score = 0;
    std::uint64_t hash = 0;
    std::uint32_t to = 0;  // EDGE: the state it led to
};

struct Slice {
    std::vector<Found> found;
    std::size_t tried = 0;
    std::size_t first = 0, last = 0;  // its states' places in the list expanded
    std::size_t expanded = 0;         // of its states, the first so many, before the deadline
    std::string kept;                 // a worker's new states, exported, in the order found
    bool overBudget = false;          // a new state was found that the budget left out
    Seen seen;
};

// How a state was first reached: the shortest route's last step.
struct Node {
    std::uint32_t parent = 0;
    Command command;
    std::uint8_t clock = 0;
    std::uint16_t depth = 0;
    std::int16_t rule = -1;  // the rule that command chose (Tried::lastResponse)
};

class Search {
public:
    Search(const coverage::MappedGame& game, const Options& options);
    Report search();

private:
    const coverage::MappedGame& game_;
    Options options_;
    Commands commands_;
    std::chrono::steady_clock::time_point start_;
    std::vector<Node> nodes_;  // by state number
    // The states kept but not yet expanded (a bit a state), and their count.
    std::vector<bool> unexpanded_;
    std::size_t unexpandedCount_ = 0;
    void markUnexpanded(std::uint32_t s, bool unexpanded);
    void clearUnexpanded();
    Report report_;
    int bestScore_ = 0;
    std::string stoppedBy_;
    std::size_t frontierSize_ = 0;
    std::size_t tried_ = 0;
    double deadline_ = 0;          // seconds from the start: where the phase under way stops
    std::size_t bytesLimit_ = 0;   // what this process may keep: a worker its share
    std::uint32_t bestState_ = 0;  // the first state at the command with the best score
    Route prefix_;                 // in a guided leg, the route to its start
    double shownAt_ = -1;

    double elapsed() const;
    bool pastDeadline() const;
    Route routeTo(std::uint32_t state) const;
    Slice expand(const std::vector<std::uint32_t>& states, std::size_t first, std::size_t last, bool edges,
                 bool worker);
    std::vector<Slice> run(const std::vector<std::uint32_t>& states, bool edges);
    void take(const Slice& slice, std::vector<std::uint32_t>& next);
    bool endingOf(std::uint32_t from, const Tried& t) const;
    EndingKind endingKindOf(std::uint32_t from, const Tried& t) const;
    bool endingKnown(EndingKind kind, int rule) const;
    void showProgress(bool last);
    void findPointsOfNoReturn();
    std::uint32_t levels(std::optional<int> gainAbove, std::vector<std::size_t>& byDepth);
    void guided();
};

}  // namespace explore
