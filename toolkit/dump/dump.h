// The decompiler: any database back to a source that compiles to a game that
// plays the same, with names invented from its texts.
#pragma once

#include <string>
#include <string_view>

#include "decoder/decoder.h"

namespace dump {

// The source text of a database. A database whose structure the language
// cannot express comes out as a raw image, with the reasons in a comment.
std::string decompile(std::string_view database);

// The same, from `decoded`, which must be decoder::decode of those very bytes:
// for a caller that has decoded them already.
std::string decompile(std::string_view database, const decoder::Decoded& decoded);

}  // namespace dump
