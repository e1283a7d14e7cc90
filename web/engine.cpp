// The browser's front end: gloam play's session, driven one line at a time
// by the page. Each call plays until the game asks for a line (or ends) and
// returns; what the game wrote is collected for the page to show. Nothing
// here blocks: a line typed later resumes the game where it stopped.
//
// The page talks to these functions through plain bytes in the module's
// memory: the bytes a call gives back are at web_result() for
// web_result_size() bytes.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "database/database.h"
#include "diagnostics/diagnostics.h"
#include "draw.h"
#include "interpreter/interpreter.h"
#include "language/language.h"
#include "play/play.h"
#include "play/session.h"
#include "savegame/savegame.h"

namespace {

// Where the session's slots live inside the module; the page copies them to
// and from its local storage.
constexpr const char* stateFolder = "/state";

struct Game {
    play::SessionOptions options;
    play::Io io;
    std::unique_ptr<play::Session> session;
    std::unique_ptr<console::ScopedBinding> bound;
};

std::unique_ptr<Game> game;
// What the game wrote since the page last took it: chunks of a tag byte ('o'
// standard output, 'e' standard error, 'd' output left out, below), a 4-byte
// length low byte first, then the bytes.
std::string events;
std::string result;
std::string compiledDatabase;
std::map<std::string, std::string> pageFiles;  // GSAVE, which the page keeps
std::uint32_t saves = 0;                       // GSAVE writes so far
int gameWidth = 0;                             // the width the game's texts were written for

// A game that runs on without asking for a line (one that loops until the
// interpreter's step limit stops it) can write hundreds of megabytes, more
// than a page can show. Of what one call writes, the first and the last
// `shownEnd` bytes of output are given; what lies between is counted, and
// said in its place as a chunk tagged 'd' holding the count in decimal.
constexpr std::size_t shownEnd = 64 * 1024;
std::size_t written = 0;    // output bytes written since the page last took them
std::string tail;           // the latest output bytes past the first shownEnd
std::uint64_t leftOut = 0;  // bytes dropped from the front of `tail`

void addChunk(std::string& to, char tag, std::string_view bytes) {
    to.push_back(tag);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<char>((n >> shift) & 0xFF));
    to.append(bytes);
}

// The tail held back, after the count of what was left out before it.
void flushTail() {
    if (tail.empty()) return;
    if (leftOut > 0) addChunk(events, 'd', std::to_string(leftOut));
    addChunk(events, 'o', tail);
    tail.clear();
    leftOut = 0;
}

void addEvent(char tag, std::string_view bytes) {
    if (bytes.empty()) return;
    if (tag == 'o') {
        const std::size_t head = written < shownEnd ? std::min(bytes.size(), shownEnd - written) : 0;
        written += bytes.size();
        if (head > 0) addChunk(events, tag, bytes.substr(0, head));
        bytes.remove_prefix(head);
        if (bytes.empty()) return;
        tail.append(bytes);
        if (tail.size() > 2 * shownEnd) {
            leftOut += tail.size() - shownEnd;
            tail.erase(0, tail.size() - shownEnd);
        }
        return;
    }
    flushTail();  // standard error's lines come after the output before them
    addChunk(events, tag, bytes);
}

std::string bytesAt(const char* data, std::size_t size) { return data ? std::string(data, size) : std::string(); }

// The session's hooks, with the files and the random draw of the page.
console::Binding pageBinding(play::Session& session) {
    console::Binding b = session.binding();
    b.draw = [](unsigned seed) { return web::glibcFirstDraw(seed); };
    const auto readDatabase = b.readFile;
    b.readFile = [readDatabase](const std::string& name, std::size_t limit) -> std::optional<std::string> {
        if (name == database::databaseFileName) return readDatabase(name, limit);
        const auto file = pageFiles.find(name);
        if (file == pageFiles.end()) return std::nullopt;
        return file->second.substr(0, limit + 1);
    };
    b.replaceFile = [](const std::string& name, std::string_view bytes) {
        pageFiles[name] = std::string(bytes);
        if (name == savegame::saveFileName) ++saves;
        return true;
    };
    return b;
}

