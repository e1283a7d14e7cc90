/*
 * Loads a game from either form, source or database, into one LoadedGame holding the game, its
 * symbols and the database bytes. Problems go into the caller's report.
 */
#include <optional>
#include <string>

#include "gloam/commands.h"
#include "image/image.h"
#include "language/language.h"

namespace gloam {

namespace {

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<LoadedGame> loadGame(const std::string& path, diagnostics::Report& report) {
    std::string problem;
    const std::optional<std::string> bytes = diagnostics::readFile(path, maxInputBytes, problem);
    if (!bytes) {
        report.error({path}, problem);
        return std::nullopt;
    }
    LoadedGame loaded;
    // A name ending in .gloam is source even at exactly the database size; a file of any other
    // size is compiled whatever its name.
    if (!endsWith(path, ".gloam") && bytes->size() == database::databaseFileSize) {
        image::Decoded decoded = image::decode(*bytes);
        // Faults do not stop the load: the game decoded so far is still returned, so a caller must
        // ask the report for errors as well as test the result.
        for (const image::Fault& f : decoded.faults) {
            report.error({path, 0, 0, f.address}, f.message);
        }
        loaded.game = std::move(decoded.game);
        loaded.symbols = std::move(decoded.symbols);
        loaded.database = *bytes;
        return loaded;
    }
    std::optional<language::Compiled> compiled = language::compile(path, *bytes, report);
    if (!compiled) return std::nullopt;
    loaded.game = std::move(compiled->game);
    loaded.symbols = std::move(compiled->symbols);
    loaded.database = compiled->image.file();
    loaded.fromSource = true;
    return loaded;
}

}  // namespace gloam
