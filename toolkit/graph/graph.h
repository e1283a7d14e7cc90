// The map of a game: its locations and exits as a Graphviz DOT graph.
#pragma once

#include <string>

#include "builder/builder.h"

namespace graph {

// A directed graph with a node per location and an edge per exit, labelled
// with the exit's word.
std::string dot(const builder::Game& game, const builder::Symbols& symbols);

}  // namespace graph
