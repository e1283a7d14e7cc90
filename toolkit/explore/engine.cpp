// The explorer's engine: one command tried, its writes undone.
//
// The image's hash is a sum of one random number per (offset, byte) pair,
// combined with exclusive or, so that a command changes it by exactly the
// bytes it wrote: each written offset's old pair goes out and its new one in.
// The journal of poke gives those offsets and their old bytes; undoing them
// in reverse order gives the image back, and the image's version is renewed
// when one of them is a byte an index was built from, as a whole restore
// would renew it.
#include "explore/engine.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "console/console.h"
#include "database/database.h"
#include "interpreter/interpreter.h"

namespace explore {

namespace {

using database::imageSize;

// Each step can be undone, so different inputs never give the same result. The added constant
// keeps an input of 0 from staying 0.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// ---- The engine's program-wide state --------------------------------------
// Play is program-wide, and so is the engine that drives it: one game, one
// world, one store of states.

console::InMemory world;
// Set by tryLine() and emptied by the first read. While it is empty a read answers WAITING instead
// of blocking.
std::optional<std::string> pendingLine;  // the line the next read gets
bool saveFileWritten = false;

database::MemoryImage reference{};  // the start's image, the start-up snapshot in the quick-save area
// Offsets set here count as 0 in the image's hash, so two states that differ only in those bytes
// get the same hash.
std::bitset<imageSize> unhashed;    // the turns kept in the two snapshots
std::vector<database::ImageWrite> journal;
// Marks the offsets already handled while one try's journal is walked. It must be all clear
// between tries; touchedOffsets lists what to clear.
std::bitset<imageSize> touched;
std::vector<std::uint16_t> touchedOffsets;

// A state's number is its place here. Records are appended, and only start() and rebase() renumber
// them.
std::vector<Kept> states;
// A state's triples start at byte diffAt, and diffBytes counts triples, so they take up 3 *
// diffBytes bytes here.
std::vector<std::uint8_t> differences;                                // (offset low, offset high, byte) triples
std::unordered_map<std::uint32_t, interpreter::Variables> registers;  // states at questions but the command
std::vector<std::string> saveFiles;                                   // as written
std::size_t saveFileBytes = 0;
std::vector<std::uint64_t> saveFileHashes;               // by number
std::map<std::uint64_t, std::uint32_t> saveFileNumbers;  // by hash
// The size stays a power of two, since a hash is cut down with size - 1 as a mask.
std::vector<std::uint32_t> slots;                        // open addressing by hash: state number + 1, 0 empty
// The live image must equal this state's image between calls: enter() and tryLine() work from its
// differences and its hash.
std::uint32_t current = 0;                               // the state the game is in

std::uint64_t stuckLimitOfPlay = 0;  // put back by stop()
Seen seenSoFar;
// Also the number of the first status rule, as statuses are numbered on from the responses.
int responses = 0;
int lastRule = -1;
int lastResponse = -1;

// Room for `more` items: the stores grow by a quarter, not by double, so that
// the room kept beyond the states found stays small.
template <typename T>
void roomFor(std::vector<T>& v, std::size_t more) {
    // With 4000 items and 1 more wanted, a full store reserves 4001 + 1000 + 1024 = 6025.
    if (v.size() + more > v.capacity()) v.reserve(v.size() + more + v.size() / 4 + 1024);
}

std::uint64_t pairHash(std::size_t offset, std::uint8_t byte) {
    // Offset and byte make one distinct key, so offset 2 with byte 5 is mixed as 0x205. An
    // unhashed offset gives 0, which leaves an exclusive or as it was.
    return unhashed[offset] ? 0 : mix((std::uint64_t{offset} << 8) | byte);
}

Question questionOf(console::Awaiting a) {
    switch (a) {
        case console::Awaiting::ANOTHER_GO:
            return Question::ANOTHER_GO;
        case console::Awaiting::QUIT:
            return Question::QUIT;
        case console::Awaiting::SAVE_TO_TAPE:
            return Question::SAVE_TO_TAPE;
        case console::Awaiting::RESTORE_FROM_TAPE:
            return Question::RESTORE_FROM_TAPE;
        default:
            // Whatever else is awaited counts as the command, and awaitingOf() turns that back
            // into Awaiting::COMMAND.
            return Question::COMMAND;
    }
}

console::Awaiting awaitingOf(Question q) {
    switch (q) {
        case Question::ANOTHER_GO:
            return console::Awaiting::ANOTHER_GO;
        case Question::QUIT:
            return console::Awaiting::QUIT;
        case Question::SAVE_TO_TAPE:
            return console::Awaiting::SAVE_TO_TAPE;
        case Question::RESTORE_FROM_TAPE:
            return console::Awaiting::RESTORE_FROM_TAPE;
        case Question::COMMAND:
            break;
    }
    return console::Awaiting::COMMAND;
}

// The save file's bytes with its turns left out, for its hash.
std::uint64_t saveFileHash(const std::string& bytes) {
    // The two bytes of the turns lie just past the object entries and three more bytes. start()
    // uses the same sum for the snapshots in the image, so the two must change together.
    const std::size_t turns = database::snapshotObjectWidth * static_cast<std::size_t>(database::objectCount()) + 3;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Files that differ only in these two bytes hash alike, so the first one stored stands for
        // both.
        if (i == turns || i == turns + 1) continue;
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
    }
    return mix(h ^ bytes.size());
}

// Gives 0 for no file, else the file's number + 1, which is the form Kept::saveFile holds. The
// first file stored has number 0 and gives 1.
std::uint32_t saveFileNow() {
    const auto it = world.files.find("GSAVE");
    if (it == world.files.end()) return 0;
    const std::uint64_t h = saveFileHash(it->second);
    // The size is taken before the file is added, so it is the number a new file will get. For a
    // known hash, emplace changes nothing and gives the old entry.
    const auto [at, fresh] = saveFileNumbers.emplace(h, static_cast<std::uint32_t>(saveFiles.size()));
    if (fresh) {
        saveFiles.push_back(it->second);
        saveFileHashes.push_back(h);
        // An estimate for bytesKept(): the contents, the string object, a few pointers of overhead
        // and the hash.
        saveFileBytes += it->second.size() + sizeof(std::string) + 3 * sizeof(void*) + sizeof(std::uint64_t);
    }
    return at->second + 1;
}

// The inverse of saveFileNow(): it takes the same number + 1 form, and 0 removes the file from the
// world.
void putSaveFile(std::uint32_t n) {
    if (n == 0) {
        world.files.erase("GSAVE");
    } else {
        world.files["GSAVE"] = saveFiles[n - 1];
    }
}

// The hash of what a state holds beside its image. The save file goes in by
// its contents, not by the number this engine gave it: a worker's numbers
// are not its parent's.
std::uint64_t variablesHash(Question q, std::uint32_t saveFile) {
    const std::uint64_t saved = saveFile == 0 ? 0 : saveFileHashes[saveFile - 1];
    const interpreter::Variables& v = interpreter::variables;
    // Location fills the low 32 bits and score the high 32. The casts through 32 unsigned bits
    // stop a negative location from spreading its sign over the score.
    std::uint64_t h = mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.location)) |
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.score)) << 32);
    // The question goes in above the 16 bits that Kept holds for the snapshot address, so the two
    // do not overlap.
    h = mix(h ^ v.snapshotAddress ^ (std::uint64_t{static_cast<std::uint8_t>(q)} << 16) ^ mix(saved));
    // At the command question these registers are left out, so states that differ only in them
    // count as one. enter() relies on this when it leaves them as they are.
    if (q != Question::COMMAND) {
        for (const std::int64_t r :
             {std::int64_t{v.stateNumber}, std::int64_t{v.verb}, std::int64_t{v.noun}, std::int64_t{v.P},
              std::int64_t{v.C1}, std::int64_t{v.Z}, std::int64_t{v.X}, std::int64_t{v.C2}, std::int64_t{v.matchedFlag},
              std::int64_t{v.listedFlag}, std::int64_t{v.connectionCursor}, std::int64_t{v.inventoryPosition}}) {
            // Each value is mixed into the result so far, so the same values in another order give
            // another hash.
            h = mix(h ^ static_cast<std::uint64_t>(r));
        }
    }
    return h;
}

