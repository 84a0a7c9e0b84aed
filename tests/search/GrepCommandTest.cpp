/*
 * Runs the grep command over three notes held in memory and compares its output, one JSON line per
 * match, and its status. The fixture writes to a temporary file and reads it back, so the
 * expectations cover the exact bytes. The last test calls the argument-handling entry point with a
 * loader that counts its calls, to show which arguments are refused before anything is loaded.
 */
#include "tools/velctl/GrepCommand.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "notes/TNoteArray.h"
#include "platform/TKScriptedDesktop.h"
#include "search/TKSearchString.h"

namespace {

struct TGrep {
    TGrep()
    {
        // Added as b, a, c but reported below as notes 1, 0 and 2: the array orders them by title.
        EXPECT_TRUE(Notes.Add(new TVelNote("b", "Cat cat\r\ncatalog")));
        EXPECT_TRUE(Notes.Add(new TVelNote("a \xE9t\xE9", "no")));
        EXPECT_TRUE(Notes.Add(new TVelNote("c", "aaa")));
    }
    std::string Run(std::string_view pattern, TGrepSyntax syntax, int flags, int expectStatus = 0)
    {
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(GrepNotes(Notes, pattern, syntax, flags, out), expectStatus);
        std::rewind(out);
        std::string text;
        // c is an int so that a 0xFF byte stays distinct from EOF.
        for (int c; (c = std::fgetc(out)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(out);
        return text;
    }
    TNoteArray Notes;
};

TEST(GrepCommand, StepsThroughTheNotesAsNextDoes)
{
    TGrep grep;
    // "catalog" at position 9 is left out because of sfWholeWords.
    EXPECT_EQ(grep.Run("cat", TGrepSyntax::Plain, sfIgnoreCase | sfWholeWords),
        "{\"note\":1,\"pos\":0,\"title\":\"b\",\"match\":\"Cat\"}\n"
        "{\"note\":1,\"pos\":4,\"title\":\"b\",\"match\":\"cat\"}\n");
    // Overlapping matches: the next search starts one after the last match's start.
    EXPECT_EQ(grep.Run("aa", TGrepSyntax::Plain, 0),
        "{\"note\":2,\"pos\":0,\"title\":\"c\",\"match\":\"aa\"}\n"
        "{\"note\":2,\"pos\":1,\"title\":\"c\",\"match\":\"aa\"}\n");
    // The title's single byte E9 comes out as UTF-8, C3 A9.
    EXPECT_EQ(grep.Run("o$", TGrepSyntax::RegularExpression, sfIgnoreCase),
        "{\"note\":0,\"pos\":1,\"title\":\"a \xC3\xA9t\xC3\xA9\",\"match\":\"o\"}\n");
    EXPECT_EQ(grep.Run("zzz", TGrepSyntax::Plain, 0), "");
}

TEST(GrepCommand, BadExpressionAndUsage)
{
    TKScriptedDesktop desktop;
    TGrep grep;
    EXPECT_EQ(grep.Run("*a", TGrepSyntax::RegularExpression, 0, 1), "");
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Illegal regular expression");

    int loads = 0;
    const TGrepLoader load = [&](const std::string&) -> const TNoteArray* {
        ++loads;
        return nullptr;
    };
    // A lone FF byte is not valid UTF-8, so that pattern counts as a usage error.
    char i[] = "-i", x[] = "-x", pattern[] = "p", file[] = "f.vel", bad[] = "\xFF";
    char* tooFew[] = { i, pattern };
    char* unknown[] = { x, pattern, file };
    char* invalidUtf8[] = { bad, file };
    char* good[] = { i, pattern, file };
    EXPECT_EQ(RunGrepCommand(2, tooFew, load), 2);
    EXPECT_EQ(RunGrepCommand(3, unknown, load), 2);
    EXPECT_EQ(RunGrepCommand(2, invalidUtf8, load), 2);
    EXPECT_EQ(loads, 0);
    // Status 1 is a failed load, 2 a usage error.
    EXPECT_EQ(RunGrepCommand(3, good, load), 1);
    EXPECT_EQ(loads, 1);
}

} // namespace
