/*
 * Checks the path of a message from numbered text to desktop: a text is looked up by id, its
 * placeholders are filled, and the result is shown through the desktop passed in. A scripted
 * desktop records each message and supplies the answers, so no window opens. Two encodings meet
 * here, since the stored texts are converted to UTF-8 when a file name has to go into them. The
 * project's version entries are checked as well.
 */
#include "settings/Messages.h"

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "resources/TextIds.h"
#include "resources/Version.h"
#include "settings/ProjectRCVersion.h"

namespace {

// An argument of nullopt was not given, which differs from an empty one: its placeholder stays in
// the text as it stands.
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

// The lookup finds the table's first and last entries and those between, and nothing at a number
// the table does not hold.
TEST(LoadText, FindsNumberedTextsAndNothingBetween)
{
    for (const unsigned id : { 101u, unsigned(IdsReplacePrompt), 24333u, 32530u })
        EXPECT_FALSE(LoadText(id).empty()) << id;
    // Besides numbers outside the table, 12024 tries a hole within it. An unknown id gives an
    // empty text and no error.
    for (const unsigned id : { 0u, 100u, 12024u, 32531u, 65535u })
        EXPECT_EQ(LoadText(id), "") << id;
    EXPECT_EQ(FormatTextId(IdsCannotCreate, "/tmp/x.htx"), "Unable to create file:\n/tmp/x.htx");
}

TEST(ShowMessage, GoesThroughTheDesktopItIsHandedWithCaptionVel)
{
    TKScriptedDesktop desktop;
    // One answer is queued for two messages. The first takes IDNO; the second finds the queue
    // empty and gets IDOK.
    desktop.Answers.push_back(IDNO);
    EXPECT_EQ(ShowMessageId(desktop, IdsDeleteNotePrompt, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessage(desktop, "plain", MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(desktop.Messages.size(), 2u);
    EXPECT_EQ(desktop.Messages[0].Text, LoadText(IdsDeleteNotePrompt));
    EXPECT_EQ(desktop.Messages[0].Caption, "Vel");
    EXPECT_EQ(desktop.Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(desktop.Beeps.empty());
}

TEST(ProjectRCVersion, EntriesComeFromTheProject)
{
    ProjectRCVersion version;
    EXPECT_EQ(version.Translation, 0x040904E4u);
    EXPECT_EQ(version.ProductName(), VEL_PRODUCT_NAME);
    EXPECT_EQ(version.ProductVersion(), VEL_PRODUCT_VERSION);
    // These entries are optional values, so one the project does not define can be told from an
    // empty one.
    EXPECT_TRUE(version.LegalCopyright().has_value());
    EXPECT_FALSE(version.SpecialBuild().has_value());
}

} // namespace

// A file name is put into the converted text: its bytes are never read as Windows-1252.
TEST(ShowMessage, FileNamesReachTheDesktopAsUtf8)
{
    TKScriptedDesktop desktop;
    // The name mixes a letter Windows-1252 has with Cyrillic it lacks, so no trip through that
    // code page could keep it. Its own %1 must also survive, as inserted text is not searched
    // again.
    const std::string name = "M\xC3\xBCll/\xD0\x9C\xD0\xB8\xD1\x80 %1.htx";
    EXPECT_EQ(ShowFileMessage(desktop, IdsCannotCreate, name, MB_OK), IDOK);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_TRUE(desktop.Messages[0].Utf8);
    EXPECT_EQ(desktop.Messages[0].Text, "Unable to create file:\n" + name);
    // A lone E9 byte is not valid UTF-8. It is written out as the four characters \xe9, so the
    // message stays valid and the name can still be recognised.
    EXPECT_EQ(FormatFileTextId(IdsDocChanged, "caf\xE9.vel").Bytes,
        "The document caf\\xe9.vel has been changed.\n\nDo you want to save the changes?");
}
