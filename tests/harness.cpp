#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "database/database.h"
#include "interpreter/interpreter.h"
#include "language/language.h"
#include "savegame/play_state.h"
#include "transcript/transcript.h"

namespace harness {

void play(console::InMemory& world, const std::vector<std::string>& arguments) {
    console::bindInMemory(world);
    interpreter::runProgram(arguments);
}

console::InMemory play(const std::string& database, const std::string& input, const std::vector<std::string>& arguments,
                       std::time_t now) {
    console::InMemory world;
    world.files["glo1"] = database;
    world.input = input;
    world.now = now;
    play(world, arguments);
    return world;
}

bool load(console::InMemory& world, const std::string& database) {
    world = {};
    world.files["glo1"] = database;
    console::bindInMemory(world);
    savegame::restore({});
    if (database::loadDatabase(database) != database::LoadResult::LOADED) return false;
    database::readHeader();
    return true;
}

const std::string& demoDatabase() {
    static const std::string bytes = readWhole(DEMO_DATABASE);
    return bytes;
}

std::vector<std::vector<std::string>> demoScripts() {
    namespace fs = std::filesystem;
    std::vector<std::vector<std::string>> scripts;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "games/gloamdeep/transcripts")) {
        diagnostics::Report report;
        const auto parsed = transcript::parse(entry.path().string(), readWhole(entry.path()), report);
        EXPECT_TRUE(parsed) << report.render();
        if (!parsed) continue;
        for (const transcript::Run& run : parsed->runs) {
            std::vector<std::string> lines;
            for (const transcript::Command& c : run.commands) lines.push_back(c.text);
            scripts.push_back(lines);
        }
    }
    return scripts;
}

std::string typed(const std::vector<std::string>& lines) {
    std::string input;
    for (const std::string& line : lines) (input += line) += '\n';
    return input;
}

void startWaiting(console::InMemory& world, const std::string& database, bool trace) {
    world.files["glo1"] = database;
    world.waitForInput = true;
    console::bindInMemory(world);
    interpreter::lineTrace = trace;
    EXPECT_TRUE(interpreter::startGame());
    interpreter::runStates();
}

bool loadBoundDatabase() {
    const auto file = console::readFile(std::string(database::databaseFileName), database::databaseFileSize);
    return database::loadDatabase(file) == database::LoadResult::LOADED;
}

std::string compile(const std::string& source) {
    diagnostics::Report report;
    const std::optional<language::Compiled> compiled = language::compile("test.gloam", source, report);
    EXPECT_FALSE(report.hasErrors()) << report.render();
    return compiled ? compiled->image.file() : std::string();
}

builder::Game smallGame() {
    builder::Game game;
    game.objects = {{0, 0, "a test box"}};
    game.locations = {{"in a test room.", {}}};
    game.words = {{10, "look"}, {130, "box"}};
    for (int n = 0; n < 30; ++n) game.messages.push_back("message " + std::to_string(n));
    game.statuses = {{builder::anyWord, builder::anyWord, {}, {database::END_TURN}}};
    return game;
}

Folder::Folder() {
    std::string name = (std::filesystem::temp_directory_path() / "gloamdeep-test-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path = name;
}

Folder::~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

std::string Folder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
    return (path / name).string();
}

std::string Folder::read(const std::string& name) const {
    std::ifstream file(path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::thread fifoReader(const std::string& path, std::string& received) {
    return std::thread([path, &received] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
        if (fd >= 0) ::close(fd);
    });
}

std::time_t clockFor(int n, int r) {
    for (std::time_t t = 0; t < 100000; ++t) {
        std::srand(static_cast<unsigned>(t));
        if (std::rand() % n + 1 == r) return t;
    }
    throw std::runtime_error("no clock value found");
}

}  // namespace harness
