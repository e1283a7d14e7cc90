/*
 * Turns one game file into a LoadedGame by one of two routes, chosen from the file's name and
 * size. The bytes are either decoded directly or compiled first, and both routes fill in the game,
 * its symbols and the database bytes. A compiled source whose game has no objects goes on through
 * the decoding route with its finished image. A file that can't be read or compiled yields
 * nothing, while faults found in decoding are only reported and the game is still returned.
 */
#include <optional>
#include <string>

#include "decoder/decoder.h"
#include "fileio/fileio.h"
#include "language/language.h"
#include "loader/loader.h"

namespace loader {

namespace {

// A decoded database's parts are placed by address only; messages about them
// name the file too.
void nameFile(builder::Symbols& symbols, const std::string& path) {
    for (auto* kind : {&symbols.locations, &symbols.objects, &symbols.words, &symbols.flags, &symbols.messages,
                       &symbols.attributes}) {
        for (auto& [number, part] : *kind) part.where.file = path;
    }
    for (auto* rules : {&symbols.responses, &symbols.statuses}) {
        for (builder::Part& part : *rules) part.where.file = path;
    }
}

// A database's structural faults are errors of the file.
std::optional<LoadedGame> fromDatabase(const std::string& path, const std::string& bytes, diagnostics::Report& report) {
    decoder::Decoded decoded = decoder::decode(bytes);
    // A fault has no line or column, so both are 0 and the address alone places it.
    for (const decoder::Fault& f : decoded.faults) report.error({path, 0, 0, f.address}, f.message);
    nameFile(decoded.symbols, path);
    LoadedGame loaded;
    loaded.game = std::move(decoded.game);
    loaded.symbols = std::move(decoded.symbols);
    loaded.database = bytes;
    return loaded;
}

}  // namespace

std::optional<LoadedGame> loadGame(const std::string& path, diagnostics::Report& report) {
    std::string problem;
    const std::optional<std::string> bytes = fileio::readFile(path, maxInputBytes, problem);
    if (!bytes) {
        report.error({path}, problem);
        return std::nullopt;
    }
    // The name is tested first, so a `.gloam` source that happens to be exactly as long as a
    // database is still compiled.
    if (!path.ends_with(".gloam") && bytes->size() == database::databaseFileSize) {
        return fromDatabase(path, *bytes, report);
    }
    std::optional<language::Compiled> compiled = language::compile(path, *bytes, report);
    if (!compiled) return std::nullopt;
    // A source that is a raw image is read back like a database.
    if (compiled->game.objects.empty()) {
        // fromDatabase returns a game on every path, so the result is used without a test; it
        // leaves fromSource false, which is put right here.
        std::optional<LoadedGame> raw = fromDatabase(path, compiled->image.file(), report);
        raw->fromSource = true;
        return raw;
    }
    LoadedGame loaded;
    loaded.game = std::move(compiled->game);
    loaded.symbols = std::move(compiled->symbols);
    loaded.database = compiled->image.file();
    loaded.fromSource = true;
    return loaded;
}

}  // namespace loader
