// Reading databases back: every table into the plain game, the counts that no
// table stores, the structural faults with their addresses, and the names
// invented from the texts.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "decoder/decoder.h"
#include "fixtures.h"

namespace {

using namespace fixtures;

// ASSERT_EQ inside a helper returns from the helper, not from the calling test, so the caller
// carries on after a failure here. The four sizes are settled first because the loops index both
// games with one counter. The loops exist to name the entry that differs; the comparison of the
// whole games at the end is the actual verdict.
void expectSameGame(const Game& expected, const Game& actual) {
    ASSERT_EQ(expected.objects.size(), actual.objects.size());
    ASSERT_EQ(expected.locations.size(), actual.locations.size());
    ASSERT_EQ(expected.words.size(), actual.words.size());
    ASSERT_EQ(expected.messages.size(), actual.messages.size());
    for (std::size_t n = 0; n < expected.messages.size(); ++n) EXPECT_EQ(expected.messages[n], actual.messages[n]) << n;
    for (std::size_t n = 0; n < expected.objects.size(); ++n) {
        EXPECT_EQ(expected.objects[n].location, actual.objects[n].location) << n;
        EXPECT_EQ(expected.objects[n].attributes, actual.objects[n].attributes) << n;
        EXPECT_EQ(expected.objects[n].description, actual.objects[n].description) << n;
    }
    // Exits are compared by count alone in this loop; their directions and destinations are left
    // to the whole-game comparison.
    for (std::size_t n = 0; n < expected.locations.size(); ++n) {
        EXPECT_EQ(expected.locations[n].description, actual.locations[n].description) << n;
        ASSERT_EQ(expected.locations[n].exits.size(), actual.locations[n].exits.size()) << n;
    }
    for (std::size_t n = 0; n < expected.words.size(); ++n) {
        EXPECT_EQ(expected.words[n].number, actual.words[n].number) << n;
        EXPECT_EQ(expected.words[n].text, actual.words[n].text) << n;
    }
    EXPECT_EQ(expected.flags, actual.flags);
    EXPECT_TRUE(expected == actual);
}

// Building a game and decoding the result must give the same game back. richGame carries two codes
// without a state and must still come back faithful, so the presence of faults does not by itself
// clear that flag.
TEST(Decode, ReadsEveryTableOfABuiltGame) {
    for (const Game& g : {harness::smallGame(), richGame()}) {
        const decoder::Decoded d = decoder::decode(bytesOf(g));
        expectSameGame(g, d.game);
        // expectSameGame may have stopped early without stopping this test, and it does not check
        // the number of responses separately, so the size has to be settled again before the loop
        // indexes both lists.
        ASSERT_EQ(g.responses.size(), d.game.responses.size());
        for (std::size_t i = 0; i < g.responses.size(); ++i) {
            EXPECT_EQ(g.responses[i].verb, d.game.responses[i].verb) << i;
            EXPECT_EQ(g.responses[i].noun, d.game.responses[i].noun) << i;
            EXPECT_EQ(g.responses[i].conditions, d.game.responses[i].conditions) << i;
            EXPECT_EQ(g.responses[i].actions, d.game.responses[i].actions) << i;
        }
        EXPECT_TRUE(d.faithful);
    }
}

// Faults name a rule by its words: {200, anyWord} reads 'on xyzzy *', and noun 129 goes by the
// name of object 1, lucky_coin. The faults are expected in table order, response 4 before response
// 5. The count is asserted first because both entries are then indexed directly.
TEST(Decode, CodesWithoutAStateAreFaultsThatPlayMeetsTheSameWay) {
    const decoder::Decoded d = decoder::decode(bytesOf(richGame()));
    ASSERT_EQ(2u, d.faults.size());
    EXPECT_EQ("response 4 'on xyzzy *': condition code 77 has no state (play stops with an error here)",
              d.faults[0].message);
    EXPECT_EQ("response 5 'on * lucky_coin': action code 99 has no state (play stops with an error here)",
              d.faults[1].message);
    EXPECT_TRUE(d.faithful);
    // The bytes after the code stay with it, up to the list's end.
    EXPECT_EQ((std::vector<int>{77, 1, 2}), d.game.responses[4].conditions);
    // Code 99 has no known length, so the 4 behind it cannot be told apart as an operand or a code
    // of its own; it stays in the list as a raw byte.
    EXPECT_EQ((std::vector<int>{99, 4}), d.game.responses[5].actions);
}

// What no table stores: how many locations and messages there are.
TEST(Decode, CountsLocationsAndMessagesByUseAndByWhatFollowsOn) {
    Game g = harness::smallGame();
    g.locations.resize(5, {"in a side room.", {}});  // none of 1..4 is named anywhere
    g.messages.resize(40, "more");
    const decoder::Decoded d = decoder::decode(bytesOf(g));
    EXPECT_EQ(5u, d.game.locations.size());
    EXPECT_EQ(40u, d.game.messages.size());

    // An entry whose pointer leaves the image ends the run of entries found
    // beyond the named ones.
    builder::Image broken = build(g);
    // A message entry is one 2-byte pointer, so this hits message 30; 0x0010 lies below the image,
    // which starts at 0x2A00. A location entry takes 4 bytes with the description pointer first,
    // so the next line hits location 3. The runs therefore end after messages 0 to 29 and
    // locations 0 to 2, giving 30 and 3.
    broken.setWord(static_cast<Address>(broken.layout.messageTable + 2 * 30), 0x0010);
    broken.setWord(static_cast<Address>(broken.layout.locationTable + 4 * 3), 0xFFFF);
    const decoder::Decoded cut = decoder::decode(broken.file());
    EXPECT_EQ(30u, cut.game.messages.size());
    EXPECT_EQ(3u, cut.game.locations.size());
    // A bad pointer in an entry that nothing names marks the end of the table, so it is not
    // reported as a fault.
    EXPECT_TRUE(cut.faults.empty());

    // Named numbers are read however the entries look.
    Game named = harness::smallGame();
    named.locations.push_back({"in a far room.", {}});
    // The new rule names location 1 and message 29. Naming message 29 makes the decoder read
    // entries 0 to 29, which is where the 30 messages expected below come from.
    named.statuses.insert(named.statuses.begin(), {anyWord, anyWord, {AT, 1}, {MESSAGE, 29}});
    builder::Image far = build(named);
    // Offset 4 is the description pointer of location 1. It is turned to the image's first byte,
    // the start of the header, which still counts as inside.
    far.setWord(static_cast<Address>(far.layout.locationTable + 4), 0x2A00);  // an odd but valid pointer
    const decoder::Decoded read = decoder::decode(far.file());
    EXPECT_EQ(2u, read.game.locations.size());
    EXPECT_EQ(30u, read.game.messages.size());
}

// A database patched into a malformed one, and the fault it must give.
// Where a fault lies: an offset from one of the tables, or an address.
enum Base { AT_ADDRESS, OBJECTS, LOCATIONS, RESPONSES, VOCABULARY, MESSAGES };

struct FaultCase {
    const char* what;
    // Applied to an image that is already built. The layout keeps the table addresses of that
    // build even when a patch redirects a header word, so cases that move a whole table give their
    // fault as an absolute address.
    std::function<void(builder::Image&)> patch;
    // Used as an index into the array of table addresses in the test below; the enumerators and
    // that array must stay in the same order. AT_ADDRESS selects 0, which makes the offset the
    // address itself.
    Base base;
    long offset;
    const char* message;  // the whole message, or a part of it when `part`
    bool part = false;
    // What the decoder must say besides the fault: true when the game can still be written as
    // source in spite of it.
    bool faithful = false;
};

// The end is exclusive: filling from 0x5CF0 to 0x5D00 writes 16 bytes, the last of them at 0x5CFF,
// the final byte of the image.
void fill(builder::Image& im, long from, long to, int value) {
    for (long a = from; a < to; ++a) im.at(static_cast<Address>(a)) = static_cast<std::uint8_t>(value);
}

// The small game's first response, for faults inside lists.
Game faultGame() {
    // One rule with one condition and two actions. Its table entry holds the verb, the noun, the
    // condition list pointer at offset 2 and the action list pointer at offset 4, which are the
    // offsets the cases patch.
    Game g = harness::smallGame();
    g.responses = {{10, anyWord, {PRESENT, 0}, {MESSAGE, 4, STOP}}};
    return g;
}

const std::vector<FaultCase>& faultCases() {
    static const std::vector<FaultCase> cases = {
        {"a header address outside the image", [](builder::Image& im) { im.setWord(0x2A18, 0x1000); }, AT_ADDRESS,
         0x2A18, "header: the message table's address 0x1000 lies outside the image"},
        {"an attribute byte 255",
         [](builder::Image& im) { im.at(static_cast<Address>(im.layout.objectTable + 1)) = 255; }, OBJECTS, 1,
         "object 0 'test_box': attribute byte is 255"},
        {"a description pointer with a byte 255",
         [](builder::Image& im) { im.setWord(static_cast<Address>(im.layout.objectTable + 2), 0x5CFF); }, OBJECTS, 2,
         "object 0 'object_0': description pointer 0x5CFF holds a byte 255"},
        {"a description running off the image",
         [](builder::Image& im) {
             // Two bytes are left at 0x5CFE. Both become 'x', so the text meets neither a carriage
             // return nor its 255-byte limit before the image ends. The object is named from what
             // could be read, hence 'xx'.
             im.setWord(static_cast<Address>(im.layout.objectTable + 2), 0x5CFE);
             fill(im, 0x5CFE, 0x5D00, 'x');
         },
         AT_ADDRESS, 0x5CFE, "object 0 'xx': description at 0x5CFE runs off the end of the image"},
        {"the first object's location byte 255", [](builder::Image& im) { im.at(im.layout.objectTable) = 255; },
         OBJECTS, 0,
         "object 0 'test_box': location byte is 255, which ends the table, but the first object is always read"},
        {"an object table without its end", [](builder::Image& im) { im.setWord(0x2A00, 0x5CF0); }, AT_ADDRESS, 0x5D00,
         "object table: no end marker (255) before the end of the image"},
        {"66 objects",
         [](builder::Image& im) {
             // Entries of 4 bytes from 0x5000 on, all sharing one empty text at 0x5800. The end
             // marker after them is in place, so the count is what is wrong. The fault points at
             // the first object too many: number 65, at 0x5000 + 4 * 65.
             im.setWord(0x2A00, 0x5000);
             for (long a = 0x5000; a < 0x5000 + 4 * 66; a += 4) {
                 im.at(static_cast<Address>(a)) = NOWHERE;
                 im.setWord(static_cast<Address>(a + 2), 0x5800);
             }
             im.at(static_cast<Address>(0x5000 + 4 * 66)) = 255;
             im.at(0x5800) = 13;
         },
         AT_ADDRESS, 0x5000 + 4 * 65, "object table: 66 objects, more than the 65 the start-up snapshot has room for"},
        {"an exit list pointer outside the image",
         [](builder::Image& im) { im.setWord(static_cast<Address>(im.layout.locationTable + 2), 0x0100); }, LOCATIONS,
         2, "location 0 'test_room': exit list pointer 0x0100 lies outside the image"},
        {"an exit list without its end",
         [](builder::Image& im) {
             // The list is placed in the last 16 bytes and filled with zeros, so no 255 can turn
             // up by chance. The fault gives the address where the list starts, not the place
             // where the image ran out.
             im.setWord(static_cast<Address>(im.layout.locationTable + 2), 0x5CF0);
             fill(im, 0x5CF0, 0x5D00, 0);
         },
         AT_ADDRESS, 0x5CF0,
         "location 0 'test_room': exit list at 0x5CF0 has no end marker (255) before the end of the image"},
        {"a condition list without its end",
         [](builder::Image& im) {
             im.setWord(static_cast<Address>(im.layout.responseTable + 2), 0x5CF0);
             fill(im, 0x5CF0, 0x5D00, PRESENT);
         },
         AT_ADDRESS, 0x5CF0,
         "response 0 'on look *': condition list at 0x5CF0 has no end marker (255) before the end of the image"},
        {"an action list pointer outside the image",
         [](builder::Image& im) { im.setWord(static_cast<Address>(im.layout.responseTable + 4), 0x6000); }, RESPONSES,
         4, "response 0 'on look *': action list pointer 0x6000 lies outside the image"},
        {"a rule table without its end",
         [](builder::Image& im) {
             // Rule entries take 6 bytes and 0x5C00 leaves 256: entries 0 to 41 use 252, and entry
             // 42 starts at 0x5CFC with 4 bytes left. The fill also gives the entries pointers of
             // 0x0101, outside the image; further faults do not disturb the test.
             im.setWord(0x2A10, 0x5C00);
             fill(im, 0x5C00, 0x5D00, 1);
         },
         AT_ADDRESS, 0x5CFC, "status 42: entry runs off the end of the image"},
        {"a vocabulary without its end",
         [](builder::Image& im) {
             im.setWord(0x2A14, 0x5CF0);
             fill(im, 0x5CF0, 0x5D00, 10);
         },
         AT_ADDRESS, 0x5CFF, "vocabulary: no end marker (255) before the end of the image"},
        {"a first word numbered 255", [](builder::Image& im) { im.at(im.layout.vocabulary) = 255; }, VOCABULARY, 0,
         "vocabulary: the first entry's word number is 255, but the first entry is always read"},
        {"a message pointer outside the image",
         [](builder::Image& im) { im.setWord(static_cast<Address>(im.layout.messageTable + 28), 0x0010); }, MESSAGES,
         28, "message 14 'opening': text pointer 0x0010 lies outside the image"},
        {"flags running off the image", [](builder::Image& im) { im.setWord(0x2A08, 0x5CF8); }, AT_ADDRESS, 0x5CF8,
         "flag table: flag 20 at 0x5D0C lies outside the image"},
        {"a text in the quick-save area",
         [](builder::Image& im) {
             im.setWord(im.layout.locationTable, 0x58E0);
             im.at(0x58E0) = 'x';
             im.at(0x58E1) = 13;
         },
         AT_ADDRESS, 0x58E0, "location 0 'x': description at 0x58E0 overlaps the quick-save area (0x58E0..0x58FD)"},
        {"data in the quick-save area", [](builder::Image& im) { im.at(0x58F0) = 7; }, AT_ADDRESS, 0x58F0,
         "the quick-save area: holds data at 0x58F0 (0x58E0..0x58FD), which a snapshot overwrites"},
        {"data in the quick-save area of a game whose object table cannot be read: play still saves one object",
         [](builder::Image& im) {
             // Without a readable object table there is no object count to size the area by. The
             // range expected is the same 0x58E0..0x58FD as in the case before, and the byte is
             // put near its end.
             im.setWord(0x2A00, 0x1000);
             im.at(0x58FB) = 7;
         },
         AT_ADDRESS, 0x58FB, "the quick-save area: holds data at 0x58FB (0x58E0..0x58FD), which a snapshot overwrites"},
        {"data in the start-up snapshot area, which play never reads", [](builder::Image& im) { im.at(0x5CE4) = 7; },
         AT_ADDRESS, 0x5CE4,
         "the start-up snapshot area: holds data at 0x5CE4 (0x5CE0..0x5CFF), which a snapshot overwrites", false, true},
        {"a location above 251",
         [](builder::Image& im) {
             // location 0 gets the exit list "down to 253"
             im.setWord(static_cast<Address>(im.layout.locationTable + 2), 0x5000);
             // One exit, direction 5 to location 253, then the end marker. The fault points at the
             // destination byte, 0x5001, rather than at the start of the list.
             im.at(0x5000) = 5;
             im.at(0x5001) = 253;
             im.at(0x5002) = 255;
         },
         AT_ADDRESS, 0x5001,
         "location table: location 253 can be entered, but locations are numbered 0 to 251 (the higher numbers are "
         "object places)"},
        {"an inner action code without a state",
         [](builder::Image& im) {
             // The fault lies at the outer code, 0x5000, although the unknown code is the byte
             // after it. The database stays faithful, as it does for outer codes without a state.
             im.setWord(static_cast<Address>(im.layout.responseTable + 4), 0x5000);
             im.at(0x5000) = NOUN_OBJECT;
             im.at(0x5001) = 66;
             im.at(0x5002) = 255;
         },
         AT_ADDRESS, 0x5000, "response 0 'on look *': inner action code 66 of NOUN_OBJECT has no state", true, true},
    };
    return cases;
}

TEST(Decode, ReportsEachStructuralFaultWithItsAddressAndPart) {
    for (const FaultCase& c : faultCases()) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one patch cannot leak into the next.
        builder::Image im = build(faultGame());
        c.patch(im);
        const decoder::Decoded d = decoder::decode(im.file());
        const Layout& l = im.layout;
        // Indexed by Base, so the order here must follow that enumeration.
        const long bases[] = {0, l.objectTable, l.locationTable, l.responseTable, l.vocabulary, l.messageTable};
        const long address = bases[c.base] + c.offset;
        bool found = false;
        // One patch may cause several faults, so the wanted one may stand anywhere in the list.
        // Message and address have to match in the same fault.
        for (const decoder::Fault& f : d.faults) {
            const bool match = c.part ? f.message.find(c.message) != std::string::npos : f.message == c.message;
            if (match && f.address == address) found = true;
        }
        std::string all;
        for (const decoder::Fault& f : d.faults) all += "\n  " + std::to_string(f.address) + " " + f.message;
        // All faults are printed with the failure, which shows whether the text or the address was
        // off. EXPECT rather than ASSERT lets the remaining cases run.
        EXPECT_TRUE(found) << "faults:" << all;
        EXPECT_EQ(c.faithful, d.faithful) << all;
    }
}

