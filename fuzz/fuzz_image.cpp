// Fuzzes the tools that read a database: any bytes through decoder::decode, and
// any 13,056 bytes through dump::decompile and check::playProblems.
//
// The decompiler promises a source for every database; so the source must
// compile, and the game it builds must play like the database: the same
// output, trace lines included, for a short script made of the database's own
// words, in a bounded run of each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bounded_play.h"
#include "check/check.h"
#include "database/database.h"
#include "decoder/decoder.h"
#include "diagnostics/diagnostics.h"
#include "dump/dump.h"
#include "language/language.h"

namespace {

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_image: %s\n", what);
        std::abort();
    }
}

// Each word alone, then the first word with each object noun, then two lines
// "y" for whatever question the game asks last: at most about thirty lines.
std::string scriptFor(const builder::Game& game) {
    std::string script;
    std::size_t lines = 0;
    std::string first;
    for (const auto& w : game.words) {
        if (lines++ >= 16) break;
        if (first.empty()) first = w.text;
        script += w.text + "\n";
    }
    for (const auto& w : game.words) {
        if (w.number < 128) continue;
        if (lines++ >= 28) break;
        script += first + " " + w.text + "\n";
    }
    return script + "y\ny\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const decoder::Decoded asGiven = decoder::decode(raw);
    if (size != database::databaseFileSize) require(!asGiven.faults.empty(), "a wrong size is not a fault");

    std::string database = raw.substr(0, database::databaseFileSize);
    database.resize(database::databaseFileSize, '\0');
    // Decoding costs more than anything else here, so the bytes are decoded
    // once when they are the database already, and the decompiler reuses it.
    std::optional<decoder::Decoded> padded;
    if (size != database::databaseFileSize) padded = decoder::decode(database);
    const decoder::Decoded& decoded = padded ? *padded : asGiven;
    {
        diagnostics::Report problems;
        check::playProblems(decoded.game, decoded.symbols, problems);
        (void)problems.render();
    }

    const std::string source = dump::decompile(database, decoded);
    diagnostics::Report report;
    const auto compiled = language::compile("dump.gloam", source, report);
    if (!compiled) {
        std::fprintf(stderr, "%s\n--- the source:\n%s\n", report.render().c_str(), source.c_str());
        require(false, "the decompiled source does not compile");
    }
    if (!decoded.faults.empty()) return 0;

    const std::string script = scriptFor(decoded.game);
    constexpr fuzzing::Bounds traced{.trace = true};
    const auto original = fuzzing::boundedPlay({{"glo1", database}}, script, fuzzing::Keep::ALL, 7, traced);
    const auto rebuilt =
        fuzzing::boundedPlay({{"glo1", compiled->image.file()}}, script, fuzzing::Keep::ALL, 7, traced);
    if (original.output != rebuilt.output) {
        std::fprintf(stderr, "--- the database plays:\n%s\n--- the decompiled source plays:\n%s\n--- source:\n%s\n",
                     original.output.c_str(), rebuilt.output.c_str(), source.c_str());
        require(false, "the decompiled source plays differently");
    }
    return 0;
}