bool ended() { return interpreter::quitFlag; }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* web_result() { return result.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t web_result_size() { return result.size(); }

// Gives the page what the game wrote since the last call, as web_result().
EMSCRIPTEN_KEEPALIVE void web_take_output() {
    flushTail();
    result = std::move(events);
    events.clear();
    written = 0;
}

// The game's identity as 16 hex digits, as gloam play names its folder.
EMSCRIPTEN_KEEPALIVE void web_game_id(const char* database, std::size_t size) {
    result = play::gameId(database::identityOf(bytesAt(database, size)));
}

// Starts a game on a database's bytes, with GSAVE as the page keeps it and the
// clock fixed at `clock` seconds when `fixedClock` is set. 1 when the game is
// playing, 0 when it could not be loaded (the interpreter's message is in the
// output).
EMSCRIPTEN_KEEPALIVE int web_start(const char* database, std::size_t size, const char* gsave, std::size_t gsaveSize,
                                   int fixedClock, double clock) {
    game.reset();
    pageFiles.clear();
    if (gsave) pageFiles[std::string(savegame::saveFileName)] = bytesAt(gsave, gsaveSize);
    const std::string bytes = bytesAt(database, size);
    gameWidth = play::textWidth(bytes);
    game = std::make_unique<Game>();
    game->options.database = bytes;
    game->options.meta = true;
    // time_t has 32 bits here: the value wraps, keeping the low 32 bits that
    // seed the draws, as the console's 64-bit clock gives them.
    if (fixedClock)
        game->options.clock = static_cast<std::time_t>(static_cast<std::int64_t>(std::clamp(clock, 0.0, 9.0e18)));
    game->options.store = play::Store{std::string(stateFolder) + "/" + play::gameId(database::identityOf(bytes))};
    game->io.readLine = [](const std::string&) { return std::nullopt; };
    game->io.writeOut = [](std::string_view b) { addEvent('o', b); };
    game->io.writeErr = [](std::string_view b) { addEvent('e', b); };
    game->session = std::make_unique<play::Session>(game->options, game->io);
    game->bound = std::make_unique<console::ScopedBinding>(pageBinding(*game->session));
    if (!game->session->start()) {
        game.reset();
        return 0;
    }
    return 1;
}

// Plays one line typed by the player. 0: the game waits for a line; 1: it has
// ended; 2: the line asked for the transcript, which the page downloads.
EMSCRIPTEN_KEEPALIVE int web_enter(const char* text, std::size_t size) {
    if (!game) return 1;
    play::Session& session = *game->session;
    const std::string line = bytesAt(text, size);
    const bool own = line.size() > 0 && line[0] == '/' && (line.size() < 2 || line[1] != '/');
    const std::string name = own ? line.substr(0, line.find(' ')) : std::string();
    if (name == "/help") {
        session.say(play::commandsHelp(play::Front::BROWSER));
        if (!ended()) session.reshowQuestion();
    } else if (name == "/transcript") {
        session.say("[The transcript so far is downloaded.]");
        if (!ended()) session.reshowQuestion();
        return 2;
    } else if (name == "/quit" || name == "/record") {
        session.say(name == "/quit" ? "[The game is kept in this browser: close the page to leave.]"
                                    : "[/record is gloam play's; /transcript downloads the session.]");
        if (!ended()) session.reshowQuestion();
    } else if (ended()) {
        // gloam play's answer offers /quit, which the page has not.
        if (name == "/undo" || name == "/restart")
            session.enterAfterTheEnd(line);
        else
            session.say("[Only /undo or /restart now.]");
    } else {
        session.enter(line);
    }
    return ended() ? 1 : 0;
}

// Whether the game has ended.
EMSCRIPTEN_KEEPALIVE int web_ended() { return ended() ? 1 : 0; }

// The whole state of play as bytes (gloam play's state file, with the reply
// on the screen), as web_result().
EMSCRIPTEN_KEEPALIVE void web_encode_state() {
    if (!game) return;
    const savegame::KeptState kept = game->session->current();
    result = savegame::encodeState(kept.state, kept.reply);
}

// Goes on from a state the page kept (of any format gloam play reads); 0,
// with nothing changed, when the bytes are not a state of this game. The
// page shows its kept transcript, which ends in the state's reply.
EMSCRIPTEN_KEEPALIVE int web_resume(const char* bytes, std::size_t size) {
    if (!game) return 0;
    std::string problem;
    std::optional<savegame::KeptState> kept =
        savegame::decodeKeptState(bytesAt(bytes, size), database::loaded.identity, problem);
    if (!kept) return 0;
    game->session->goBackTo(std::move(*kept));
    return 1;
}

// How many times the game has written GSAVE, and its bytes as web_result().
EMSCRIPTEN_KEEPALIVE std::uint32_t web_gsave_writes() { return saves; }
EMSCRIPTEN_KEEPALIVE int web_gsave() {
    const auto file = pageFiles.find(std::string(savegame::saveFileName));
    if (file == pageFiles.end()) return 0;
    result = file->second;
    return 1;
}

// Takes a GSAVE file the player imports. This game's GSAVE has exactly its
// size, and holds its objects' description pointers as the database does
// (play never changes them): anything else is another game's, or no GSAVE,
// and is refused with a message (as web_result()), changing nothing. A file
// too short gets the game's own message. 1 when it was taken.
EMSCRIPTEN_KEEPALIVE int web_import_gsave(const char* bytes, std::size_t size) {
    if (!game) return 0;
    const std::size_t objects = static_cast<std::size_t>(database::objectCount());
    const std::size_t expected = database::snapshotSize(objects);
    std::string file = bytesAt(bytes, size);
    if (size < expected) {
        result = savegame::saveFileTooShort;
        return 0;
    }
    bool descriptions = size == expected;
    for (std::size_t n = 0; descriptions && n < objects; ++n) {
        const database::Address field = database::objectDescriptionField(static_cast<long>(n));
        descriptions =
            static_cast<unsigned char>(file[database::snapshotObjectWidth * n + 2]) == database::peek(field) &&
            static_cast<unsigned char>(file[database::snapshotObjectWidth * n + 3]) == database::peek(field + 1);
    }
    if (size != expected) {
        result = "That file is not a GSAVE of this game: this game's GSAVE has exactly " + std::to_string(expected) +
                 " bytes, and the file has " + std::to_string(size) + ". The GSAVE kept here is unchanged.";
        return 0;
    }
    if (!descriptions) {
        result =
            "That file is not a GSAVE of this game: its objects are another game's. The GSAVE kept here is "
            "unchanged.";
        return 0;
    }
    pageFiles[std::string(savegame::saveFileName)] = std::move(file);
    return 1;
}

// The size of every database, which a file must have to be played.
EMSCRIPTEN_KEEPALIVE std::size_t web_database_size() { return database::databaseFileSize; }

// The soft line ends of a piece of the game's output (play/reflow.cpp), as
// web_result(): one 4-byte offset each, low byte first.
EMSCRIPTEN_KEEPALIVE void web_soft_ends(const char* text, std::size_t size) {
    result.clear();
    for (const std::size_t at : play::softLineEnds(std::string_view(text ? text : "", size), gameWidth)) {
        for (int shift = 0; shift < 32; shift += 8) result.push_back(static_cast<char>((at >> shift) & 0xFF));
    }
}

// The /save slots as /saves lists them, as web_result(): for each, its name,
// turn, score and place, each followed by a zero byte (no name holds one).
EMSCRIPTEN_KEEPALIVE void web_slots() {
    result.clear();
    if (!game || !game->options.store) return;
    for (const play::SlotInfo& slot : play::listSlots(*game->options.store, database::loaded.identity)) {
        for (const std::string& field :
             {slot.name, std::to_string(slot.turns), std::to_string(slot.score), slot.place}) {
            result.append(field).push_back('\0');
        }
    }
}

// Compiles a game source: 1 when it compiled, 0 when it has errors. The
// diagnostics, as gloam build prints them, are web_result(); the database of a
// source that compiled is kept for web_take_compiled().
EMSCRIPTEN_KEEPALIVE int web_compile(const char* name, const char* text, std::size_t size) {
    diagnostics::Report report;
    const std::optional<language::Compiled> compiled = language::compile(name, bytesAt(text, size), report);
    result = report.render();
    if (!report.items().empty()) result += report.summary(name);
    compiledDatabase = compiled ? compiled->image.file() : std::string();
    return compiled ? 1 : 0;
}

// The database web_compile() made, as web_result().
EMSCRIPTEN_KEEPALIVE void web_take_compiled() { result = std::move(compiledDatabase); }

}  // extern "C"
