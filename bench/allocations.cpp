// The program's global operator new and delete. In a file of their own, so
// that no caller inlines them.
#include "allocations.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace allocations {

namespace {
bool counting = false;
Count count;
}  // namespace

void start() {
    count = {};
    counting = true;
}

Count stop() {
    counting = false;
    return count;
}

void note(std::size_t size) {
    if (!counting) return;
    ++count.made;
    ++count.live;
    count.largest = std::max(count.largest, size);
}

void noteFree() {
    if (counting) --count.live;
}

}  // namespace allocations

void* operator new(std::size_t size) {
    allocations::note(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    if (p != nullptr) allocations::noteFree();
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