// Doubles the table and enters every number again, because a new mask sends a hash to another
// slot. It reads the hashes from `states`, which must still hold each state numbered in the table.
void grow() {
    std::vector<std::uint32_t> old(std::max<std::size_t>(1024, slots.size() * 2), 0);
    old.swap(slots);
    for (const std::uint32_t s : old) {
        if (s == 0) continue;
        std::size_t at = states[s - 1].hash & (slots.size() - 1);
        while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
        slots[at] = s;
    }
}

// The state must already be in `states` and not yet be indexed, as no duplicate is looked for
// here. A table of 1024 grows once 768 states are kept: 769 * 4 is more than 1024 * 3.
void index(std::uint32_t n) {
    // Linear probing stays quick below three quarters full.
    if ((states.size() + 1) * 4 > slots.size() * 3) grow();
    std::size_t at = states[n].hash & (slots.size() - 1);
    while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
    // Stored as number + 1, so that state 0 is not taken for an empty slot.
    slots[at] = n + 1;
}

// Each image byte a state holds that differs from the reference, walked.
template <typename Visit>
void eachDifference(const Kept& k, Visit visit) {
    // This points into the store itself, so `visit` must not append to `differences`: growth would
    // move the bytes being read.
    const std::uint8_t* d = differences.data() + k.diffAt;
    // The triple 0x34, 0x12, 0x07 is byte 7 at offset 0x1234.
    for (std::uint32_t i = 0; i < k.diffBytes; ++i, d += 3) visit(static_cast<std::size_t>(d[0] | d[1] << 8), d[2]);
}

