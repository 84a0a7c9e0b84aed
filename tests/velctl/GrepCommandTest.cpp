/*
 * Checks the grep command at two levels. Most tests hand a request and a small fixed set of notes
 * to GrepNotes, catch the output in a temporary file and compare it byte for byte, as JSON lines
 * or as text. The last test also goes through RunGrepCommand with a stub loader, to see which
 * command lines are accepted and what status each gives. Expected positions are offsets into a
 * note's text with each CR LF counted as two.
 */
#include "tools/velctl/GrepCommand.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "frontend/TKScriptedDesktop.h"
#include "model/TNoteArray.h"
#include "search/TKSearchString.h"
#include "tools/velctl/ConsoleStream.h"

namespace {

// The notes are added out of order on purpose of numbering: output counts them by title, so "a" is
// note 1, "b" note 2, "c" note 3 and "d" note 4.
struct TGrep {
    TGrep()
    {
        Notes.Add(std::make_unique<TVelNote>("b", "Cat cat\r\ncatalog"));
        Notes.Add(std::make_unique<TVelNote>("a \xC3\xA9t\xC3\xA9", "no"));
        Notes.Add(std::make_unique<TVelNote>("c", "aaa"));
        Notes.Add(std::make_unique<TVelNote>("d",
            "one\r\ntwo x\r\nthree\r\nfour\r\nfive x\r\nzes\r\n"
            "seven\r\neight\r\nnine x x\r\nten"));
    }
    std::string Run(const TGrepRequest& request, int expectStatus = 0)
    {
        std::FILE* file = std::tmpfile();
        {
            // The stream has its own scope so that it is destroyed before the file is read back,
            // as it may still hold output until then. It writes through the descriptor, hence the
            // rewind.
            TConsoleStream out(fileno(file));
            EXPECT_EQ(GrepNotes(Notes, request, out), expectStatus);
        }
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(file);
        return text;
    }
    std::string Run(std::string_view pattern, TGrepSyntax syntax, int flags, int expectStatus = 0)
    {
        TGrepRequest request;
        request.Pattern = pattern;
        request.Syntax = syntax;
        request.Flags = flags;
        return Run(request, expectStatus);
    }
    TNoteArray Notes;
};

TEST(GrepCommand, StepsThroughTheNotesAsNextDoesNumberedFromOne)
{
    TGrep grep;
    // Case is ignored, so both words of the first line match, at 0 and 4. The "cat" that opens
    // "catalog" at 9 is no whole word.
    EXPECT_EQ(grep.Run("cat", TGrepSyntax::Plain, sfIgnoreCase | sfWholeWords),
        "{\"note\":2,\"pos\":0,\"title\":\"b\",\"match\":\"Cat\"}\n"
        "{\"note\":2,\"pos\":4,\"title\":\"b\",\"match\":\"cat\"}\n");
    // Overlapping matches: the next search starts one after the last match's start.
    EXPECT_EQ(grep.Run("aa", TGrepSyntax::Plain, 0),
        "{\"note\":3,\"pos\":0,\"title\":\"c\",\"match\":\"aa\"}\n"
        "{\"note\":3,\"pos\":1,\"title\":\"c\",\"match\":\"aa\"}\n");
    EXPECT_EQ(grep.Run("o$", TGrepSyntax::RegularExpression, 0),
        "{\"note\":1,\"pos\":1,\"title\":\"a \xC3\xA9t\xC3\xA9\",\"match\":\"o\"}\n");
    EXPECT_EQ(grep.Run("zzz", TGrepSyntax::Plain, 0, 1), "");
    // A match of no characters, alone and between longer ones, is still a JSON string.
    const std::string empty = grep.Run("a*", TGrepSyntax::RegularExpression, 0);
    // The first note's text is "no", so "a*" matches nothing at position 0, and that still counts
    // as a match.
    EXPECT_EQ(empty.substr(0, empty.find('\n') + 1),
        "{\"note\":1,\"pos\":0,\"title\":\"a \xC3\xA9t\xC3\xA9\",\"match\":\"\"}\n");
    // After "aaa" at 0 the search goes on from 1, not from the end of the match, and so finds
    // "aa".
    EXPECT_NE(empty.find("\"pos\":0,\"title\":\"c\",\"match\":\"aaa\"}\n{\"note\":3,\"pos\":1,"
                         "\"title\":\"c\",\"match\":\"aa\"}"),
        std::string::npos)
        << empty;
    // A match written without its string would leave a colon right before the closing brace.
    EXPECT_EQ(empty.find(":}"), std::string::npos) << empty;
}

TEST(GrepCommand, TitlesCountsLinesAndContext)
{
    TGrep grep;
    TGrepRequest r;
    r.Pattern = "x";
    r.Report = TGrepReport::Titles;
    EXPECT_EQ(grep.Run(r), "{\"note\":4,\"title\":\"d\"}\n");
    r.Text = true;
    EXPECT_EQ(grep.Run(r), "d\n");
    r.Report = TGrepReport::Counts;
    EXPECT_EQ(grep.Run(r), "d:4\n");
    r.Text = false;
    EXPECT_EQ(grep.Run(r), "{\"note\":4,\"title\":\"d\",\"count\":4}\n");

    r.Report = TGrepReport::Matches;
    r.Pattern = "nine";
    r.LineNumbers = true;
    r.Context = 1;
    // The eight lines before "nine" take 5+7+7+6+8+5+7+7 = 52 characters with their line breaks,
    // which gives the position.
    EXPECT_EQ(grep.Run(r),
        "{\"note\":4,\"pos\":52,\"title\":\"d\",\"match\":\"nine\",\"line\":9,"
        "\"before\":[\"eight\"],\"after\":[\"ten\"]}\n");
    r.Pattern = "one";
    r.Context = 2;
    // Context is cut off at the start of the note: "before" is an empty array, not a missing
    // field, and "after" still gets its two lines.
    EXPECT_EQ(grep.Run(r),
        "{\"note\":4,\"pos\":0,\"title\":\"d\",\"match\":\"one\",\"line\":1,"
        "\"before\":[],\"after\":[\"two x\",\"three\"]}\n");

    // Matches of one line share its context, and a line of the next note is not taken for it.
    r.Pattern = "a";
    r.LineNumbers = false;
    r.Context = 1;
    const std::string firstLine = "\"before\":[],\"after\":[\"catalog\"]}\n";
    const std::string secondLine = "\"before\":[\"Cat cat\"],\"after\":[]}\n";
    const std::string alone = "\"before\":[],\"after\":[]}\n";
    EXPECT_EQ(grep.Run(r),
        "{\"note\":2,\"pos\":1,\"title\":\"b\",\"match\":\"a\"," + firstLine
            + "{\"note\":2,\"pos\":5,\"title\":\"b\",\"match\":\"a\"," + firstLine
            + "{\"note\":2,\"pos\":10,\"title\":\"b\",\"match\":\"a\"," + secondLine
            + "{\"note\":2,\"pos\":12,\"title\":\"b\",\"match\":\"a\"," + secondLine
            + "{\"note\":3,\"pos\":0,\"title\":\"c\",\"match\":\"a\"," + alone
            + "{\"note\":3,\"pos\":1,\"title\":\"c\",\"match\":\"a\"," + alone
            + "{\"note\":3,\"pos\":2,\"title\":\"c\",\"match\":\"a\"," + alone);
    r.Pattern = "[ao]"; // the last match of note 3 and the first of note 4 open their notes
    r.Syntax = TGrepSyntax::RegularExpression;
    EXPECT_NE(grep.Run(r).find("{\"note\":4,\"pos\":0,\"title\":\"d\",\"match\":\"o\","
                               "\"before\":[],\"after\":[\"two x\"]}\n"),
        std::string::npos);
    r.Syntax = TGrepSyntax::Plain;

    // Text mode: each matching line once, context around it, "--" between groups apart.
    r.Text = true;
    r.Pattern = "x";
    // A context of -1 means none was asked for, so the lines that are not neighbours come without
    // "--" between them.
    r.Context = -1;
    EXPECT_EQ(grep.Run(r), "d:2:two x\nd:5:five x\nd:9:nine x x\n");
    r.Context = 1;
    EXPECT_EQ(grep.Run(r),
        "d-1-one\nd:2:two x\nd-3-three\nd-4-four\nd:5:five x\nd-6-zes\n--\n"
        "d-8-eight\nd:9:nine x x\nd-10-ten\n");
}

// A title or line holding a line break or a terminal sequence cannot forge a line of output or
// reach the terminal raw; JSON output escapes as JSON does.
TEST(GrepCommand, TextOutputEscapesControlCharacters)
{
    TGrep grep;
    grep.Notes.Flush();
    // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
    // here the 31. The bytes C2 81 are the UTF-8 form of the control character U+0081, which must
    // be escaped as well, while the plain backslash stays single.
    grep.Notes.Add(std::make_unique<TVelNote>("t\r\nforged:1:x",
        "x \x1b]0;owned\x07 \xC2\x81"
        "31m back\\slash\r\nx\t\x7f"));
    TGrepRequest r;
    r.Pattern = "x";
    r.Text = true;
    // clang-format off
    const struct { TGrepReport Report; const char* Expected; } cases[] = {
        { TGrepReport::Titles, "t\\r\\nforged:1:x\n" },
        { TGrepReport::Counts, "t\\r\\nforged:1:x:2\n" },
        { TGrepReport::Matches,
          "t\\r\\nforged:1:x:1:x \\x1b]0;owned\\a \\xc2\\x8131m back\\slash\n"
          "t\\r\\nforged:1:x:2:x\\t\\x7f\n" },
    };
    // clang-format on
    for (const auto& c : cases) {
        r.Report = c.Report;
        EXPECT_EQ(grep.Run(r), c.Expected);
    }
    r.Text = false;
    r.Report = TGrepReport::Titles;
    EXPECT_EQ(grep.Run(r), "{\"note\":1,\"title\":\"t\\r\\nforged:1:x\"}\n");
}

TEST(GrepCommand, OptionsErrorsAndExitStatus)
{
    TKScriptedDesktop desktop;
    TGrep grep;
    // The bad expression gives status 2 and no output; its message goes to the scripted desktop
    // instead.
    EXPECT_EQ(grep.Run("*a", TGrepSyntax::RegularExpression, 0, 2), "");
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Illegal regular expression");

    int loads = 0;
    bool passwordStdin = false;
    // The stub counts its calls and reports failure. A command line that parses thus ends with
    // status 2 after one load, and one that is refused ends with 2 after none, so Loads tells the
    // two apart.
    const TGrepLoader load = [&](const std::string&, bool fromStdin, std::vector<TNoteView>&) {
        ++loads;
        passwordStdin = fromStdin;
        return false;
    };
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        int Loads;
    };
    // clang-format off
    const TCase cases[] = {
        { { "-i", "p" }, 2, 0 },                  // no file
        { { "-x", "p", "f.vel" }, 2, 0 },         // unknown option
        { { "\xFF", "f.vel" }, 2, 0 },            // not UTF-8
        { { "-E", "-i", "p", "f.vel" }, 2, 0 },   // the expressions match exactly
        { { "-l", "-c", "p", "f.vel" }, 2, 0 },
        { { "-C", "x", "p", "f.vel" }, 2, 0 },
        { { "", "f.vel" }, 2, 0 },                // empty pattern
        { { "-iw", "p", "f.vel" }, 2, 1 },        // unreadable file: 2, as grep
        { { "-C3", "-n", "--", "-p", "f.vel" }, 2, 1 },
        { { "-e", "-p", "--password-stdin", "f.vel" }, 2, 1 },
        { { "--help" }, 0, 0 },
    };
    // clang-format on
    testing::internal::CaptureStdout();
    for (const TCase& c : cases) {
        // The parser takes char*, so each case gets its own writable copy, which must live until
        // the call returns.
        std::vector<std::string> args = c.Args;
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        loads = 0;
        EXPECT_EQ(RunGrepCommand(int(argv.size()), argv.data(), load), c.Status) << c.Args[0];
        EXPECT_EQ(loads, c.Loads) << c.Args[0];
    }
    // The help text goes through a buffered stream of its own, so it has to be flushed before the
    // capture ends.
    StandardOutput().Flush();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("usage: velctl grep"), std::string::npos);
    // The value is left from the --password-stdin case, the last one to reach the loader, as
    // --help loads nothing.
    EXPECT_TRUE(passwordStdin);
}

} // namespace
