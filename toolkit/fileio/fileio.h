// The toolkit's files in and out, each failure said as a message naming the
// file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fileio {

// Reads a whole file of at most `limit` bytes; "-" is standard input. On
// failure returns nothing and sets `error` to a message naming the file
// ("cannot open 'x': No such file").
std::optional<std::string> readFile(const std::string& path, std::size_t limit, std::string& error);

// Writes an output as files::write does: a new file renamed over the name,
// whole or not at all, or a device or FIFO written as it stands. On failure
// returns false and sets `error` ("cannot write 'x': No space left on device").
bool writeFile(const std::string& path, std::string_view bytes, std::string& error);

// A read-only copy of a text built into the toolkit (the standard library's
// source), for an editor to open where a diagnostic or a definition points:
// $XDG_CACHE_HOME/gloam/NAME, or ~/.cache/gloam/NAME when XDG_CACHE_HOME is
// unset or not absolute. The copy is written only when it is missing or
// differs, so that every tool of one release shares it. Returns its path, or
// nothing with `error` set ("cannot write '...': ...").
std::optional<std::string> cachedCopy(const std::string& name, std::string_view bytes, std::string& error);

}  // namespace fileio