// Keeps the game in progress as a new state whose hash is `hash`, its
// image's differences those of the current state with the bytes touched.
std::uint32_t keepCurrent(std::uint64_t hash, Question q, std::uint32_t saveFile) {
    // Reads the live image and registers, so tryLine() must call it before undoing the command.
    // `current` must still be the parent, and touchedOffsets must name each written offset once.
    Kept k;
    k.hash = hash;
    k.diffAt = differences.size();
    k.saveFile = saveFile;
    k.score = interpreter::score;
    k.snapshotAddress = interpreter::snapshotAddress;
    k.location = static_cast<std::uint8_t>(interpreter::location);
    k.question = q;
    // The parent's differences where nothing was written, then every
    // touched byte that differs from the reference: both in offset order.
    std::vector<std::uint16_t> written = touchedOffsets;
    std::sort(written.begin(), written.end());
    std::vector<std::pair<std::size_t, std::uint8_t>> merged;
    std::size_t w = 0;
    const auto addWritten = [&](std::size_t upTo) {
        // Takes the written offsets below `upTo`. A byte that is back at its reference value is
        // dropped, which keeps a state's differences as few as possible.
        for (; w < written.size() && written[w] < upTo; ++w) {
            const std::uint8_t now = database::memoryImage[written[w]];
            if (now != reference[written[w]]) merged.emplace_back(written[w], now);
        }
    };
    eachDifference(states[current], [&](std::size_t offset, std::uint8_t byte) {
        addWritten(offset);
        // The parent's value is out of date here. Say the parent holds 10:5 and 20:7, and the
        // command put 10 back to its reference value and wrote 3 at 15. Offset 10 is skipped here
        // and dropped by addWritten(20), which adds 15:3; then 20:7 follows.
        if (w < written.size() && written[w] == offset) return;  // taken with the written bytes
        merged.emplace_back(offset, byte);
    });
    // Takes the written offsets that lie beyond the parent's last difference.
    addWritten(imageSize);
    // The merged list is complete before the store grows, as the walk above was still reading from
    // it.
    roomFor(differences, 3 * merged.size());
    for (const auto& [offset, byte] : merged) {
        differences.push_back(static_cast<std::uint8_t>(offset));
        differences.push_back(static_cast<std::uint8_t>(offset >> 8));
        differences.push_back(byte);
    }
    k.diffBytes = static_cast<std::uint32_t>(merged.size());
    const auto n = static_cast<std::uint32_t>(states.size());
    roomFor(states, 1);
    states.push_back(k);
    // The record must be in `states` first, because index() reads its hash from there.
    index(n);
    if (q != Question::COMMAND) registers[n] = interpreter::variables;
    return n;
}

