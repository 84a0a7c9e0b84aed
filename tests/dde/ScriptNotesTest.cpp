// What every automation path holds notes to: CR LF line ends, the dialogs' titles, ids.
#include "dde/ScriptNotes.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "document/TVelDocument.h"

namespace {

// A CR LF pair is one line end, and a lone CR or LF is one too. So LF CR counts as two, and CR CR
// LF LF as three: CR, CR LF, LF.
TEST(ScriptNotes, EveryLineEndBecomesCrLf)
{
    struct TCase {
        std::string In, Out;
    };
    // clang-format off
    const TCase cases[] = {
        { "", "" },
        { "a\nb", "a\r\nb" },
        { "a\rb", "a\r\nb" },
        { "a\r\nb", "a\r\nb" },
        { "\n\r", "\r\n\r\n" },
        { "\r\r\n\n", "\r\n\r\n\r\n" },
        { "end\r", "end\r\n" },
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(WithCrLf(c.In), c.Out) << c.In;
}

// An empty result means the title is accepted. The limit itself still passes, one character more
// does not, and line ends, tabs and other control characters are refused.
TEST(ScriptNotes, TitlesAreWhatTheDialogsTake)
{
    EXPECT_EQ(TitleProblem(""), "");
    EXPECT_EQ(TitleProblem(std::string(ScriptTitleLimit, 'x')), "");
    EXPECT_EQ(TitleProblem("Caf\xE9 \x80"), "") << "Windows-1252 letters are no control";
    EXPECT_NE(TitleProblem(std::string(ScriptTitleLimit + 1, 'x')), "");
    for (const char* bad : { "a\nb", "a\rb", "a\tb", "\x01", "x\x7F" })
        EXPECT_NE(TitleProblem(bad), "") << bad;
}

TEST(ScriptNotes, AnIdNamesOneNoteThroughRenamesAndNeverALaterOne)
{
    TVelDocument doc;
    // Both notes share a title, so only the serial tells them apart.
    doc.AddNote(std::make_unique<TVelNote>("b", "1"));
    doc.AddNote(std::make_unique<TVelNote>("b", "2"));
    const uint32_t second = doc.GetNote(1)->Serial();
    EXPECT_EQ(FindNoteId(doc, second), 1);
    doc.RenameNote(1, "a");
    EXPECT_EQ(FindNoteId(doc, second), 0);
    EXPECT_EQ(doc.GetNote(0)->Text(), "2");
    doc.DeleteNote(0);
    // Same title and text as the deleted note, yet the old id must not find it.
    doc.AddNote(std::make_unique<TVelNote>("a", "2"));
    EXPECT_EQ(FindNoteId(doc, second), -1);
    EXPECT_EQ(FindNoteId(doc, 0), -1);
}

} // namespace
