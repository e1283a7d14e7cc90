// The parser finds words through an index of the vocabulary, which must give
// what a walk of the vocabulary as it is now would give: after play writes
// into its bytes, and after every whole restore of the state of play.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "console/console.h"
#include "database/database.h"
#include "harness.h"
#include "input/input.h"
#include "interpreter/interpreter.h"
#include "savegame/savegame.h"

namespace {

using database::Address;
using database::peek;
using database::peekWord;
using database::poke;

// The search as it reads the image, entry by entry: the reference the index
// is held to.
std::optional<int> walkedLookup(std::string_view word) {
    for (Address e = database::vocabulary;; e = static_cast<Address>(e + database::vocabularyEntryWidth)) {
        // An entry is the word number, then its text's address, low byte first. The text is
        // compared before any end test, so entry 0 counts whatever its number, and the first entry
        // of a repeated text wins.
        if (console::fetchText(peekWord(e + 1)) == word) return peek(e);
        const auto after = static_cast<Address>(e + database::vocabularyEntryWidth);
        // The bounds test comes first, so the byte after the last entry is read only inside the
        // image; a vocabulary without an end marker ends there.
        if (!database::inImage(after) || peek(after) == database::endMarker) return std::nullopt;
    }
}

// Every text of the vocabulary, and a few that are not there.
std::vector<std::string> probes() {
    std::vector<std::string> words{"", "xyzzy", "lamp ", "LAMP", std::string(255, 'w'), std::string(300, 'w')};
    for (Address e = database::vocabulary;; e = static_cast<Address>(e + database::vocabularyEntryWidth)) {
        // The texts are read from the image as it is now. Once "lamp" has become "lump", only
        // "lump" is probed, so a test that cares about the old spelling must ask for it itself.
        words.push_back(console::fetchText(peekWord(e + 1)));
        const auto after = static_cast<Address>(e + database::vocabularyEntryWidth);
        if (!database::inImage(after) || peek(after) == database::endMarker) break;
    }
    return words;
}

void expectIndexAgreesWithTheWalk(const std::string& when) {
    for (const std::string& word : probes()) {
        EXPECT_EQ(input::lookupWord(word), walkedLookup(word)) << when << ": '" << word << "'";
    }
}

// Holds a small game with a synonym ("take" and "get" are both 20) and a repeated text ("box" is
// 131, then 132, and a lookup must give 131). The helpers find their addresses in the image at the
// moment of the call, so they follow earlier writes.
class VocabularyIndex : public ::testing::Test {
protected:
    void SetUp() override {
        builder::Game game = harness::smallGame();
        game.words = {{10, "look"}, {20, "take"}, {20, "get"}, {130, "lamp"}, {131, "box"}, {132, "box"}, {3, "north"}};
        file = builder::build(game).file();
        ASSERT_TRUE(harness::load(world, file));
    }

    // The entry holding a text, and its text's address.
    static Address entryOf(const std::string& text) {
        // There is no end test here: the text must be in the vocabulary, or the walk runs on past
        // the end marker.
        for (Address e = database::vocabulary;; e = static_cast<Address>(e + database::vocabularyEntryWidth)) {
            if (console::fetchText(peekWord(e + 1)) == text) return e;
        }
    }
    static Address textOf(const std::string& text) { return peekWord(entryOf(text) + 1); }

    static void pokeText(Address at, const std::string& text) {
        // Only the characters are written, not a text end, so the new text must be as long as the
        // old one, as "lump" is for "lamp".
        for (std::size_t i = 0; i < text.size(); ++i) poke(at + long(i), static_cast<unsigned char>(text[i]));
    }