void noteRule(database::Address entry) {
    // The entry is in the table that starts nearest below it.
    const database::Address responseTable = database::responseTable, statusTable = database::statusTable;
    // True when the entry lies past the start of the status table and the response table does not
    // start between the two.
    const bool status = entry >= statusTable && (statusTable >= responseTable || entry < responseTable);
    // With 40 responses, the third status entry is rule 2 + 40 = 42.
    const int n = static_cast<int>((entry - (status ? statusTable : responseTable)) / database::ruleEntryWidth) +
                  (status ? responses : 0);
    // Overwritten at each firing, so after a run it holds the last rule that fired. lastResponse
    // does the same for responses alone.
    lastRule = n;
    if (n < responses) lastResponse = n;
    if (n >= 0 && static_cast<std::size_t>(n) < seenSoFar.rules.size())
        seenSoFar.rules[static_cast<std::size_t>(n)] = true;
}

void noteMessage(int n) {
    if (n >= 0 && static_cast<std::size_t>(n) < seenSoFar.messages.size()) {
        seenSoFar.messages[static_cast<std::size_t>(n)] = true;
    }
}

// Reads the live place and image, so a try must call it before its writes are undone.
void notePlaces() {
    const auto place = static_cast<std::size_t>(interpreter::location);
    if (place < seenSoFar.places.size()) seenSoFar.places[place] = true;
    // objectCount() is the size of seenSoFar.objects, so the index below stays in range once
    // start() has sized it.
    for (int k = 0; k < objectCount(); ++k) {
        const int at = database::objectLocation(k);
        if (at == interpreter::location || at == database::CARRIED || at == database::WORN) {
            seenSoFar.objects[static_cast<std::size_t>(k)] = true;
        }
    }
}

console::Binding binding() {
    console::Binding b = console::inMemoryBinding(world);
    b.writeOut = [](std::string_view) {};
    b.writeErr = [](std::string_view) {};
    b.flushOut = [] {};
    b.readLine = [](std::string_view) -> console::LineRead {
        // With no line left, play is told to wait, which lets runStates() come back at the next
        // question. One try therefore answers one question.
        if (!pendingLine) return {console::LineStatus::WAITING, {}};
        console::LineRead read{console::LineStatus::LINE, std::move(*pendingLine)};
        // Moving the text out leaves the optional set, so without this the next read would get a
        // line again.
        pendingLine.reset();
        return read;
    };
    // The original function is held by the wrapper, which still does the write and only notes that
    // there was one. tryLine() can then skip hashing the save file after most commands that leave
    // it alone.
    const auto replace = b.replaceFile;
    b.replaceFile = [replace](const std::string& name, std::string_view bytes) {
        saveFileWritten = true;
        return replace(name, bytes);
    };
    return b;
}

}  // namespace

