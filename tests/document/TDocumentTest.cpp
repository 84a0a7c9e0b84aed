/*
 * Tests the base document: its title, its changed state, what it tells its views, the question on
 * closing, and its numbered properties. A view attaches itself to the document it is built with;
 * from then on the document asks it for unsaved edits and sends it commit and revert events. The
 * recording view logs those events and can be told to hold edits or to fail a commit. A scripted
 * desktop supplies the answers and keeps the messages shown.
 */
#include "document/TDocument.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "document/TDocTemplate.h"
#include "document/TView.h"
#include "frontend/TKScriptedDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

class TRecordingView : public TView {
public:
    using TView::TView;
    bool Notify(int event, std::intptr_t item) override
    {
        // Logged before anything is answered, so questions and failed commits leave an entry too.
        // The closing test relies on this: after Cancel the last entry is vnIsDirty.
        Events.emplace_back(event, item);
        if (event == vnIsDirty)
            return HoldsEdits;
        // Returns before HoldsEdits is cleared, so a view that fails to commit still has its
        // edits.
        if (event == vnCommit && CommitFails)
            return false;
        if (event == vnCommit || event == vnRevert)
            HoldsEdits = false;
        return true;
    }
    std::vector<std::pair<int, std::intptr_t>> Events;
    bool HoldsEdits = false;
    bool CommitFails = false;
};

// Counts saves; the base framework has no storage of its own.
class TCountingDocument : public TDocument {
public:
    using TDocument::TDocument;
    bool Commit(bool force) override
    {
        // The base commit runs first, so the views hear vnCommit even when the save is set to
        // fail. Saves and the dirty flag change only after both have succeeded.
        if (!TDocument::Commit(force) || SaveFails)
            return false;
        ++Saves;
        SetDirty(false);
        return true;
    }
    int Saves = 0;
    bool SaveFails = false;
};

TEST(TDocument, TitleFollowsPath)
{
    TDocument doc;
    EXPECT_EQ(doc.GetTitle(), LoadText(IdsUntitled));
    // The title is what follows the last slash, so a bare name is its own title, and an empty path
    // brings the untitled text back.
    doc.SetDocPath("/home/u/notes/WORK.VEL");
    EXPECT_EQ(doc.GetTitle(), "WORK.VEL");
    doc.SetDocPath("plain.vel");
    EXPECT_EQ(doc.GetTitle(), "plain.vel");
    doc.SetDocPath("");
    EXPECT_EQ(doc.GetDocPath(), "");
    EXPECT_EQ(doc.GetTitle(), "Untitled");
}

TEST(TDocument, DirtyAnswerIncludesViews)
{
    TDocument doc;
    TRecordingView view(doc);
    EXPECT_FALSE(doc.IsDirty());
    view.HoldsEdits = true;
    EXPECT_TRUE(doc.IsDirty());
    // Edits held by a view count in IsDirty but do not set the document's own flag.
    EXPECT_FALSE(doc.IsOwnDirty());
    view.HoldsEdits = false;
    doc.SetDirty(true);
    EXPECT_TRUE(doc.IsDirty());
}

TEST(TDocument, NotifyViewsReachesAllButExcludedAndReportsFailure)
{
    TDocument doc;
    TRecordingView a(doc), b(doc);
    EXPECT_TRUE(doc.NotifyViews(vnCustomBase, 7, &a));
    EXPECT_TRUE(a.Events.empty());
    ASSERT_EQ(b.Events.size(), 1u);
    EXPECT_EQ(b.Events[0], std::make_pair(int(vnCustomBase), std::intptr_t(7)));

    a.CommitFails = true;
    EXPECT_FALSE(doc.Commit(false));
    EXPECT_EQ(b.Events.back().first, vnCommit); // every view hears it even after a failure
}

TEST(TDocument, ViewsAndDocumentMayDieInEitherOrder)
{
    auto doc = std::make_unique<TDocument>();
    auto early = std::make_unique<TRecordingView>(*doc);
    TRecordingView late(*doc);
    // A view that dies first takes itself off the document's list. A document that dies first
    // clears the pointer in its views, so the destructor of late does not reach a dead document.
    early.reset();
    EXPECT_EQ(doc->GetViews().size(), 1u);
    doc.reset();
    EXPECT_EQ(late.GetDocument(), nullptr);
}

