// A count of every allocation the benchmark program makes through operator
// new, switched on around the play being measured.
#pragma once

#include <cstddef>

namespace allocations {

struct Count {
    long made = 0;
    long live = 0;  // made while counting and not yet freed
    std::size_t largest = 0;
};

void start();  // clears the count and starts counting
Count stop();  // stops counting and gives the count

}  // namespace allocations