// Must succeed before anything else here is used: it sizes the lists of things seen, builds the
// reference and the index, and leaves the game waiting at state 0. The journal is connected last,
// once the image is the one state 0 describes.
bool start(const std::string& database) {
    world = {};
    world.files["glo1"] = database;
    console::bind(binding());
    interpreter::lineTrace = false;
    // Remembered before it is lowered, so that stop() can put it back.
    stuckLimitOfPlay = interpreter::stuckPlayLimit;
    interpreter::stuckPlayLimit = std::min<std::uint64_t>(stuckLimitOfPlay, 1'000'000);
    if (!interpreter::startGame()) return false;
    interpreter::runStates();
    // The start has to be a question, as a state is kept only where play waits for a line.
    if (!console::awaitingLine()) return false;

    responses = 0;
    for (database::Address p = database::responseTable; !database::isTableEnd(p); p += database::ruleEntryWidth) {
        ++responses;
    }
    // Statuses are counted on from the responses, matching the numbers noteRule() gives.
    int rules = responses;
    for (database::Address p = database::statusTable; !database::isTableEnd(p); p += database::ruleEntryWidth) ++rules;
    seenSoFar = {};
    seenSoFar.rules.assign(static_cast<std::size_t>(rules), false);
    seenSoFar.messages.assign(256, false);
    // 256 places cover each value of the byte in which a state keeps its location.
    seenSoFar.places.assign(256, false);
    seenSoFar.objects.assign(static_cast<std::size_t>(database::objectCount()), false);
    // noteRule() needs `responses` and the list sizes, so it is connected after they are set.
    interpreter::ruleFired = noteRule;
    console::messagePrinted = noteMessage;

    // The reference: the start, with the start-up snapshot in the quick-save
    // area, where every quick save writes one like it.
    reference = database::memoryImage;
    const std::size_t snapshot = database::snapshotSize(static_cast<std::size_t>(database::objectCount()));
    const std::size_t tape = database::tapeBufferAddress - database::imageStart;
    const std::size_t startUp = database::restartSnapshotAddress - database::imageStart;
    // The bounds keep both the source and the target inside the image, whatever the object count
    // makes of the snapshot's size.
    for (std::size_t i = 0; i < snapshot && tape + i < imageSize && startUp + i < imageSize; ++i) {
        reference[tape + i] = reference[startUp + i];
    }
    unhashed.reset();
    const std::size_t turns = database::snapshotObjectWidth * static_cast<std::size_t>(database::objectCount()) + 3;
    // Both snapshots hold the turns at the same distance from their start, two bytes each.
    for (const std::size_t base : {tape, startUp}) {
        for (const std::size_t i : {base + turns, base + turns + 1}) {
            if (i < imageSize) unhashed[i] = true;
        }
    }

    states.clear();
    differences.clear();
    registers.clear();
    saveFiles.clear();
    saveFileNumbers.clear();
    saveFileHashes.clear();
    saveFileBytes = 0;
    std::uint64_t image = 0;
    // The one full walk over the image for its hash. Later hashes come from this one by the bytes
    // a command wrote.
    for (std::size_t i = 0; i < imageSize; ++i) image ^= pairHash(i, database::memoryImage[i]);
    const Question q = questionOf(console::reading.awaiting);
    const std::uint32_t saveFile = saveFileNow();
    // The start is kept as the child of an empty state (no differences),
    // its differences those of the whole image, then made state 0.
    touchedOffsets.clear();
    // Outside the quick-save area the reference is a copy of the image, so differences can only
    // turn up within that area.
    for (std::size_t i = 0; i < imageSize; ++i) {
        if (database::memoryImage[i] != reference[i]) touchedOffsets.push_back(static_cast<std::uint16_t>(i));
    }
    // keepCurrent() reads states[current] as the parent, so there has to be one, and an empty one
    // adds nothing.
    states.push_back({});
    current = 0;
    slots.assign(1024, 0);
    const std::uint32_t first = keepCurrent(image ^ variablesHash(q, saveFile), q, saveFile);
    // Copied out before the list is replaced. The start was kept as number 1, so its index entry
    // and registers are also made anew under 0.
    const Kept startKept = states[first];
    states.assign(1, startKept);
    slots.assign(1024, 0);
    index(0);
    registers.clear();
    if (q != Question::COMMAND) registers[0] = interpreter::variables;
    touchedOffsets.clear();
    notePlaces();
    database::writeJournal = &journal;
    return true;
}

// Hashes stay as they are, but every number handed out before this call is void, apart from the
// new 0.
void rebase(std::uint32_t n) {
    // Entered first, so that the live image already matches the state that becomes number 0.
    enter(n);
    Kept k = states[n];
    // Copied before the store is overwritten. The save files are not cleared, so k.saveFile still
    // means the same file.
    const std::vector<std::uint8_t> bytes(differences.begin() + static_cast<long>(k.diffAt),
                                          differences.begin() + static_cast<long>(k.diffAt + 3 * k.diffBytes));
    const auto r = registers.find(n);
    std::optional<interpreter::Variables> own;
    if (r != registers.end()) own = r->second;
    differences = bytes;
    k.diffAt = 0;
    states.assign(1, k);
    registers.clear();
    if (own) registers[0] = *own;
    slots.assign(1024, 0);
    index(0);
    current = 0;
}

