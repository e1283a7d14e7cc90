// Fuzzes the compiler front end: any bytes as a game source.
//
// A source either compiles without an error in the report, or is refused with
// at least one; compiling is deterministic; what it builds is a database of
// 13,056 bytes that the decoder reads without a structural fault, unless the
// source asked for raw bytes (an `image` declaration or `raw` codes), and the
// checker's play analysis runs on it.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "check/check.h"
#include "database/database.h"
#include "decoder/decoder.h"
#include "diagnostics/diagnostics.h"
#include "language/language.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// Whether any line has `word` as a whole word, in any case: such sources may
// lay out any bytes at all on purpose.
bool asksForRawBytes(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string_view word : {"image", "raw"}) {
        for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
            const bool before = at == 0 || !isName(lower[at - 1]);
            const bool after = at + word.size() >= lower.size() || !isName(lower[at + word.size()]);
            if (before && after) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    diagnostics::Report report;
    const auto compiled = language::compile("fuzz.gloam", text, report);
    (void)report.render();
    if (!compiled) {
        require(report.hasErrors());
        return 0;
    }
    require(!report.hasErrors());
    const std::string database = compiled->image.file();
    require(database.size() == database::databaseFileSize);

    diagnostics::Report again;
    const auto second = language::compile("fuzz.gloam", text, again);
    require(second && second->image.file() == database);

    if (!asksForRawBytes(text)) {
        const decoder::Decoded decoded = decoder::decode(database);
        if (!decoded.faults.empty()) {
            std::ostringstream faults;
            for (const auto& f : decoded.faults) faults << std::hex << f.address << ": " << f.message << "\n";
            std::fprintf(stderr, "compiled source decodes with faults:\n%s", faults.str().c_str());
            std::abort();
        }
    }
    diagnostics::Report checked;
    check::playProblems(compiled->game, compiled->symbols, checked);
    require(!checked.hasErrors());
    (void)checked.render();
    return 0;
}
