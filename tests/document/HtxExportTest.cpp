/*
 * Checks the export of a document's notes to an HTX text file next to the notes file: the fixed
 * preamble, how titles and property lines become topic lines, the wrapping of long lines, the
 * character set and the failures. The fixture builds a document from title and text pairs, exports
 * it and returns the file's text with plain line ends; Topics cuts out the part between the start
 * and end marks. Problems show in the result of ExportHtx and in the messages the scripted desktop
 * collects, so a test clears those before it provokes the next one.
 */
#include "document/HtxExport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document/DocTemplates.h"
#include "document/TAddOnList.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/TKFaultyFileSystem.h"
#include "tests/SaveTemps.h"
#include "tests/formats/TestFiles.h"

namespace {

std::string Repeat(std::string_view piece, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

class HtxExport : public testing::Test {
protected:
    // Exports notes from a document at dir/notes.vel; the file's text with CR LF turned to LF.
    std::string Export(const TNotes& notes, bool expected = true)
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetDocPath(Path);
        for (const auto& [title, text] : notes)
            doc.AddNote(std::make_unique<TVelNote>(title, text));
        EXPECT_EQ(ExportHtx(doc), expected);
        // A missing file or a directory in its place gives an empty text, so tests of failed
        // exports can use the same helper.
        std::string text = std::filesystem::is_regular_file(HtxPath) ? ReadBytes(HtxPath) : "";
        // The search starts again from the front after a replacement, so CR CR LF would shrink to
        // a plain LF as well. That is why the check for doubled CR has to read the raw bytes.
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        return text;
    }

    // The part between "\docstart" and "\docend".
    std::string Topics(const TNotes& notes)
    {
        const std::string text = Export(notes);
        // 10 is the length of "\docstart" with its line end, so the result begins right behind the
        // mark.
        const size_t start = text.find("\\docstart\n") + 10;
        return text.substr(start, text.rfind("\\docend\n") - start);
    }

    TKScriptedDesktop Desktop;
    TTempDir Dir;
    // Dir is declared first, because members are initialized in the order of declaration and both
    // paths need it.
    std::string Path = Dir.Path("notes.vel");
    std::string HtxPath = Dir.Path("notes.htx");
};

} // namespace

TEST_F(HtxExport, WritesPreambleTopicsAndEnd)
{
    // The note titled !!DEFINITIONS puts its lines into the preamble, and another title starting
    // with !! is left out. "subtopic: yes" writes no line of its own but turns the heading from
    // \TITLE into \SUBTITLE.
    const std::string text = Export({
        { "Printing: How to print", "subtopic: yes\r\nsee: index\r\n\r\nChoose Print." },
        { "!!DEFINITIONS", "\\define \\X x\r\n\\define \\Y y" },
        { "!!hidden", "not exported" },
    });
    EXPECT_EQ(text,
        "(* FILE: " + HtxPath
            + " *)\n"
              "(* CREATED BY: Vel 1.0 *)\n"
              "\\define \\TITLE \\sb50\\sa50\\f2\\fs24\\qc\\b\\cf9 \\endm\n"
              "\\define \\SUBTITLE \\sb50\\sa50\\f2\\fs20\\b \\endm\n"
              "\\define \\BMPITEM \\blockstart\\li480\\tx480\\fi-250\\bmc %1 \\tab \\endm\n"
              "\\define \\BULLET \\blockstart\\li480\\tx480\\fi-250\\bmc bluedot.bmp \\tab\\endm\n"
              "\\define \\X x\n"
              "\\define \\Y y\n"
              "\\docstart\n"
              "\n\n"
              "\\topic Printing`\n"
              "\\title How to print`\n"
              "\\see index`\n"
              "==========\n"
              "\\SUBTITLE How to print`\n"
              "\n"
              "Choose Print.`\n"
              "----------\n"
              "\\docend\n");
    // Every line end reaches the file as CR LF, and none as CR CR LF.
    EXPECT_EQ(ReadBytes(HtxPath).find("\r\r"), std::string::npos);
    EXPECT_TRUE(Desktop.Messages.empty());
    // The hidden note and the definitions count in the progress too, hence 3 of 3 for one topic. A
    // further status text follows, so this is the last but one.
    EXPECT_EQ(Desktop.StatusTexts[Desktop.StatusTexts.size() - 2], "Writing HTX: 3/3");
}