// Goes by way of the reference: the current state's differences are taken out, then those of `n`
// are put in. The cost depends on the two lists and not on the image's size.
void enter(std::uint32_t n) {
    if (n == current) return;
    bool watchedByte = false;
    eachDifference(states[current], [&](std::size_t offset, std::uint8_t) {
        // Offsets that `n` does not list must end at the reference value, so this has to come
        // before its bytes are written.
        database::memoryImage[offset] = reference[offset];
        watchedByte = watchedByte || database::watchedBytes[offset];
    });
    const Kept& k = states[n];
    eachDifference(k, [&](std::size_t offset, std::uint8_t byte) {
        database::memoryImage[offset] = byte;
        watchedByte = watchedByte || database::watchedBytes[offset];
    });
    // Renewed once after all the bytes are in place, and only if one of them is watched, since a
    // renewal makes indexes built from the image out of date.
    if (watchedByte) database::renewImageVersion();
    const auto r = registers.find(n);
    if (r != registers.end()) {
        interpreter::variables = r->second;
    } else {
        // No registers are kept for a state at the command, so only what play needs to go on from
        // there is set; the others keep their last values.
        interpreter::Variables& v = interpreter::variables;
        v.stateNumber = 1450;
        v.quitFlag = false;
    }
    // Set in both cases, since the record holds these three for every state.
    interpreter::variables.location = k.location;
    interpreter::variables.score = k.score;
    interpreter::variables.snapshotAddress = k.snapshotAddress;
    console::reading.awaiting = awaitingOf(k.question);
    putSaveFile(k.saveFile);
    current = n;
}

// Saves the registers and the reading, runs play up to the next question or the end, works out the
// new state's hash, and then undoes everything. The game must be exactly at `current` on entry.
// `added` stays UINT32_MAX unless a state is kept.
Tried tryLine(const std::string& line, std::time_t clock, bool keep, std::uint32_t& added) {
    added = UINT32_MAX;
    const interpreter::Variables variables = interpreter::variables;
    const console::Reading reading = console::reading;
    const std::uint32_t saveFile = states[current].saveFile;
    // A state's hash is the image's hash combined with that of its variables, so combining with
    // the latter again leaves the image's. It reads the live registers, so it must come before
    // play runs.
    const std::uint64_t imageBefore = states[current].hash ^ variablesHash(states[current].question, saveFile);
    journal.clear();
    saveFileWritten = false;
    lastRule = -1;
    lastResponse = -1;
    world.now = clock;
    pendingLine = line;
    interpreter::runStates();
    // Play may stop without reading the line, and it must not be left for a later read.
    pendingLine.reset();

    Tried tried;
    tried.score = interpreter::score;
    tried.lastRule = lastRule;
    // When no response fired, the last rule of either kind stands in for it.
    tried.lastResponse = lastResponse >= 0 ? lastResponse : lastRule;
    const bool waiting = console::awaitingLine() && !interpreter::quitFlag;
    if (!waiting) {
        // The error state is tested first, so it wins whatever was asked. `reading` is the copy
        // from before the run, so it tells which question this line answered.
        tried.outcome = interpreter::stateNumber == 0                 ? Outcome::ERROR
                        : reading.awaiting == console::Awaiting::QUIT ? Outcome::QUIT
                                                                      : Outcome::ENDED;
    } else {
        const Question q = questionOf(console::reading.awaiting);
        tried.outcome = q == Question::ANOTHER_GO ? Outcome::DIED : Outcome::STATE;
        // The image's hash moved by the bytes written.
        std::uint64_t image = imageBefore;
        touchedOffsets.clear();
        for (const database::ImageWrite& w : journal) {
            // The first entry for an offset holds the byte from before the command. If a byte goes
            // from 4 to 6 to 9, the journal has 4 and then 6; the 4 is taken here and the 9 is
            // read from the image.
            if (touched[w.offset]) continue;
            touched[w.offset] = true;
            touchedOffsets.push_back(w.offset);
            // If the byte ended as it began, the two hashes cancel out and the image's hash does
            // not move.
            image ^= pairHash(w.offset, w.before) ^ pairHash(w.offset, database::memoryImage[w.offset]);
        }
        // Clears just the marks that were set, which is cheaper than resetting the whole set at
        // each try.
        for (const std::uint16_t o : touchedOffsets) touched[o] = false;
        const std::uint32_t nowSaved = saveFileWritten ? saveFileNow() : saveFile;
        tried.hash = image ^ variablesHash(q, nowSaved);
        // Looked up before the state is kept, or it would find itself.
        tried.known = find(tried.hash) != UINT32_MAX;
        // A state seen before has had its places noted.
        if (!tried.known) notePlaces();
        if (keep && !tried.known) added = keepCurrent(tried.hash, q, nowSaved);
    }

    // Back to the state it was tried from.
    bool watchedByte = false;
    // Backwards, so that an offset written twice ends with its oldest byte: 6 is put back first,
    // then 4.
    for (auto w = journal.rbegin(); w != journal.rend(); ++w) {
        database::memoryImage[w->offset] = w->before;
        watchedByte = watchedByte || database::watchedBytes[w->offset];
    }
    if (watchedByte) database::renewImageVersion();
    journal.clear();
    interpreter::variables = variables;
    console::reading = reading;
    // The world's file is put back only if this try replaced it; otherwise it is still the one the
    // state names.
    if (saveFileWritten) putSaveFile(saveFile);
    return tried;
}

