// Every class of error and warning, as the whole rendered output for a
// source snippet inside an otherwise complete game.
#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"

namespace {

// One row of the table below. The snippet is compiled with fixture::base behind it, the
// diagnostics are rendered to text, and that text is compared with the expected one as a whole, so
// positions, wording, quoted line and caret all count. Whether a game must come out is not a field
// of its own: the test reads it from the expected text.
struct Case {
    // Printed only when a comparison fails. It is the one thing that tells the rows apart, since
    // all of them share a single test and the same file name.
    const char* what;
    std::string snippet;
    // A std::string, as some rows are put together from repeated characters. Each problem has
    // three lines: the position with the message, the source line indented by four blanks, and the
    // caret. The caret has the four blanks plus the column less one before it, so column 14 means
    // 17 blanks. A control byte is quoted as its escape. A long line is cut after 200 characters:
    // the 256-letter noun shows 192 letters after the 8 characters in front of them, then "...". A
    // warning ends with its name in brackets.
    std::string expected;
};

// Most rows hold one mistake and expect one error, which also proves that the rest of the source
// causes no follow-up errors. Rows with several errors show where reporting must go on: a misspelt
// line of an object does not hide a bad attribute on the next one. In the image row with the gap,
// 2A10 is reported as out of place, but 2A12 is not, because it follows on from the two bytes at
// 2A10. The row with two unsaved flags expects one warning, since the comment on the second line
// silences the other.
const Case cases[] = {
    {"unknown keyword, with the nearest one", "locaton hall \"x\"\n",
     "game.gloam:1:1: error: unknown keyword 'locaton' (did you mean 'location'?)\n    locaton hall \"x\"\n    ^\n"},
    {"unknown name of a kind, with the nearest one", "object lamp \"a lamp\"\non base_word\n  if present lamb\n",
     "game.gloam:3:14: error: unknown object 'lamb' (did you mean 'lamp'?)\n      if present lamb\n                 ^\n"},
    {"unknown flag", "flag door\non base_word\n  if flag_set dor\n",
     "game.gloam:3:15: error: unknown flag 'dor' (did you mean 'door'?)\n      if flag_set dor\n                  ^\n"},
    {"unknown condition", "on base_word\n  if presnt base_thing\n",
     "game.gloam:2:6: error: unknown condition 'presnt' (did you mean 'present'?)\n      if presnt base_thing\n         ^\n"},
    {"an action used as a condition", "on base_word\n  if get base_thing\n",
     "game.gloam:2:6: error: 'get' is an action, not a condition\n      if get base_thing\n         ^\n"},
    {"a condition used as an action", "on base_word\n  present base_thing\n",
     "game.gloam:2:3: error: 'present' is a condition: write 'if present'\n      present base_thing\n      ^\n"},
    {"duplicate name", "location hall \"x\"\nlocation hall \"y\"\n",
     "game.gloam:2:10: error: location 'hall' is already declared at line 1\n    location hall \"y\"\n             ^\n"},
    {"wrong operand kind", "on base_word\n  get \"lamp\"\n",
     "game.gloam:2:7: error: expected an object, found a text\n      get \"lamp\"\n          ^\n"},
    {"a text for a location", "on base_word\n  set_location \"x\"\n",
     "game.gloam:2:16: error: expected a location, found a text\n      set_location \"x\"\n                   ^\n"},
    {"too few operands", "on base_word\n  if flag_eq 3\n",
     "game.gloam:2:6: error: 'flag_eq' takes 2 operands (flag, number), found 1\n      if flag_eq 3\n         ^\n"},
    {"too many operands", "on base_word\n  get base_thing base_thing\n",
     "game.gloam:2:18: error: 'get' takes 1 operand (object), found 2\n      get base_thing base_thing\n                     ^\n"},
    {"an optional operand too many", "on base_word\n  skip 1 2\n",
     "game.gloam:2:10: error: 'skip' takes at most 1 operand (number), found 2\n      skip 1 2\n             ^\n"},
    {"'|' outside a mask", "on base_word\n  get base_thing | base_thing\n",
     "game.gloam:2:20: error: only a mask joins names with '|'; expected an object\n      get base_thing | base_thing\n                       ^\n"},
    {"a text in a mask", "attribute lit\nobject box \"a box\"\n  attributes lit | \"x\"\n",
     "game.gloam:3:20: error: expected a mask of attribute names and numbers, found a text\n      attributes lit | \"x\"\n                       ^\n"},
    {"number out of range", "on base_word\n  let_flag 300 1\n",
     "game.gloam:2:12: error: number 300 is out of range 0 to 255\n      let_flag 300 1\n               ^\n"},
    {"malformed number", "on base_word\n  gain 12ab\n",
     "game.gloam:2:8: error: malformed number '12ab'\n      gain 12ab\n           ^\n"},
    {"pin out of range", "location far @252 \"x\"\n",
     "game.gloam:1:14: error: location number 252 is out of range 0 to 251\n    location far @252 \"x\"\n                 ^\n"},
    {"pinned number taken twice", "message a @40 \"x\"\nmessage b @40 \"y\"\n",
     "game.gloam:2:11: error: message number 40 is already taken by 'a'\n    message b @40 \"y\"\n              ^\n"},
    {"fixed flag pinned elsewhere", "flag capacity @7 = 4\n",
     "game.gloam:1:15: error: flag 'capacity' is always number 20\n    flag capacity @7 = 4\n                  ^\n"},
    {"flag value not a number", "flag f = lots\n",
     "game.gloam:1:10: error: expected the flag's value, a number 0 to 255, found 'lots'\n    flag f = lots\n             ^\n"},
    {"text over 255 bytes",
     "message long \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"\n",
     "game.gloam:1:14: error: a message is 256 bytes long; a text holds at most 255\n    message long \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\n                 ^\n"},
    {"text holding byte 13", "message cr \"a\\x0Db\"\n",
     "game.gloam:1:12: error: a message holds byte 13 (\\x0D), which ends every text record\n    message cr \"a\\x0Db\"\n               ^\n"},
    {"unterminated text", "message m \"no end\n",
     "game.gloam:1:11: error: unterminated text: a text ends with '\"' on the line it starts\n    message m \"no end\n              ^\n"},
    {"unknown escape", "message m \"a\\qb\"\n",
     "game.gloam:1:13: error: unknown escape in a text (use \\\", \\\\ or \\xHH)\n    message m \"a\\qb\"\n                ^\n"},
    {"a byte outside texts and comments", "location x \"y\" \x01\n",
     "game.gloam:1:16: error: unexpected byte 0x01\n    location x \"y\" \\x01\n                   ^\n"},
    {"a text continuing nothing", "\"lonely text\"\n",
     "game.gloam:1:1: error: a text on its own line continues nothing: it must follow a text\n    \"lonely text\"\n    ^\n"},
    {"both rule words 0", "on 0 0\n  stop\n",
     "game.gloam:1:1: error: a rule for words 0 and 0 would end its table; one of them must be another word\n    on 0 0\n    ^\n"},
    {"a condition after an action", "on base_word\n  stop\n  if pass\n",
     "game.gloam:3:6: error: conditions come before actions: this 'if' follows an action\n      if pass\n         ^\n"},
    {"noun_is without its inner operand", "attribute lit\non base_word\n  if noun_is attr_any\n",
     "game.gloam:3:6: error: 'noun_is attr_any' takes 2 operands (condition, mask), found 1\n      if noun_is attr_any\n         ^\n"},
    {"noun_is with an operand too many", "on base_word\n  if noun_is present 3\n",
     "game.gloam:2:22: error: 'noun_is' takes 1 operand (condition), found 2\n      if noun_is present 3\n                         ^\n"},
    {"noun_is with an unknown inner code", "on base_word\n  if noun_is presnt\n",
     "game.gloam:2:14: error: unknown condition 'presnt' (did you mean 'present'?)\n      if noun_is presnt\n                 ^\n"},
    {"an exit for any word", "location hall \"x\"\n  * -> hall\n",
     "game.gloam:2:3: error: an exit needs a word, not '*'\n      * -> hall\n      ^\n"},
    {"attribute byte 255", "object box \"a box\"\n  attributes 0xFF\n",
     "game.gloam:2:14: error: an object's attribute byte cannot be 255: the save file stops at a byte 255\n      attributes 0xFF\n                 ^\n"},
    {"unknown start place", "object box \"a box\" under base_room\n",
     "game.gloam:1:20: error: expected the object's start place: 'at LOCATION', 'carried', 'worn' or 'nowhere', found 'under'\n    object box \"a box\" under base_room\n                       ^\n"},
    {"a word declared as two kinds", "direction go \"GO\"\nword go \"WALK\"\n",
     "game.gloam:2:6: error: 'go' is already declared as a direction\n    word go \"WALK\"\n         ^\n"},
    {"a word clashing with an object's nouns", "word lamp \"LAMP\"\nobject lamp \"a lamp\"\n  noun \"LANTERN\"\n",
     "game.gloam:2:8: error: the nouns of object 'lamp' make a word of that name, but word 'lamp' is already declared at line 1\n    object lamp \"a lamp\"\n           ^\n"},
    {"nine attributes",
     "attribute a\nattribute b\nattribute c\nattribute d\nattribute e\nattribute f\nattribute g\nattribute h\nattribute i\n",
     "game.gloam:9:11: error: too many attributes: the attribute byte has 8 bits\n    attribute i\n              ^\n"},
    {"ten directions",
     "direction d0 \"D0\"\ndirection d1 \"D1\"\ndirection d2 \"D2\"\ndirection d3 \"D3\"\ndirection d4 \"D4\"\ndirection d5 \"D5\"\ndirection d6 \"D6\"\ndirection d7 \"D7\"\ndirection d8 \"D8\"\ndirection d9 \"D9\"\n",
     "game.gloam:10:11: error: too many directions: at most 9 (words 0 to 8)\n    direction d9 \"D9\"\n              ^\n"},
    {"an image with other declarations", "image\n  2A00: 00\n",
     "game.gloam:1:1: error: the image holds 1 byte; a database is 13,056 bytes\n    image\n    ^\ngame.gloam:3:1: error: a source with an image holds nothing else\n    location base_room \"in a room._\"\n    ^\n"},
    {"something after a declaration's end", "flag f = 1 \"x\"\n",
     "game.gloam:1:12: error: expected the end of the line after the flag, found a text\n    flag f = 1 \"x\"\n               ^\n"},
    {"\\x without two hexadecimal digits", "message m \"ab\\x4\"\n",
     "game.gloam:1:14: error: '\\x' in a text takes two hexadecimal digits (\\x00 to \\xFF)\n    message m \"ab\\x4\"\n                 ^\n"},
    {"a backslash ending the line", "message m \"ab\\\n",
     "game.gloam:1:11: error: unterminated text: a text ends with '\"' on the line it starts\n    message m \"ab\\\n              ^\n"},
    {"a name differing only in case", "location Hall \"x\"\n  base_word -> hall\n",
     "game.gloam:2:16: error: unknown location 'hall' (did you mean 'Hall'?)\n      base_word -> hall\n                   ^\n"},
    {"an exit for word 255", "location hall \"x\"\n  255 -> hall\n",
     "game.gloam:2:3: error: an exit for word 255 would end the exit list\n      255 -> hall\n      ^\n"},
    {"noun_is with an action", "on base_word\n  if noun_is get\n",
     "game.gloam:2:14: error: 'get' is an action, not a condition\n      if noun_is get\n                 ^\n"},
    {"noun_object with a condition", "on base_word\n  noun_object present\n",
     "game.gloam:2:15: error: 'present' is a condition, not an action\n      noun_object present\n                  ^\n"},
    {"an action after a message declared in a rule", "on base_word\n  message m \"x\"\n  say_ok\n",
     "game.gloam:3:3: error: unknown keyword 'say_ok': the message declared on line 2 ended the rule (the action is "
     "'message NAME' or 'message \"TEXT\"')\n      say_ok\n      ^\n"},
    {"a noun too long, reported once", "object lamp \"l\"\n  noun \"" + std::string(256, 'N') + "\"\n",
     "game.gloam:2:8: error: a word is 256 bytes long; a text holds at most 255\n      noun \"" +
         std::string(192, 'N') + "...\n           ^\n"},
    {"an image line out of place, reported once per gap", "image\n  2A00: 00\n  2A10: 00 00\n  2A12: 00\n",
     "game.gloam:1:1: error: the image holds 4 bytes; a database is 13,056 bytes\n    image\n    ^\n"
     "game.gloam:3:3: error: expected the image line for 2A01, found 2A10\n      2A10: 00 00\n      ^\n"
     "game.gloam:5:1: error: a source with an image holds nothing else\n    location base_room \"in a room._\"\n    ^\n"},
    // Names written for another kind, and texts for names. The first ones,
    // and the misspelt keyword and the unterminated text below, are what a
    // new author met in a first game.
    {"a transposition is one edit: 'spdae' for 'spade'", "object spade \"a spade\"\non base_word\n  if present spdae\n",
     "game.gloam:3:14: error: unknown object 'spdae' (did you mean 'spade'?)\n      if present spdae\n                 ^\n"},
    {"a word near only a name of another kind", "object spade \"a spade\"\non base_word spdae\n",
     "game.gloam:2:14: error: unknown word 'spdae'; 'spade' is near, but it is an object without nouns: a noun line "
     "(noun \"spade\") under it makes a word of that name\n    on base_word spdae\n                 ^\n"},
    {"a location near only a name of another kind", "location cottage \"x\"\non base_word\n  if present cotage\n",
     "game.gloam:3:14: error: unknown object 'cotage'; 'cottage' is near, but it is a location\n"
     "      if present cotage\n                 ^\n"},
    {"an object where a location belongs, in 'at'", "object matches \"some matches\"\non base_word\n  if at matches\n",
     "game.gloam:3:9: error: 'matches' is an object, not a location: 'if present matches' tests whether it is here\n"
     "      if at matches\n            ^\n"},
    {"an object where a location belongs, in 'not_at'",
     "object matches \"some matches\"\non base_word\n  if not_at matches\n",
     "game.gloam:3:13: error: 'matches' is an object, not a location: 'if absent matches' tests whether it is here\n"
     "      if not_at matches\n                ^\n"},
    {"a flag where a location belongs", "flag door\non base_word\n  set_location door\n",
     "game.gloam:3:16: error: 'door' is a flag, not a location\n      set_location door\n                   ^\n"},
    {"an attribute where a flag belongs", "attribute lit\non base_word\n  if flag_set lit\n",
     "game.gloam:3:15: error: 'lit' is an attribute, not a flag: an object's attribute is tested with 'attr_any "
     "OBJECT lit'\n      if flag_set lit\n                  ^\n"},
    {"an object without nouns where a word belongs", "object spade \"a spade\"\non base_word spade\n",
     "game.gloam:2:14: error: 'spade' is an object, not a word: a noun line (noun \"spade\") under the object makes "
     "a word of that name\n    on base_word spade\n                 ^\n"},
    {"a word where an object belongs", "on base_word\n  get base_word\n",
     "game.gloam:2:7: error: 'base_word' is a word, not an object\n      get base_word\n          ^\n"},
    {"an object's noun text where its word belongs",
     "word take \"TAKE\"\nobject oilcan \"an oilcan\"\n  noun \"OIL\" \"CAN\"\non take oil\n",
     "game.gloam:4:9: error: unknown word 'oil': \"OIL\" is a noun of object 'oilcan', whose word has the object's "
     "name: write 'on take oilcan'\n    on take oil\n            ^\n"},
    {"an object's noun text where the object belongs",
     "object oilcan \"an oilcan\"\n  noun \"OIL\"\non base_word\n  get oil\n",
     "game.gloam:4:7: error: unknown object 'oil': \"OIL\" is a noun of object 'oilcan' (did you mean 'oilcan'?)\n"
     "      get oil\n          ^\n"},
    {"a word's synonym where the word belongs", "word take \"TAKE\" \"GET\"\nevery turn on get\n  end_turn\n",
     "game.gloam:2:15: error: unknown word 'get': \"GET\" is a text of word 'take': write 'every turn on take'\n"
     "    every turn on get\n                  ^\n"},
    {"a word misspelt in an exit", "location hall \"x\"\n  base_wrod -> hall\n",
     "game.gloam:2:3: error: unknown word 'base_wrod' (did you mean 'base_word'?)\n      base_wrod -> hall\n      ^\n"},
    {"a flag of the interpreter's own, misspelt", "on base_word\n  if flag_set capcity\n",
     "game.gloam:2:15: error: unknown flag 'capcity' (did you mean 'capacity'?)\n      if flag_set capcity\n"
     "                  ^\n"},
    {"a message misspelt", "message hint \"Try the lamp.\"\non base_word\n  message hitn\n",
     "game.gloam:3:11: error: unknown message 'hitn' (did you mean 'hint'?)\n      message hitn\n              ^\n"},
    // The words of a line's own, misspelt.
    {"'if' misspelt", "on base_word\n  fi present base_thing\n",
     "game.gloam:2:3: error: unknown action 'fi' (did you mean 'if'?)\n      fi present base_thing\n      ^\n"},
    {"'turn' misspelt", "every trun\n  end_turn\n",
     "game.gloam:1:7: error: expected 'turn' after 'every', found 'trun' (did you mean 'turn'?)\n    every trun\n"
     "          ^\n"},
    {"a start place misspelt", "object box \"a box\" carryed\n",
     "game.gloam:1:20: error: expected the object's start place: 'at LOCATION', 'carried', 'worn' or 'nowhere', "
     "found 'carryed' (did you mean 'carried'?)\n    object box \"a box\" carryed\n                       ^\n"},
    {"an object's line misspelt leaves the object's other lines",
     "attribute lit\nobject box \"a box\"\n  nuon \"BOX\"\n  attributes lti\n",
     "game.gloam:3:3: error: unknown keyword 'nuon' (did you mean 'noun'?)\n      nuon \"BOX\"\n      ^\n"
     "game.gloam:4:14: error: unknown attribute 'lti' (did you mean 'lit'?)\n      attributes lti\n                 ^\n"},
    {"an action misspelt keeps the rule going", "on base_word\n  messgae base_thing\n  gett base_thing\n",
     "game.gloam:2:3: error: unknown action 'messgae' (did you mean 'message'?)\n      messgae base_thing\n      ^\n"
     "game.gloam:3:3: error: unknown action 'gett' (did you mean 'get'?)\n      gett base_thing\n      ^\n"},
    // A misspelt keyword is one error: the lines under it, and the uses of
    // the name it would have declared, say nothing more.
    {"a misspelt keyword and the lines under it",
     "locaton cottage \"in a cottage._\"\n  \"and more text\"\n  base_word -> cottage\n  on -> cottage\n"
     "on base_word\n  if at cottage\n  set_location cottage\n",
     "game.gloam:1:1: error: unknown keyword 'locaton' (did you mean 'location'?)\n"
     "    locaton cottage \"in a cottage._\"\n    ^\n"},
    {"a misspelt keyword in a rule ends it",
     "on base_word\n  say_ok\n  locaton cellar \"x\"\n  stop\n  message \"in the cellar\"\nevery turn\n  if at cellar\n  end_turn\n",
     "game.gloam:3:3: error: unknown action 'locaton' (did you mean 'location'?)\n      locaton cellar \"x\"\n      ^\n"},
    {"a misspelt setting, with the setting meant", "wrpa 64\nlocation hall \"x\"\n",
     "game.gloam:1:1: error: unknown keyword 'wrpa' (did you mean 'wrap'?)\n    wrpa 64\n    ^\n"},
    {"a word of no keyword skips its lines too", "place hall \"x\"\n  base_word -> hall\n",
     "game.gloam:1:1: error: unknown keyword 'place'\n    place hall \"x\"\n    ^\n"},
    {"the actions after a message declared in a rule, said once", "on base_word\n  message m \"x\"\n  say_ok\n  stop\n",
     "game.gloam:3:3: error: unknown keyword 'say_ok': the message declared on line 2 ended the rule (the action is "
     "'message NAME' or 'message \"TEXT\"')\n      say_ok\n      ^\n"},
    // One error a line: what follows an error of the line is not said.
    {"a bad byte after a name", "on base_word\n  if present lamp \x01\n",
     "game.gloam:2:19: error: unexpected byte 0x01\n      if present lamp \\x01\n                      ^\n"},
    {"an unknown escape, then a bad byte", "message m \"a\\qb\" \x02\n",
     "game.gloam:1:13: error: unknown escape in a text (use \\\", \\\\ or \\xHH)\n    message m \"a\\qb\" \\x02\n"
     "                ^\n"},
    {"flag not saved, and silenced", "flag late @30\nflag quiet @31 # allow flag-not-saved\n",
     "game.gloam:1:6: warning: flag 'late' is number 30: a saved game and \"another go\" keep only flags 0 to 20 [flag-not-saved]\n    flag late @30\n         ^\n"},
    {"actions after the end of the list", "on base_word\n  stop\n  say_ok\n",
     "game.gloam:3:3: warning: 'say_ok' after 'stop' is never run: 'stop' ends the list [unreachable]\n      say_ok\n      ^\n"},
};

// Runs the table. The checks do not stop at the first failure, so one run shows each row that
// changed, which helps when the wording of a message is altered on purpose.
TEST(Diagnostics, EachClassOfProblemReadsExactly) {
    for (const Case& c : cases) {
        // The base supplies a location, an object, a word and the interpreter's own messages.
        // Without it the snippets would also be told that those are missing, and no expected text
        // could hold one problem alone.
        const fixture::Result r = fixture::compile(c.snippet);
        // Equality and not a search: an additional error, a lost suggestion or a caret one column
        // off fails the row.
        EXPECT_EQ(r.diagnostics, c.expected) << c.what;
        // Looks for the severity with its colons and blanks, as it stands between position and
        // message, so the bare word "error" inside a message would not count. The last two rows
        // hold only warnings and come out as false here.
        const bool isError = c.expected.find(": error: ") != std::string::npos;
        // Checks both directions: one error is enough to withhold the game, and a warning alone
        // must not. A new row needs no further field for this as long as its expected text is
        // right.
        EXPECT_EQ(r.compiled.has_value(), !isError) << c.what;
    }
}

// A pin beyond the range is reported as written, however large (the value
// the parser keeps is capped), and a runaway one is cut short.
TEST(Diagnostics, OutOfRangePinsReadAsWritten) {
    // Each row gives only the first line of the output, without the quoted source and the caret.
    // The values lie where a narrow number type would go wrong: 65536 and 65537 would wrap to 0
    // and 1 in 16 bits and pass as valid. The hexadecimal pin has to come back as 0x10000 and not
    // in decimal. Of the forty sevens, 32 are shown and then "...". The kinds have different upper
    // limits: 251 for locations, 64 for objects, 254 for words, 255 for flags and messages.
    const struct {
        std::string snippet;
        std::string message;
    } pins[] = {
        {"flag huge @99999999999999999999999999\n",
         "game.gloam:1:11: error: flag number 99999999999999999999999999 is out of range 0 to 255\n"},
        {"flag big @65536\n", "game.gloam:1:10: error: flag number 65536 is out of range 0 to 255\n"},
        {"location far @70000 \"x\"\n", "game.gloam:1:14: error: location number 70000 is out of range 0 to 251\n"},
        {"message m @0x10000 \"x\"\n", "game.gloam:1:11: error: message number 0x10000 is out of range 0 to 255\n"},
        {"object o @123456789 \"x\"\n", "game.gloam:1:10: error: object number 123456789 is out of range 0 to 64\n"},
        {"word w @65537 \"W\"\n", "game.gloam:1:8: error: word number 65537 is out of range 0 to 254\n"},
        {"flag long @" + std::string(40, '7') + "\n",
         "game.gloam:1:11: error: flag number " + std::string(32, '7') + "... is out of range 0 to 255\n"},
    };
    // The struct has no name, so auto is the way to refer to a row.
    for (const auto& p : pins) {
        const fixture::Result r = fixture::compile(p.snippet);
        // The message alone would not prove that the number was refused; the game must not come
        // out either, even though the parser goes on with a capped value.
        EXPECT_FALSE(r.compiled) << p.snippet;
        // Cuts the output after its first newline, which the expected line includes. If the
        // diagnostics were empty, find would give npos, adding 1 would wrap to 0, and the
        // comparison would fail on an empty string instead of throwing.
        EXPECT_EQ(r.diagnostics.substr(0, r.diagnostics.find('\n') + 1), p.message) << p.snippet;
    }
}

// Problems of the whole file, and counts only a generated source can reach.
TEST(Diagnostics, WholeGameProblems) {
    // The table of objects and the range of words are each filled exactly to the limit here, so
    // that the base's own object or word is the first one too many. The error then falls on a line
    // of the base.
    std::string manyObjects;
    for (int n = 0; n < 65; ++n) manyObjects += "object o" + std::to_string(n) + " \"a pebble\"\n";
    std::string manyWords;
    // Words run from 9 to 127, which makes 119 numbers, all used up by w0 to w118. The base's word
    // is on its third line, so the error is expected at 119 + 3 = 122.
    for (int n = 0; n < 119; ++n) manyWords += "word w" + std::to_string(n) + " \"W" + std::to_string(n) + "\"\n";
    const struct {
        const char* what;
        std::string source;
        // Passed on to fixture::compile. When false the source is the whole game, and line numbers
        // in the expected text are simply its own.
        bool withBase;
        std::string expected;
    } wholeCases[] = {
        {"the interpreter's own messages missing, where to add them",
         "location room \"x\"\nobject box \"y\"\nword look \"LOOK\"\nmessage opening \"hi\"\n", false,
         "game.gloam:4:1: error: messages 'in_the_dark' (0), 'dark_1' (1), 'dark_2' (2), 'dark_3' (3), 'unknown_1' "
         "(21) and 'unknown_2' (22), which the interpreter prints itself, are missing: declare each beside the other "
         "messages, for example: message in_the_dark \"TEXT\"\n"
         "    message opening \"hi\"\n    ^\n"},
        {"one own message missing, and one misspelt",
         "location room \"x\"\nobject box \"y\"\nword look \"LOOK\"\nmessage in_the_dark \"dark\"\n"
         "message dark_1 \"d1\"\nmessage dark_2 \"d2\"\nmessage dark_3 \"d3\"\nmessage openning \"hi\"\n"
         "message unknown_1 \"what?\"\n",
         false,
         "game.gloam:8:9: error: message 'opening' (number 14), which the interpreter prints at the start of every "
         "game, is missing, and this one is not it (did you mean 'opening'?)\n"
         "    message openning \"hi\"\n            ^\n"
         "game.gloam:9:1: error: message 'unknown_2' (number 22), which the interpreter prints for a command whose "
         "first word the game does not know, is missing: declare it beside the other messages, for example: message "
         "unknown_2 \"TEXT\"\n"
         "    message unknown_1 \"what?\"\n    ^\n"},
        {"an unterminated text still declares its message",
         "location room \"x\"\nobject box \"y\"\nword look \"LOOK\"\nmessage in_the_dark \"dark\"\n"
         "message dark_1 \"d1\"\nmessage dark_2 \"d2\"\nmessage dark_3 \"d3\"\nmessage opening \"hi\"\n"
         "message unknown_1 \"what?\"\nmessage unknown_2 \"eh?\n",
         false,
         "game.gloam:10:19: error: unterminated text: a text ends with '\"' on the line it starts\n"
         "    message unknown_2 \"eh?\n                      ^\n"},
        {"a misspelt keyword's message is not missing as well",
         "location room \"x\"\nobject box \"y\"\nword look \"LOOK\"\nmessage in_the_dark \"dark\"\n"
         "message dark_1 \"d1\"\nmessage dark_2 \"d2\"\nmessage dark_3 \"d3\"\nmesage opening \"hi\"\n"
         "message unknown_1 \"what?\"\nmessage unknown_2 \"eh?\"\n",
         false,
         "game.gloam:8:1: error: unknown keyword 'mesage' (did you mean 'message'?)\n"
         "    mesage opening \"hi\"\n    ^\n"},
        {"nothing at all", "# empty\n", false,
         "game.gloam:1:1: error: a game needs at least one location: declare one, for example 'location start \"in a "
         "small room._\"'\n    # empty\n    ^\n"
         "game.gloam:1:1: error: a game needs at least one object: declare one, for example 'object stone \"a smooth "
         "stone\" at start'\n    # empty\n    ^\n"
         "game.gloam:1:1: error: a game needs at least one word with a text: the parser reads the first vocabulary "
         "entry before any end test; declare one, for example 'word look \"look\"'\n    # empty\n    ^\n"
         "game.gloam:1:1: error: messages 'in_the_dark' (0), 'dark_1' (1), 'dark_2' (2), 'dark_3' (3), 'opening' "
         "(14), 'unknown_1' (21) and 'unknown_2' (22), which the interpreter prints itself, are missing: declare "
         "each, for example: message in_the_dark \"TEXT\"\n    # empty\n    ^\n"},
        {"66 objects (65 and the base's)", manyObjects, true,
         "game.gloam:67:8: error: too many objects: a game holds at most 65\n"
         "    object base_thing \"a thing\"\n"
         "           ^\n"},
        {"words past 127 (119 and the base's)", manyWords, true,
         "game.gloam:122:6: error: too many words: words are numbered 9 to 127\n"
         "    word base_word \"BASE\"\n"
         "         ^\n"},
    };
    for (const auto& c : wholeCases) {
        const fixture::Result r = fixture::compile(c.source, c.withBase);
        EXPECT_EQ(r.diagnostics, c.expected) << c.what;
        // Holds for the whole table, so a row whose problem is only a warning does not belong
        // here.
        EXPECT_FALSE(r.compiled) << c.what;
    }
}

// Problems come in source order whichever stage finds them, and a warning
// does not stop the game from being built.
TEST(Diagnostics, AllProblemsOfAFileInLineOrder) {
    // Problems of different kinds, one on each line from 2 to 5: a name that does not resolve, an
    // action that does not exist, a flag number that is not saved and a text without its end. They
    // come to light at different points of the compilation, so reporting them as found would not
    // give this order. No name close to "lamb" is declared, hence no suggestion after it.
    const fixture::Result r = fixture::compile(
        "on base_word\n"
        "  get lamb\n"
        "  bogus_action\n"
        "flag late @40\n"
        "message m \"open\n");
    // The warning has to stand between the errors, in its place by line, and not in a group of its
    // own before or after them. Nothing is checked about the game here; the errors rule it out.
    EXPECT_EQ(r.diagnostics,
              "game.gloam:2:7: error: unknown object 'lamb'\n"
              "      get lamb\n"
              "          ^\n"
              "game.gloam:3:3: error: unknown action 'bogus_action'\n"
              "      bogus_action\n"
              "      ^\n"
              "game.gloam:4:6: warning: flag 'late' is number 40: a saved game and \"another go\" keep only flags 0 "
              "to 20 [flag-not-saved]\n"
              "    flag late @40\n"
              "         ^\n"
              "game.gloam:5:11: error: unterminated text: a text ends with '\"' on the line it starts\n"
              "    message m \"open\n"
              "              ^\n");
}

// Guards the limit on errors: a source with 300 bad lines must not yield 300 reports. The last
// entry of the report tells the reader that more was found than is shown.
TEST(Diagnostics, GivesUpAfterAHundredErrors) {
    std::string source;
    // A declaration without its name on every line: an unknown keyword
    // would have the lines under it skipped.
    for (int n = 0; n < 300; ++n) source += "location " + std::to_string(n) + "\n";
    // Called without the fixture, which keeps only the rendered text. The tests on the limit need
    // the report itself, for its count and its single items.
    diagnostics::Report report;
    // The result converts to false when no game came out; the base is not appended, so the bad
    // lines are the whole source.
    EXPECT_FALSE(language::compile("game.gloam", source, report));
    // One hundred errors and the closing message, which counts as an error too. ASSERT, because
    // the next lines read the last item, and a report without items has none to read.
    ASSERT_EQ(report.errors(), 101);
    EXPECT_EQ(report.items().back().message, "too many errors; giving up");
    EXPECT_EQ(report.items().back().where.line, 101);
}

// The hundred shown are the earliest in the source, whichever stage found
// them: names resolved late on lines 1 to 50 come before the bytes the lexer
// refused on lines 51 to 200.
TEST(Diagnostics, TheHundredShownAreTheEarliest) {
    std::string source;
    // The object lines are well formed and fail only when the name of the location is looked up,
    // after the declarations have been read. That makes them the problems found late, although
    // they come first in the source.
    for (int n = 0; n < 50; ++n) source += "object thing" + std::to_string(n) + " \"a thing\" at nowhere_known\n";
    // A line that holds nothing but a control byte, which is refused as soon as it is read. There
    // are 150 of them, more than the limit by themselves: if counting stopped at the hundredth
    // error found, they would push out all fifty unknown locations.
    for (int n = 0; n < 150; ++n) source += "\x01\n";
    diagnostics::Report report;
    EXPECT_FALSE(language::compile("game.gloam", source, report));
    // 200 lines are wrong, yet the count is the same as in the test before. ASSERT keeps the loop
    // below from indexing past the end of a shorter report.
    ASSERT_EQ(report.errors(), 101);
    for (int n = 0; n < 100; ++n) EXPECT_EQ(report.items()[static_cast<std::size_t>(n)].where.line, n + 1);
    EXPECT_EQ(report.items()[0].message.rfind("unknown location 'nowhere_known'", 0), 0u) << report.items()[0].message;
    EXPECT_EQ(report.items().back().message, "too many errors; giving up");
    EXPECT_EQ(report.items().back().where.line, 101);
}

}  // namespace
