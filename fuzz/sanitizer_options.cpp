// The sanitizer options every fuzz target starts with (ASAN_OPTIONS still
// overrides them).
//
// AddressSanitizer keeps freed memory unused for a while, to catch a use
// after the free: 256 MB of it by default. One input never frees nearly that
// much, and the fuzzers ran up to half as fast with it, touching new pages
// for every allocation; 16 MB still holds everything an input frees long
// after the input is done.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
