// The random draw behind `rnd` in the browser. Emscripten's C library draws
// other numbers than glibc's for the same seed, which would change the
// game's random messages and chances; this is glibc's generator instead.
#pragma once

namespace web {

// The first number glibc's rand() gives after srand(seed): its additive
// feedback generator of degree 31, seeded as srand seeds it.
int glibcFirstDraw(unsigned seed);

}  // namespace web