TEST(Decode, AWrongSizeIsAFaultOfItsOwn) {
    // Nothing at all, far too short, and one byte too long. resize cuts the built database down or
    // pads it with a zero byte, so the longest input is a good database plus one byte.
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{13057}}) {
        std::string bytes = bytesOf(harness::smallGame());
        bytes.resize(size, '\0');
        const decoder::Decoded d = decoder::decode(bytes);
        ASSERT_FALSE(d.faults.empty());
        EXPECT_EQ(0x2A00, d.faults[0].address);
        EXPECT_EQ("database: the file holds " + std::to_string(size) + " bytes; a database holds exactly 13,056",
                  d.faults[0].message);
        EXPECT_FALSE(d.faithful);
    }
}

// Bytes after an action that ends the list are never read: no fault there,
// and they are kept only when they form a list of their own.
TEST(Decode, BytesAfterAnEndingActionAreNotRead) {
    builder::Image im = build(faultGame());
    // The list takes up the last three bytes of the image, 0x5CFD to 0x5CFF, which leaves no room
    // for a 255. END_TURN has to end it.
    im.setWord(static_cast<Address>(im.layout.responseTable + 4), 0x5CFD);
    im.at(0x5CFD) = MESSAGE;
    im.at(0x5CFE) = 4;
    im.at(0x5CFF) = END_TURN;  // and nothing after it in the image
    decoder::Decoded d = decoder::decode(im.file());
    EXPECT_EQ((std::vector<int>{MESSAGE, 4, END_TURN}), d.game.responses[0].actions);
    // Other faults are allowed: the list lies in the start-up snapshot area, where data is
    // reported. What must not appear is a complaint about a missing end marker.
    for (const decoder::Fault& f : d.faults) EXPECT_EQ(std::string::npos, f.message.find("end marker")) << f.message;
}

