#include "settings/Messages.h"

#include <gtest/gtest.h>

#include "platform/TKScriptedDesktop.h"
#include "resources/TextIds.h"
#include "settings/ProjectRCVersion.h"

namespace {

struct TFormatCase {
    const char* Pattern;
    const char* First;
    std::optional<std::string_view> Second;
    std::optional<std::string_view> Third;
    const char* Expected;
};

TEST(FormatText, PlaceholdersAreFilledOnceLeftToRight)
{
    // clang-format off
    const TFormatCase cases[] = {
        { "Replace\n'%1'\nwith\n'%2' ?", "a", "b", std::nullopt, "Replace\n'a'\nwith\n'b' ?" },
        { "%1 and %2", "x%2y", "B", std::nullopt, "x%2y and B" },   // inserted text is not searched
        { "ends in %", "a", std::nullopt, std::nullopt, "ends in %" },
        { "%1 %2", "a", std::nullopt, std::nullopt, "a %2" },        // only one argument given
        { "%0 %1", "a", std::nullopt, std::nullopt, "%0 a" },
        { "%%1", "a", std::nullopt, std::nullopt, "%a" },             // no escape for '%'
        { "%3%2%1", "a", "b", "c", "cba" },
        { "%3", "a", std::nullopt, "c", "%3" },                       // a third without a second counts 1
        { "%x %9", "a", "b", "c", "%x %9" },
    };
    // clang-format on
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatText(c.Pattern, c.First, c.Second, c.Third), c.Expected) << c.Pattern;
}

TEST(LoadText, NumberedTextsAndMissingOnes)
{
    EXPECT_EQ(LoadText(IdsReplacePrompt), "Replace\n'%1'\nwith\n'%2' ?");
    EXPECT_EQ(FormatTextId(IdsCannotCreate, "/tmp/x.htx"), "Unable to create file:\n/tmp/x.htx");
    EXPECT_EQ(LoadText(12001), "Size");
    EXPECT_EQ(LoadText(12029), "Goto-String");
    EXPECT_EQ(LoadText(13011),
        "\\define \\BMPITEM \\blockstart\\li480\\tx480\\fi-250\\bmc %1 \\tab \\endm");
    EXPECT_EQ(LoadText(24333), "Saves this document");
    EXPECT_EQ(LoadText(24330), "File/document operations");
    EXPECT_EQ(LoadText(593), "Vel Add-Ons");
    EXPECT_EQ(LoadText(12024), "");
    EXPECT_EQ(LoadText(0), "");
}

TEST(ShowMessage, GoesThroughTheDesktopWithCaptionVel)
{
    TKScriptedDesktop desktop;
    desktop.Answers.push_back(IDNO);
    EXPECT_EQ(ShowMessageId(IdsDeleteNotePrompt, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessage("plain", MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(desktop.Messages.size(), 2u);
    EXPECT_EQ(desktop.Messages[0].Text, "Okay to delete note:\n'%1' ?");
    EXPECT_EQ(desktop.Messages[0].Caption, "Vel");
    EXPECT_EQ(desktop.Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(desktop.Beeps.empty());
}

TEST(ProjectRCVersion, EntriesComeFromTheProject)
{
    ProjectRCVersion version;
    EXPECT_EQ(version.Translation, 0x040904E4u);
    EXPECT_EQ(version.ProductName(), "Vel");
    EXPECT_EQ(version.ProductVersion(), "1.0");
    EXPECT_TRUE(version.LegalCopyright().has_value());
    EXPECT_FALSE(version.SpecialBuild().has_value());
}

} // namespace

// A file name is put into the converted text: its bytes are never read as Windows-1252.
TEST(ShowMessage, FileNamesReachTheDesktopAsUtf8)
{
    TKScriptedDesktop desktop;
    const std::string name = "M\xC3\xBCll/\xD0\x9C\xD0\xB8\xD1\x80 %1.htx";
    EXPECT_EQ(ShowFileMessage(IdsCannotCreate, name, MB_OK), IDOK);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_TRUE(desktop.Messages[0].Utf8);
    EXPECT_EQ(desktop.Messages[0].Text, "Unable to create file:\n" + name);
    EXPECT_EQ(FormatFileTextId(IdsDocChanged, "caf\xE9.vel").Bytes,
        "The document caf\\xe9.vel has been changed.\n\nDo you want to save the changes?");
}