namespace {

template <typename T>
void put(std::string& out, const T& value) {
    // Bytes go out as they lie in memory, so writer and reader must share the same type layouts.
    // This also means the type must be one that can be copied bytewise.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T take(const std::string& in, std::size_t& at) {
    // Past the end the value is zero but `at` still moves on, so importState() can read to the end
    // and then see from `at` that the input was too short.
    T value{};
    if (at + sizeof value <= in.size()) std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

// The registers as numbers: everything of them but the two lines, which
// play reads only after it has read them again.
void putRegisters(std::string& out, const interpreter::Variables& v) {
    // Each value is widened to eight bytes. takeRegisters() reads them by position, so the two
    // lists must keep the same order.
    for (const std::int64_t r :
         {std::int64_t{v.stateNumber}, std::int64_t{v.quitFlag}, std::int64_t{v.location}, std::int64_t{v.score},
          std::int64_t{v.turns}, std::int64_t{v.verb}, std::int64_t{v.noun}, std::int64_t{v.matchedFlag},
          std::int64_t{v.listedFlag}, std::int64_t{v.snapshotAddress}, std::int64_t{v.P}, std::int64_t{v.C1},
          std::int64_t{v.Z}, std::int64_t{v.X}, std::int64_t{v.C2}, std::int64_t{v.connectionCursor},
          std::int64_t{v.inventoryPosition}, static_cast<std::int64_t>(v.idleSteps),
          static_cast<std::int64_t>(v.linesAtStepStart)}) {
        put(out, r);
    }
}

interpreter::Variables takeRegisters(const std::string& in, std::size_t& at) {
    interpreter::Variables v;
    const auto next = [&] { return take<std::int64_t>(in, at); };
    v.stateNumber = static_cast<std::int32_t>(next());
    v.quitFlag = next() != 0;
    v.location = static_cast<std::int32_t>(next());
    v.score = static_cast<std::int32_t>(next());
    v.turns = static_cast<std::int32_t>(next());
    v.verb = static_cast<std::int32_t>(next());
    v.noun = static_cast<std::int32_t>(next());
    v.matchedFlag = next() != 0;
    v.listedFlag = next() != 0;
    v.snapshotAddress = static_cast<database::Address>(next());
    v.P = static_cast<database::Address>(next());
    v.C1 = static_cast<database::Address>(next());
    v.Z = static_cast<std::int32_t>(next());
    v.X = static_cast<std::int32_t>(next());
    v.C2 = static_cast<std::int32_t>(next());
    v.connectionCursor = static_cast<database::Address>(next());
    v.inventoryPosition = static_cast<std::int32_t>(next());
    v.idleSteps = static_cast<std::uint64_t>(next());
    v.linesAtStepStart = static_cast<std::uint64_t>(next());
    return v;
}

}  // namespace

// Writes the record, its triples, a byte telling whether registers follow, the registers, the save
// file's size and its contents. importState() reads them back in this order.
void exportState(std::uint32_t n, std::string& out) {
    const Kept& k = states[n];
    // diffAt and saveFile mean something only in this engine's stores, so the importer replaces
    // both with its own.
    put(out, k);
    out.append(reinterpret_cast<const char*>(differences.data() + k.diffAt), 3 * std::size_t{k.diffBytes});
    const auto r = registers.find(n);
    put(out, static_cast<std::uint8_t>(r != registers.end()));
    if (r != registers.end()) putRegisters(out, r->second);
    const std::string saved = k.saveFile == 0 ? std::string() : saveFiles[k.saveFile - 1];
    put(out, static_cast<std::uint32_t>(saved.size()));
    out += saved;
}

std::uint32_t importState(const std::string& in, std::size_t& at, bool keep) {
    Kept k = take<Kept>(in, at);
    const std::size_t diff = at;
    at += 3 * std::size_t{k.diffBytes};
    std::optional<interpreter::Variables> own;
    if (take<std::uint8_t>(in, at) != 0) own = takeRegisters(in, at);
    const auto savedSize = take<std::uint32_t>(in, at);
    const std::size_t saved = at;
    at += savedSize;
    // Decided only after every part has been stepped over, so `at` is at the next state even when
    // this one is refused. Input that ends too early is also refused here, before anything is
    // stored.
    if (!keep || at > in.size() || find(k.hash) != UINT32_MAX) return UINT32_MAX;
    k.diffAt = differences.size();
    roomFor(differences, 3 * std::size_t{k.diffBytes});
    differences.insert(differences.end(), in.begin() + static_cast<long>(diff),
                       in.begin() + static_cast<long>(diff + 3 * std::size_t{k.diffBytes}));
    if (k.saveFile != 0) {
        const std::string bytes = in.substr(saved, savedSize);
        // The file is matched by its contents' hash, so one that this engine already has keeps its
        // number here and is not stored twice.
        const auto [it, fresh] =
            saveFileNumbers.emplace(saveFileHash(bytes), static_cast<std::uint32_t>(saveFiles.size()));
        if (fresh) {
            saveFiles.push_back(bytes);
            saveFileHashes.push_back(saveFileHash(bytes));
            saveFileBytes += bytes.size() + sizeof(std::string) + 3 * sizeof(void*) + sizeof(std::uint64_t);
        }
        k.saveFile = it->second + 1;
    }
    const auto n = static_cast<std::uint32_t>(states.size());
    roomFor(states, 1);
    states.push_back(k);
    index(n);
    if (own) registers[n] = *own;
    return n;
}

const std::vector<Kept>& kept() { return states; }

void stop() {
    interpreter::stuckPlayLimit = stuckLimitOfPlay;
    database::writeJournal = nullptr;
    interpreter::ruleFired = nullptr;
    console::messagePrinted = nullptr;
    console::bindStandardStreams();
}

// Needs the table that start() makes. The search ends because index() keeps some slots empty.
// Equal hashes are taken as the same state; the contents are not compared.
std::uint32_t find(std::uint64_t hash) {
    std::size_t at = hash & (slots.size() - 1);
    while (slots[at] != 0) {
        if (states[slots[at] - 1].hash == hash) return slots[at] - 1;
        at = (at + 1) & (slots.size() - 1);
    }
    return UINT32_MAX;
}

Question question() { return questionOf(console::reading.awaiting); }
int location() { return interpreter::location; }
int objectPlace(int object) { return database::objectLocation(object); }
int objectCount() { return static_cast<int>(seenSoFar.objects.size()); }

const Seen& seen() { return seenSoFar; }

void addSeen(const Seen& more) {
    const auto add = [](std::vector<bool>& to, const std::vector<bool>& from) {
        // Stops at the shorter list, so lists of different lengths are joined only as far as both
        // go.
        for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] = to[i] || from[i];
    };
    add(seenSoFar.rules, more.rules);
    add(seenSoFar.messages, more.messages);
    add(seenSoFar.places, more.places);
    add(seenSoFar.objects, more.objects);
}

std::size_t bytesKept() {
    // Vectors count by capacity, so the room that roomFor() keeps ahead is included. The four
    // pointers for each registers entry are an estimate of the map's own cost.
    return states.capacity() * sizeof(Kept) + differences.capacity() + slots.capacity() * sizeof(std::uint32_t) +
           registers.size() * (sizeof(interpreter::Variables) + 4 * sizeof(void*)) + saveFileBytes;
}

}  // namespace explore
