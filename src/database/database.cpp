#include "database/database.h"

#include <algorithm>

namespace database {

LoadResult loadDatabase(const std::optional<std::string>& file) {
    // Nothing of an earlier run may survive into this one, also above the
    // file's range where the start-up snapshot runs on.
    memoryImage.fill(0);
    watchedBytes.reset();
    renewImageVersion();
    if (!file) return LoadResult::CANNOT_OPEN;
    if (file->size() != databaseFileSize) return LoadResult::WRONG_SIZE;
    std::copy(file->begin(), file->end(), memoryImage.begin());
    loaded.identity = identityOf(*file);
    return LoadResult::LOADED;
}

std::uint64_t identityOf(std::string_view file) {
    // FNV-1a: simple, fast enough for one file per start, and stable across
    // platforms, which is all a saved state's check against its game needs.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : file) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

void readHeader() {
    for (const Table t : allTables) tableAddress(t) = peekWord(headerSlot(t));
}

void watchBytes(long a, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto w = static_cast<Address>(a + long(i));
        if (inImage(w)) watchedBytes[w - imageStart] = true;
    }
}

int objectCount() {
    int n = 1;
    while (isObject(n)) ++n;
    return n;
}

}  // namespace database
