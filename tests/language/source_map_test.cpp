// The source map: each rule, its two lists, and each message, location and
// object mapped to the line it was written on, the library's lines included.
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "language/library.h"
#include "language/source_map.h"

namespace {

using language::SourceLine;

const std::string snippet =
    "on take base_word\n"             // 1
    "  if present base_thing\n"       // 2
    "  # a comment between\n"         // 3
    "  if flag_clear 7\n"             // 4
    "  get base_thing\n"              // 5
    "  stop\n"                        // 6
    "\n"                              // 7
    "on look *\n"                     // 8
    "  describe\n"                    // 9
    "every turn\n"                    // 10
    "  if flag_set 3\n"               // 11
    "message warm \"It is warm.\"\n"  // 12
    "word take \"take\"\n"            // 13
    "word look \"look\"\n"            // 14
    "\n";                             // 15; the base game follows from line 16

TEST(SourceMap, RulesAndTheirListsAreMappedToTheirLines) {
    const fixture::Result r = fixture::compile(snippet);
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const language::SourceMap map = language::sourceMapOf(*r.compiled);
    // The sizes are asserted before the indexing below. They also show that the base game brings
    // no rules of its own: two 'on' rules and one 'every turn' are what the snippet writes.
    ASSERT_EQ(map.responses.size(), 2u);
    ASSERT_EQ(map.statuses.size(), 1u);
    struct Case {
        // A reference into map, which therefore has to outlive the cases.
        const language::RuleLines& rule;
        int line, conditions, actions;
    };
    // A list left empty is placed on the rule's own line.
    const Case cases[] = {{map.responses[0], 1, 2, 5}, {map.responses[1], 8, 8, 9}, {map.statuses[0], 10, 11, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule.name);
        EXPECT_EQ(c.rule.rule, (SourceLine{"game.gloam", c.line}));
        EXPECT_EQ(c.rule.conditions, (SourceLine{"game.gloam", c.conditions}));
        EXPECT_EQ(c.rule.actions, (SourceLine{"game.gloam", c.actions}));
        EXPECT_FALSE(c.rule.rule.fromLibrary());
    }
    EXPECT_EQ(map.responses[0].name, "on take base_word");
}

TEST(SourceMap, MessagesPlacesAndObjectsAreMappedToTheirDeclarations) {
    const fixture::Result r = fixture::compile(snippet);
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const language::SourceMap map = language::sourceMapOf(*r.compiled);
    EXPECT_EQ(map.locations.at(0), (SourceLine{"game.gloam", 16}));
    EXPECT_EQ(map.objects.at(0), (SourceLine{"game.gloam", 17}));
    EXPECT_EQ(map.messages.at(14), (SourceLine{"game.gloam", 23}));  // opening
    bool warm = false;
    // The number given to 'warm' is not fixed by the snippet, so the message is looked for by its
    // line.
    for (const auto& [n, line] : map.messages) warm = warm || line == SourceLine{"game.gloam", 12};
    EXPECT_TRUE(warm);
}

TEST(SourceMap, TheLibrarysRulesAndMessagesKeepItsLines) {
    const fixture::Result r = fixture::compile("use standard\n" + fixture::base, false);
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const language::SourceMap map = language::sourceMapOf(*r.compiled);
    ASSERT_FALSE(map.responses.empty());
    ASSERT_FALSE(map.statuses.empty());
    // Each library line named is a rule's line of the library's source.
    const std::string_view library = language::standardLibrary();
    for (const language::RuleLines& rule : map.responses) {
        // The base game has no 'on' rules, so each response here must come from the library.
        ASSERT_TRUE(rule.rule.fromLibrary()) << rule.name;
        std::size_t at = 0;
        for (int line = 1; line < rule.rule.line; ++line) at = library.find('\n', at) + 1;
        EXPECT_EQ(library.substr(at, 3), "on ") << rule.name << " at " << rule.rule.line;
    }
    // The base game's own messages are its; the library adds the others.
    int libraryMessages = 0;
    for (const auto& [n, line] : map.messages) libraryMessages += line.fromLibrary();
    EXPECT_GT(libraryMessages, 0);
    EXPECT_FALSE(map.messages.at(14).fromLibrary());
}

TEST(SourceMap, TheTextFormatHasOneLineAPart) {
    const fixture::Result r = fixture::compile(snippet);
    ASSERT_TRUE(r.compiled) << r.diagnostics;
    const std::string text = language::writeSourceMap(language::sourceMapOf(*r.compiled));
    // Each search takes in the line end, so nothing may follow the last part of a line. The number
    // after the kind is the index in the map's list, counted from 0.
    EXPECT_NE(text.find("response 0 game.gloam:1 conditions game.gloam:2 actions game.gloam:5\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("status 0 game.gloam:10 conditions game.gloam:11 actions game.gloam:10\n"), std::string::npos);
    EXPECT_NE(text.find("location 0 game.gloam:16\n"), std::string::npos);
    EXPECT_NE(text.find("object 0 game.gloam:17\n"), std::string::npos);
}

}  // namespace
