/*
 * Checks how a note becomes clipboard text and comes back, and what is reported when the clipboard
 * refuses. Size and title limits are tried on ParseNote with raw blocks. The round trip goes
 * through PutNote and ReadNote over the real QClipboard, and the failures use an in-memory
 * clipboard with switches. Warnings and beeps collect in a TKScriptedDesktop, created before the
 * calls that it has to record.
 */
#include "shell/view/TNoteClipboard.h"

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"
#include "model/TVelNote.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

// Opening and writing fail independently here: SetText looks at Writable alone, so it is up to the
// caller to ask IsAvailable first. A refused write leaves Held unchanged.
class TFakeClipboard : public TKTextClipboard {
public:
    bool IsAvailable() const override { return Available; }
    bool SetText(const QString& text) override
    {
        if (!Writable)
            return false;
        Held = text;
        return true;
    }
    std::optional<QString> Text() const override { return Held; }
    bool HasText() const override { return Held.has_value(); }

    bool Available = true;
    bool Writable = true;
    std::optional<QString> Held;
};

} // namespace

TEST(TNoteClipboardTest, ReadingFollowsTheLimits)
{
    // With a break, a title may fill all 128 bytes; without one the terminator counts too, so 127
    // is the most. For the text, 2 bytes of CR LF + 63,997 + 1 terminator make 64,000, and one
    // more x is refused.
    const std::string title128(128, 't');
    // clang-format off
    const struct { std::string Bytes; bool Accepted; std::string Title; std::string Text; } cases[] = {
        { "Shopping\r\nMilk\r\nEggs", true, "Shopping", "Milk\r\nEggs" },
        { "single line", true, "single line", "" },
        { "Title\r", true, "Title", "" },                 // text ends right after the CR
        { "\r\nbody", true, "", "body" },                 // empty title
        { title128 + "\r\nx", true, title128, "x" },
        { std::string(129, 't') + "\r\nx", false, "", "" },
        { std::string(127, 's'), true, std::string(127, 's'), "" },
        { std::string(128, 's'), false, "", "" },         // block with its terminator passes 128
        // From the CR to the end of the block, terminator included: at most 64,000 bytes.
        { "t\r\n" + std::string(63'997, 'x'), true, "t", std::string(63'997, 'x') },
        { "t\r\n" + std::string(63'998, 'x'), false, "", "" },
    };
    // clang-format on
    for (const auto& c : cases) {
        const TNoteClipboard::TRead read = TNoteClipboard::ParseNote(c.Bytes);
        ASSERT_EQ(read.Result == TNoteClipboard::TResult::Note, c.Accepted) << c.Bytes.size();
        if (c.Accepted) {
            EXPECT_EQ(read.Note->Title(), c.Title);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of up to
            // 63,997 bytes.
            EXPECT_TRUE(read.Note->Text() == c.Text);
        }
    }
}

TEST(TNoteClipboardTest, NoteTravelsAsTextWithLinuxBreaksAndComesBack)
{
    // QClipboard works only once a QGuiApplication exists.
    EnsureApplication();
    TKScriptedDesktop desktop;
    TNoteClipboard system; // the real QClipboard of the offscreen platform
    TVelNote note("Shopping", "Milk\r\nEggs \xE2\x82\xAC");
    ASSERT_TRUE(system.PutNote(note));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Shopping\nMilk\nEggs \u20AC"_qs);
    TNoteClipboard::TRead read = system.ReadNote();
    ASSERT_EQ(read.Result, TNoteClipboard::TResult::Note);
    EXPECT_EQ(read.Note->Title(), "Shopping");
    EXPECT_EQ(read.Note->Text(), "Milk\r\nEggs \xE2\x82\xAC");

    QGuiApplication::clipboard()->setText(u"T\r\na\rb\u4E2D"_qs);
    read = system.ReadNote();
    ASSERT_EQ(read.Result, TNoteClipboard::TResult::Note); // a note holds any text
    EXPECT_EQ(read.Note->Text(), "a\r\nb\xE4\xB8\xAD");
    // The title ends at a lone CR as well, so just one byte may be skipped after it; skipping two
    // would lose the a.
    QGuiApplication::clipboard()->setText(u"T\ra\rb"_qs);
    read = system.ReadNote();
    ASSERT_EQ(read.Result, TNoteClipboard::TResult::Note);
    EXPECT_EQ(read.Note->Text(), "a\r\nb"); // a lone CR loses no character
    EXPECT_TRUE(desktop.Messages.empty());
}

TEST(TNoteClipboardTest, FailuresWarn)
{
    TKScriptedDesktop desktop;
    TFakeClipboard fake;
    TNoteClipboard clipboard(&fake);
    const TVelNote note("t", "x");
    fake.Writable = false;
    EXPECT_FALSE(clipboard.PutNote(note));
    // Writable is still false, so getting the "cannot open" warning next proves that availability
    // is checked before writing.
    fake.Available = false;
    EXPECT_FALSE(clipboard.PutNote(note));
    EXPECT_EQ(clipboard.ReadNote().Result, TNoteClipboard::TResult::Unavailable);
    // Three calls failed but two warned: ReadNote tells of the failure through its result alone.
    ASSERT_EQ(desktop.Messages.size(), 2u);
    EXPECT_EQ(desktop.Messages[0].Text, LoadText(IdsCannotWriteClipboard));
    EXPECT_EQ(desktop.Messages[1].Text, LoadText(IdsCannotOpenClipboard));
    EXPECT_EQ(desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(desktop.Beeps, (std::vector<int> { MB_ICONEXCLAMATION, MB_ICONEXCLAMATION }));
}