    std::string file;
    console::InMemory world;
};

TEST_F(VocabularyIndex, AgreesWithTheWalkOnTheDemoAndOnAGameWithSynonymsAndRepeats) {
    expectIndexAgreesWithTheWalk("a small game");
    // The second load replaces a game whose words were just looked up, so an index left over from
    // it would show here.
    ASSERT_TRUE(harness::load(world, harness::demoDatabase()));
    expectIndexAgreesWithTheWalk("the demo");
}

TEST_F(VocabularyIndex, APokeIntoTheVocabularysBytesIsSeenAtTheNextLookup) {
    // A lookup before the first write, so that an index of the old bytes has been in use and a
    // stale one would be caught.
    ASSERT_EQ(input::lookupWord("lamp"), 130);
    const struct {
        const char* what;
        void (*write)();
    } writes[] = {
        {"a text's bytes", [] { pokeText(textOf("lamp"), "lump"); }},
        {"a text's end", [] { poke(textOf("north") + 2, database::textEnd); }},  // "north" becomes "no"
        {"a word number", [] { poke(entryOf("look"), 11); }},
        {"a text pointer", [] { poke(entryOf("get") + 1, peek(entryOf("take") + 1)); }},  // "get" reads "take"
        {"the end marker", [] { poke(entryOf("box") + database::vocabularyEntryWidth, database::endMarker); }},
    };
    // The writes add up, as nothing is restored between them. The lookups after each one mean that
    // every write must be noticed by itself, not by one renewal after the last. The final write
    // puts the end marker on the second "box", which also cuts off the entry after it, by then
    // "no".
    for (const auto& w : writes) {
        w.write();
        expectIndexAgreesWithTheWalk(w.what);
    }
    // Fixed answers beside the comparison with the walk, which would also pass if both were wrong
    // in the same way.
    EXPECT_EQ(input::lookupWord("lump"), 130);
    EXPECT_EQ(input::lookupWord("lamp"), std::nullopt);
    EXPECT_EQ(input::lookupWord("no"), std::nullopt);  // past the new end
    EXPECT_EQ(input::lookupWord("look"), 11);
}

TEST_F(VocabularyIndex, EveryWholeRestoreAfterAWriteIntoTheVocabularyIsSeen) {
    const savegame::PlayState loaded = savegame::capture();
    const std::string encoded = savegame::encodeState(loaded);
    const char* const restores[] = {"a copy restored (undo, a slot)", "a copy moved in",
                                    "a state file decoded (resume, a saved game)", "the database loaded again"};
    for (const char* what : restores) {
        SCOPED_TRACE(what);
        savegame::restore(loaded);
        ASSERT_EQ(input::lookupWord("lamp"), 130);
        pokeText(textOf("lamp"), "lump");
        // This lookup brings the changed spelling into use, so the restore that follows has to
        // displace it.
        ASSERT_EQ(input::lookupWord("lump"), 130);
        const std::string restore = what;
        if (restore == restores[0]) {
            savegame::restore(loaded);
        } else if (restore == restores[1]) {
            savegame::PlayState copy = loaded;
            // The move is made from a copy because the later rounds still need `loaded`.
            savegame::restore(std::move(copy));
        } else if (restore == restores[2]) {
            std::string problem;
            const auto decoded = savegame::decodeState(encoded, loaded.loaded.identity, problem);
            ASSERT_TRUE(decoded) << problem;
            savegame::restore(*decoded);
        } else {
            ASSERT_EQ(database::loadDatabase(file), database::LoadResult::LOADED);
        }
        EXPECT_EQ(input::lookupWord("lamp"), 130);
        EXPECT_EQ(input::lookupWord("lump"), std::nullopt);
        expectIndexAgreesWithTheWalk(what);
    }
}

TEST_F(VocabularyIndex, ARestoreRenewsTheVersionAndNothingOfTheGame) {
    const savegame::PlayState copy = savegame::capture();
    const std::uint64_t before = database::imageVersion;
    savegame::restore(copy);
    // The restored bytes are the same as those already there, yet the version must change: a
    // restore counts as a write. The next check needs the states to compare equal all the same, so
    // the version may not take part in that comparison.
    EXPECT_NE(database::imageVersion, before);
    EXPECT_TRUE(savegame::capture() == copy);
    std::string problem;
    const auto decoded = savegame::decodeState(savegame::encodeState(copy), copy.loaded.identity, problem);
    ASSERT_TRUE(decoded) << problem;
    EXPECT_EQ(savegame::encodeState(*decoded), savegame::encodeState(copy));
}

// ---- In play ------------------------------------------------------------------
// A vocabulary moved into free space with the flags table laid over it, so
// that flag 33 is the word number of "zap" (flags 0 to 29 are zero bytes
// before it). Typing "look" renumbers "zap" to 40, which no rule knows.

std::string renumberingGame() {
    builder::Game game = harness::smallGame();
    game.words = {{10, "look"}, {20, "zap"}};
    game.responses = {
        {10, builder::anyWord, {}, {database::LET_FLAG, 33, 40, database::MESSAGE, 5, database::END_TURN}},
        {20, builder::anyWord, {}, {database::MESSAGE, 6, database::END_TURN}}};
    builder::Image image = builder::build(game);
    const Address old = image.layout.vocabulary;
    // The gap of 64 bytes leaves room for the 30 flags that come before the moved vocabulary: the
    // flags table starts at end + 34.
    const auto moved = static_cast<Address>(image.layout.end + 64);
    // Two entries and the end marker, 2 * 3 + 1 = 7 bytes. The text addresses are copied
    // unchanged, so the texts stay where the builder put them.
    for (int i = 0; i < 2 * database::vocabularyEntryWidth + 1; ++i) {
        image.at(static_cast<Address>(moved + i)) = image.at(static_cast<Address>(old + i));
    }
    image.setWord(database::headerSlot(database::Table::VOCABULARY), moved);
    // Flag 33 falls on moved - 30 + 33 = moved + 3, the first byte of the second entry, which is
    // the number of "zap".
    image.setWord(database::headerSlot(database::Table::FLAGS), moved - 30);
    return image.file();
}

TEST(VocabularyInPlay, ACommandThatRenumbersAWordChangesWhatTheWordIsAfterIt) {
    const auto world = harness::play(renumberingGame(), "zap\nlook\nzap\n");
    const std::string zapped = "?message 6\n";
    const std::string looked = "?message 5\n";
    const std::string unknown = "?You can't \n";
    // Only the tail is compared, as the opening comes before it. The first "zap" shows that the
    // word worked until "look" changed its number from 20 to 40.
    EXPECT_EQ(world.output.substr(world.output.size() - (zapped + looked + unknown + "?\nBYE\n").size()),
              zapped + looked + unknown + "?\nBYE\n");
}

TEST(VocabularyInPlay, UndoingTheCommandThatRenumberedAWordBringsTheWordBack) {
    console::InMemory world;
    harness::startWaiting(world, renumberingGame());
    const savegame::PlayState beforeLook = savegame::capture();
    // The "zap" typed after "look" is looked up under its new number, so the index has followed
    // the change before the restore takes it back.
    world.input += "look\nzap\n";
    interpreter::runStates();
    world.output.clear();
    savegame::restore(beforeLook);
    world.input += "zap\n";
    interpreter::runStates();
    // The prompt for this line was written before the state was captured, so the output starts
    // with the reply and ends with the next prompt.
    EXPECT_EQ(world.output, "message 6\n?");
}

}  // namespace