TEST(TDocument, CanCloseAsksOnlyWhenDirty)
{
    struct TCase {
        int Answer;
        bool SaveFails;
        bool Closes;
        int Saves;
        int LastViewEvent;
    };
    // Yes saves and closes; Yes with a failing save stays open with no save counted; No reverts
    // the views and closes; Cancel goes no further than the dirty question.
    const TCase cases[] = {
        { IDYES, false, true, 1, vnCommit },
        { IDYES, true, false, 0, vnCommit },
        { IDNO, false, true, 0, vnRevert },
        { IDCANCEL, false, false, 0, vnIsDirty },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        // Made before the document that points to it, so it is destroyed after it. A fresh one for
        // each pass also keeps the message count at one.
        TKScriptedDesktop desktop;
        TCountingDocument doc;
        doc.SetUser(&desktop);
        TRecordingView view(doc);
        doc.SetDocPath("/x/a.vel");
        doc.SaveFails = c.SaveFails;
        // The document's own flag stays clear, so the question is asked on account of the view
        // alone.
        view.HoldsEdits = true;
        desktop.Answers.push_back(c.Answer);
        EXPECT_EQ(doc.CanClose(), c.Closes);
        EXPECT_EQ(doc.Saves, c.Saves);
        ASSERT_EQ(desktop.Messages.size(), 1u);
        EXPECT_EQ(desktop.Messages[0].Text, FormatTextId(IdsDocChanged, "a.vel"));
        EXPECT_EQ(desktop.Messages[0].Flags, MB_YESNOCANCEL | MB_ICONQUESTION);
        ASSERT_FALSE(view.Events.empty());
        EXPECT_EQ(view.Events.back().first, c.LastViewEvent);
        if (c.Answer == IDNO) {
            EXPECT_EQ(view.Events.back().second, 1); // Revert(true)
        }
    }
    TKScriptedDesktop desktop;
    TDocument clean;
    clean.SetUser(&desktop);
    EXPECT_TRUE(clean.CanClose());
    EXPECT_TRUE(desktop.Messages.empty());
}

TEST(TDocument, PostErrorBeepsWithTheIconSound)
{
    TKScriptedDesktop desktop;
    TDocument doc;
    doc.SetUser(&desktop);
    doc.PostError(IdsErrorReading, MB_OK | MB_ICONEXCLAMATION);
    ASSERT_EQ(desktop.Beeps.size(), 1u);
    EXPECT_EQ(desktop.Beeps[0], MB_ICONEXCLAMATION);
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Error reading file");
    EXPECT_EQ(desktop.Messages[0].Caption, "Vel");
}

TEST(TDocument, BaseProperties)
{
    TDocument doc;
    TRecordingView view(doc);
    EXPECT_EQ(doc.PropertyCount(), 10);
    // Indexes start at 1, which leaves 0 free to mean that no such name exists.
    EXPECT_EQ(doc.FindProperty("StoragePath"), 4);
    EXPECT_EQ(doc.FindProperty("NoSuchName"), 0);
    EXPECT_EQ(doc.PropertyName(0), "");
    EXPECT_EQ(doc.PropertyName(11), "");

    EXPECT_TRUE(doc.SetProperty(4, "/d/long-name.vel"));
    EXPECT_EQ(doc.GetTitle(), "long-name.vel");
    char text[5];
    // Five bytes hold four characters and the terminator; the count returned leaves the terminator
    // out.
    EXPECT_EQ(doc.GetProperty(5, text, sizeof text), 4);
    EXPECT_STREQ(text, "long"); // cut to the buffer, terminated

    uint32_t count = 0;
    // A size of 0 asks for the binary form. The result is the number of bytes written, here the
    // four of a uint32_t, so the variable must be that wide.
    EXPECT_EQ(doc.GetProperty(3, &count, 0), 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(doc.GetProperty(3, text, sizeof text), 0); // no text form
    EXPECT_EQ(doc.GetProperty(9, &count, 0), 0); // no file behind the path
    EXPECT_FALSE(doc.SetProperty(3, &count));
}

} // namespace