// A title is split at its first colon and both parts are trimmed, so "a:b:c" gives topic a with
// heading b:c. Properties end at the first line without a colon or at an empty line; after that
// "x: y" is plain text. The words are case-sensitive: "Subtopic" is an ordinary property.
TEST_F(HtxExport, TurnsTitlesAndPropertiesIntoTopicLines)
{
    // The end of a topic that has neither a heading nor text.
    const std::string topicEnd = "==========\n----------\n";
    // clang-format off
    const std::pair<TNotes, std::string> cases[] = {
        { { { "!", "" } },                        "\n\n\\topic !`\n" + topicEnd },
        { { { "  Name  :  Head  ", "" } },        "\n\n\\topic Name`\n\\title Head`\n==========\n\\TITLE Head`\n\n----------\n" },
        { { { "Name:", "" } },                    "\n\n\\topic Name`\n" + topicEnd },
        { { { "a:b:c", "" } },                    "\n\n\\topic a`\n\\title b:c`\n==========\n\\TITLE b:c`\n\n----------\n" },
        { { { "T: H", "subtitle:\r\nbody" } },    "\n\n\\topic T`\n\\title H`\n==========\n\\SUBTITLE H`\n\nbody`\n----------\n" },
        { { { "T", "Subtopic: x\r\nbody" } },     "\n\n\\topic T`\n\\Subtopic x`\n==========\nbody`\n----------\n" },
        { { { "T", " k : v \r\nno colon\r\nx: y" } }, "\n\n\\topic T`\n\\k v`\n==========\nno colon`\nx: y`\n----------\n" },
        { { { "T", "\r\nk: v\r\n\r\nend\r\n" } }, "\n\n\\topic T`\n==========\nk: v`\n\nend`\n----------\n" },
        { { { "!!", "" }, { "!!x", "" } },        "" },
    };
    // clang-format on
    for (const auto& [notes, topics] : cases) {
        SCOPED_TRACE(notes[0].first);
        EXPECT_EQ(Topics(notes), topics);
    }
    EXPECT_TRUE(Desktop.Messages.empty());
}

TEST_F(HtxExport, InvalidNoteEndsTheExportButClosesTheFile)
{
    // In title order "-" comes after "   : x" and "" but before ":heading".
    const std::string dash = "\n\n\\topic -`\n==========\n----------\n";
    // A title is invalid if nothing but blanks stands before its colon, or if it is empty. With
    // ":heading" the topic "-" is already written when the export stops; in the other cases the
    // invalid note comes first and no topic is written.
    const std::pair<const char*, std::string> cases[]
        = { { ":heading", dash }, { "", "" }, { "   : x", "" } };
    for (const auto& [invalid, topics] : cases) {
        SCOPED_TRACE(invalid);
        Desktop.Messages.clear();
        // Topics expects ExportHtx to return true and finds \docend, so the file is closed
        // properly even though "Z" is missing from it.
        EXPECT_EQ(Topics({ { "-", "" }, { invalid, "text" }, { "Z", "" } }), topics);
        ASSERT_EQ(Desktop.Messages.size(), 1u);
        EXPECT_EQ(Desktop.Messages[0].Text, "Invalid note - aborting");
        EXPECT_EQ(Desktop.Messages[0].Flags, MB_OK | MB_ICONSTOP);
    }
}

TEST_F(HtxExport, BreaksLongLinesAtWhiteSpace)
{
    // The blanks stand at positions 250 and 253. The break comes after the later one, which leaves
    // 254 characters with the blank on the first line and 46 on the second.
    const std::string words = std::string(250, 'a') + " bb " + std::string(46, 'c'); // 300
    const std::string solid(600, 'x');
    const std::string lead = " " + std::string(299, 'y');
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        { std::string(255, 'e'),      std::string(255, 'e') + "`\n" },
        { words,                      words.substr(0, 254) + "\n" + words.substr(254) + "`\n" },
        { std::string(255, 'f') + "\tg", std::string(255, 'f') + "\n\tg`\n" },
        { solid,                      solid.substr(0, 255) + "\n" + solid.substr(255, 255) + "\n"
                                          + solid.substr(510) + "`\n" },
        { lead,                       " \n" + std::string(255, 'y') + "\n" + std::string(44, 'y') + "`\n" },
    };
    // clang-format on
    for (const auto& [line, written] : cases) {
        SCOPED_TRACE(line.size());
        // The empty first line ends the properties, so the long line is taken as text.
        EXPECT_EQ(Topics({ { "T", "\r\n" + line } }),
            "\n\n\\topic T`\n==========\n" + written + "----------\n");
    }
}

// The export is Windows-1252: accented text is stored as its bytes and lines are counted in
// them; a character the code page cannot hold stops the export by name before anything is
// written.
TEST_F(HtxExport, WritesWindows1252AndRefusesOtherCharactersByName)
{
    // 600 bytes in UTF-8 but 300 in Windows-1252. Lines of 255 and 45 show that the wrapping
    // counts after the conversion.
    const std::string accented = Repeat("\xC3\xA9", 300); // é, 300 times
    EXPECT_EQ(Topics({ { "Caf\xC3\xA9", "\r\n" + accented } }),
        "\n\n\\topic Caf\xE9`\n==========\n" + std::string(255, '\xE9') + "\n"
            + std::string(45, '\xE9') + "`\n----------\n");
    // Without this the file of the export above would still be there and would hide whether the
    // refused one wrote anything.
    std::filesystem::remove(HtxPath);
    // The beta stands in a hidden note, which is not exported and so must not stop the export or
    // be named.
    EXPECT_EQ(Export({ { "a", "x" }, { "gr", "\xCE\xB1" }, { "!!skip", "\xCE\xB2" } }, false), "");
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_NE(Desktop.Messages[0].Text.find("GREEK SMALL LETTER ALPHA (U+03B1)"), std::string::npos)
        << Desktop.Messages[0].Text;
    EXPECT_EQ(Desktop.Messages[0].Text.find("BETA"), std::string::npos);
}

