// Reading a database back: walks every table of a 13,056-byte image into the
// builder's plain description of a game, noting each structural fault (a
// pointer outside the image, a list without its end marker, a code without a
// state, ...) with its address. The decompiler, the checker and the map all
// start here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder/builder.h"

namespace image {

using database::Address;

struct Fault {
    Address address;
    std::string message;  // names the nearest part: "object 3 'brass_lamp': ..."
};

struct Decoded {
    builder::Game game;        // every table as far as it could be read
    builder::Symbols symbols;  // names invented from the texts; positions hold addresses
    std::vector<Fault> faults; // when there are any, `game` may not play like the image
};

// Any bytes are accepted; a size other than 13,056 is a fault of its own.
Decoded decode(std::string_view database);

}  // namespace image
