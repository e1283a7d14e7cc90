// The resolver: numbers every name of a syntax tree, checks every operand and
// count, and turns the tree into the builder's plain game description.
#pragma once

#include <optional>

#include "builder/builder.h"
#include "language/syntax.h"

namespace language {

struct Resolved {
    builder::Game game;
    builder::Symbols symbols;
    std::optional<std::vector<std::uint8_t>> rawImage;  // an `image` source's bytes
};

// Problems go to `problems`; the result is only meaningful when none of them
// is an error.
Resolved resolve(const Tree& tree, Problems& problems);

}  // namespace language