// A text ends at its carriage return or after 255 bytes, whichever comes
// first; the longest needs no carriage return.
TEST(Decode, ATextIsAtMost255BytesWithOrWithoutItsEnd) {
    builder::Image im = build(harness::smallGame());
    // 300 bytes without a carriage return. Message 4, whose pointer is at 2 * 4, must come back as
    // the first 255 of them, and the 45 left over must not count as a fault.
    for (long a = 0x5000; a < 0x5000 + 300; ++a) im.at(static_cast<Address>(a)) = 'y';
    im.setWord(static_cast<Address>(im.layout.messageTable + 8), 0x5000);
    const decoder::Decoded d = decoder::decode(im.file());
    EXPECT_EQ(std::string(255, 'y'), d.game.messages.at(4));
    EXPECT_TRUE(d.faults.empty());
    EXPECT_TRUE(d.faithful);
}

// Damaged input must still give a usable game, so the checks ask for its shape, not its content:
// no empty table, messages 0 to 22 present, and a bounded list of faults. The fixed seed lets a
// failure be repeated.
TEST(Decode, AnyBytesAreReadWithinBounds) {
    std::mt19937 random(7);
    // The order matters: the flood check below takes the third input by its index. Filled with
    // 0x2A, each pointer reads 0x2A2A, an address inside the image, so the bytes lead back into
    // themselves.
    std::vector<std::string> inputs = {std::string(database::databaseFileSize, '\0'),
                                       std::string(database::databaseFileSize, '\xFF'),
                                       std::string(database::databaseFileSize, '\x2A')};
    for (int k = 0; k < 20; ++k) {
        std::string bytes = bytesOf(richGame());
        // Damage grows with k, from a single overwritten byte in the first round to 761 in the
        // last, so both nearly intact and badly broken databases are tried.
        for (int n = 0; n < 40 * k + 1; ++n) bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
        inputs.push_back(bytes);
    }
    for (const std::string& bytes : inputs) {
        const decoder::Decoded d = decoder::decode(bytes);
        EXPECT_FALSE(d.game.objects.empty());
        EXPECT_FALSE(d.game.locations.empty());
        EXPECT_FALSE(d.game.words.empty());
        EXPECT_GE(d.game.messages.size(), 23u);
        for (const decoder::Fault& f : d.faults) EXPECT_FALSE(f.message.empty());
        EXPECT_LE(d.faults.size(), 101u);
    }
    // A file of pointers to itself holds thousands of faults; a hundred are
    // listed and the rest counted.
    const decoder::Decoded flood = decoder::decode(inputs[2]);
    // The hundred listed faults plus the closing one that counts the rest. That last one belongs
    // to no single place and carries the image's first address.
    ASSERT_EQ(101u, flood.faults.size());
    EXPECT_EQ(0x2A00, flood.faults.back().address);
    EXPECT_NE(std::string::npos, flood.faults.back().message.find(" more structural faults are not listed"));
}