TEST_F(HtxExport, ReportsWhatStopsTheExport)
{
    // A document without notes counts as a success, but no file is made and nothing is said.
    EXPECT_EQ(Export({}), "");
    EXPECT_FALSE(std::filesystem::exists(HtxPath));
    EXPECT_TRUE(Desktop.Messages.empty());

    TVelDocument untitled;
    untitled.SetUser(&Desktop);
    untitled.AddNote(std::make_unique<TVelNote>("a", ""));
    EXPECT_FALSE(ExportHtx(untitled));
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, "No document path");
    EXPECT_EQ(Desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);

    Desktop.Messages.clear();
    // A directory where the export should go makes it fail before anything is written.
    std::filesystem::create_directory(HtxPath);
    Export({ { "a", "" } }, false);
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Unable to create file:\n" + HtxPath + "\n" + HtxPath + ": Not a regular file");
    EXPECT_EQ(Desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);

    Desktop.Messages.clear();
    std::filesystem::remove(HtxPath);
    std::filesystem::create_symlink("/dev/full", HtxPath); // followed, and refused as a device
    Export({ { "a", "" } }, false);
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    // The first path is the one asked for, the second the target of the link, so the user can see
    // what was refused.
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Unable to create file:\n" + HtxPath + "\n/dev/full: Not a regular file");
    // Zero again after the exports above, so the failed ones ended the wait state they began.
    EXPECT_EQ(Desktop.WaitDepth, 0);
}

TEST(AddOnList, HoldsTenAddOnsAndNamesTheirMenuItems)
{
    TAddOnList list;
    // The refused null takes up no place, as ten more can still be added.
    EXPECT_FALSE(list.Add(nullptr));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(list.Add(MakeHtxAddOn()));
    EXPECT_FALSE(list.Add(MakeHtxAddOn()));
    EXPECT_EQ(list.Count(), 10u);
    EXPECT_EQ(list.MenuText(0), "&1 Vel2HTX");
    // The digits 1 to 9 are used up by then, so the tenth item gets 0 as its key.
    EXPECT_EQ(list.MenuText(9), "&0 Vel2HTX");
    EXPECT_EQ(list.At(10), nullptr);

    TKScriptedDesktop desktop;
    TTempDir dir;
    // The document uses another template and a .csv path, yet the export works the same and goes
    // to list.htx.
    TVelDocument doc(&CsvTemplate);
    doc.SetUser(&desktop);
    doc.SetDocPath(dir.Path("list.csv"));
    doc.AddNote(std::make_unique<TVelNote>("a", ""));
    list.At(0)->Export(doc, nullptr);
    EXPECT_NE(ReadBytes(dir.Path("list.htx")).find("\\topic a`"), std::string::npos);
}

namespace {

// A write that fails at any point leaves the previous export as it was and no partial file; a
// notes file named "*.htx" is never replaced by its own export.
TEST_F(HtxExport, FailedOrSelfReplacingExportLeavesFilesAsTheyWere)
{
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(Path);
    doc.AddNote(std::make_unique<TVelNote>("a", std::string(100000, 'x')));
    WriteBytes(HtxPath, "previous export");
    TKFaultyFileSystem fs;
    // The three stages of replacing a file: writing the new contents, flushing them to disk and
    // renaming them over the old file. Up to the rename the previous export has to stay whole.
    for (auto kind : { TKFaultyFileSystem::TCall::Write, TKFaultyFileSystem::TCall::Fsync,
             TKFaultyFileSystem::TCall::Rename }) {
        Desktop.Messages.clear();
        fs.Reset();
        // Makes the first call of this kind fail; the reset before it clears what the last round
        // left.
        fs.FailAt(kind, 1, ENOSPC);
        EXPECT_FALSE(ExportHtx(doc, fs));
        EXPECT_EQ(ReadBytes(HtxPath), "previous export");
        EXPECT_EQ(SaveTempsIn(Dir.Path("")), std::vector<std::string> {});
        ASSERT_EQ(Desktop.Messages.size(), 1u);
        EXPECT_EQ(Desktop.Messages[0].Text,
            "Error writing file\n" + HtxPath + ": " + std::strerror(ENOSPC));
    }

    Desktop.Messages.clear();
    TVelDocument named(&VelTemplate);
    named.SetUser(&Desktop);
    // The export path is made from the notes path by its extension, and for a document named .htx
    // the two are the same.
    named.SetDocPath(HtxPath);
    named.AddNote(std::make_unique<TVelNote>("a", ""));
    EXPECT_FALSE(ExportHtx(named));
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, "This would replace the notes file itself:\n" + HtxPath);
    EXPECT_EQ(ReadBytes(HtxPath), "previous export");
}

} // namespace
