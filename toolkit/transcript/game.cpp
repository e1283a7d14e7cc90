// Reading a game for play.
#include "fileio/fileio.h"
#include "loader/loader.h"
#include "notation/notation.h"
#include "transcript/transcript.h"

namespace transcript {

// A database is played as it is, as the interpreter would play it: its
// structure is the checker's business, not the test's.
std::optional<std::string> loadForPlay(const std::string& path, diagnostics::Report& report) {
    if (!path.ends_with(".gloam")) {
        std::string problem;
        const std::optional<std::string> bytes = fileio::readFile(path, loader::maxInputBytes, problem);
        if (!bytes) {
            report.error({path}, problem);
            return std::nullopt;
        }
        if (bytes->size() == database::databaseFileSize) return bytes;
        // A source holds no zero byte: this is a database of the wrong size,
        // and compiling it would only bury that under nonsense errors.
        if (bytes->find('\0') != std::string::npos) {
            report.error({path}, "'" + path + "' is no game source (it holds zero bytes) and no database: it has " +
                                     notation::grouped(bytes->size()) + " bytes, a database has " +
                                     notation::grouped(database::databaseFileSize));
            return std::nullopt;
        }
    }
    std::optional<loader::LoadedGame> loaded = loader::loadGame(path, report);
    if (!loaded || report.hasErrors()) return std::nullopt;
    return std::move(loaded->database);
}

}  // namespace transcript