TEST(Names, AreMadeFromTheFirstWordsOfATextAsIdentifiers) {
    struct Case {
        const char* text;
        // The most words a name may take: "You can't see that._" with 3 stops after "see".
        std::size_t words;
        // When set, small words at the front are passed over: "in a narrow cleft._" gives
        // narrow_cleft. If nothing else remains, as in "in the.", the first word is used after
        // all.
        bool skip;
        const char* name;
    } cases[] = {
        {"in a narrow cleft._", 3, true, "narrow_cleft"},
        {"a brass lamp", 3, true, "brass_lamp"},
        {"the crown of twisted roots", 3, true, "crown"},
        {"in here.", 3, true, "here"},
        {"in the.", 3, true, "in"},
        {"You can't see that._", 3, false, "you_cant_see"},
        {"moth-grey cloak", 3, true, "moth_grey_cloak"},
        {"  \x01\xC3\xA9 ", 3, true, ""},
        {"3 gold coins", 3, true, ""},
        {"", 3, true, ""},
    };
    // An empty result means the text offers no identifier, because it has no usable letters or
    // starts with a digit. Names for such entries then come from their kind and number, such as
    // location_3.
    for (const Case& c : cases) EXPECT_EQ(c.name, decoder::nameFromText(c.text, c.words, c.skip)) << c.text;
}

