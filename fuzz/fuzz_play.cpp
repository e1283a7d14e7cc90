// Fuzzes whole runs of the interpreter. The input is a 13,056-byte database
// (shorter inputs are padded with zeros), then the typed lines, then, after the
// marker "#GSAVE", the bytes of a save file that a load may read.
//
// Besides what the sanitizers catch (any access outside the image array, any
// undefined behaviour), every run must start with the start-up line, end with
// "BYE" or "ERROR" unless the bound cut it, write nothing to standard error
// but the stuck-play error at the run's lowered limit (the database has the
// right size), and leave only a GSAVE of 4 x N + 26 bytes beside glo1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bounded_play.h"
#include "database/database.h"

namespace {

constexpr std::string_view saveMarker = "#GSAVE";

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::string database = all.substr(0, database::databaseFileSize);
    database.resize(database::databaseFileSize, '\0');
    std::string input = size > database::databaseFileSize ? all.substr(database::databaseFileSize) : "";

    std::map<std::string, std::string> files{{"glo1", database}};
    if (const auto marker = input.find(saveMarker); marker != std::string::npos) {
        files["GSAVE"] = input.substr(marker + saveMarker.size());
        input.resize(marker);
    }
    const bool hadSave = files.count("GSAVE") != 0;

    const fuzzing::BoundedRun run = fuzzing::boundedPlay(files, input, fuzzing::Keep::ENDS);

    require(run.errors.empty() || (run.errors == fuzzing::stuckError() && run.output.ends_with("ERROR\n")));
    require(run.output.rfind("PLEASE WAIT FOR THE SECOND PART TO LOAD\n", 0) == 0);
    require(run.cut || run.output.ends_with("BYE\n") || run.output.ends_with("ERROR\n"));
    for (const auto& [name, bytes] : run.files) {
        require(name == "glo1" || name == "GSAVE");
        if (name == "glo1") require(bytes == database);
        // A save the run wrote holds 4 bytes per object and 26 more.
        if (name == "GSAVE" && (!hadSave || bytes != files.at("GSAVE"))) {
            require(bytes.size() >= 30 && bytes.size() % 4 == 2);
        }
    }
    return 0;
}