TEST(Names, AreUniqueWithinTheirKindAndCarryTheirAddress) {
    Game g = richGame();
    // A second synonym for word 0, placed at the very end of the vocabulary, to show that the name
    // comes from the longest one and not from the first.
    g.words.push_back({0, "NORTH"});
    const builder::Image im = build(g);
    const decoder::Decoded d = decoder::decode(im.file());
    const builder::Symbols& s = d.symbols;
    EXPECT_EQ("narrow_cleft", s.locations.at(0).name);
    EXPECT_EQ("stone_stair", s.locations.at(1).name);
    EXPECT_EQ("hall", s.locations.at(2).name);
    EXPECT_EQ("location_3", s.locations.at(3).name);
    EXPECT_EQ("brass_lamp", s.objects.at(0).name);
    EXPECT_EQ("lucky_coin", s.objects.at(1).name);
    // Objects 0 and 3 have the same text; the lower number keeps the plain name and the later one
    // gets a suffix.
    EXPECT_EQ("brass_lamp_2", s.objects.at(3).name);
    EXPECT_EQ("iron_key_bar", s.objects.at(4).name);
    EXPECT_EQ("north", s.words.at(0).name);  // the longest synonym, wherever it stands
    EXPECT_EQ("take", s.words.at(12).name);  // one name for both synonyms
    EXPECT_EQ("look", s.words.at(40).name);
    EXPECT_EQ("brass_lamp", s.words.at(128).name);  // the object's nouns take its name
    // Messages 0, 14 and 22 and flag 20 go by fixed names tied to their numbers, whatever their
    // text. Message 4 is named from its text, and message 6, which is empty, from its number.
    EXPECT_EQ("in_the_dark", s.messages.at(0).name);
    EXPECT_EQ("opening", s.messages.at(14).name);
    EXPECT_EQ("unknown_2", s.messages.at(22).name);
    EXPECT_EQ("you_cant_see", s.messages.at(4).name);
    EXPECT_EQ("tab_here", s.messages.at(5).name);
    EXPECT_EQ("message_6", s.messages.at(6).name);
    EXPECT_EQ("message_8", s.messages.at(8).name);  // "message 8"
    EXPECT_EQ("capacity", s.flags.at(20).name);
    EXPECT_EQ("flag_7", s.flags.at(7).name);
    EXPECT_EQ("flag_30", s.flags.at(30).name);
    EXPECT_EQ("on take brass_lamp", s.responses.at(0).name);
    EXPECT_EQ("every turn", s.statuses.at(1).name);

    // Each address is the table's start plus the entries before it: 4 bytes per object, 4 per
    // location, 2 per message and 6 per response, so location 2 lies at offset 8. The file name
    // stays empty because a decoded symbol has an address but no source line.
    EXPECT_EQ(im.layout.objectTable + 4, s.objects.at(1).where.address);
    EXPECT_EQ(im.layout.locationTable + 8, s.locations.at(2).where.address);
    EXPECT_EQ(im.layout.messageTable + 8, s.messages.at(4).where.address);
    EXPECT_EQ(im.layout.vocabulary + 3, s.words.at(1).where.address);
    EXPECT_EQ(im.layout.responseTable + 6, s.responses.at(1).where.address);
    EXPECT_TRUE(s.objects.at(1).where.file.empty());
}

}  // namespace
