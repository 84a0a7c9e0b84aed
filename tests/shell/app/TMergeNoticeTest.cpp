#include "shell/app/TMergeNotice.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QTest>

#include "AppTestSupport.h"
#include "document/NoteMerge.h"

using namespace apptest;

namespace {

class TMergeNoticeTest : public TAppFixture { };

// What a save merged in, as the program wires it for its documents: the counts in the status
// bar, kept conflicts in one box that blocks nobody (a save asked for by automation goes on,
// and the document manager does not count it as a dialog the user is in).
TEST_F(TMergeNoticeTest, SaveTellsWhatItMergedAndConflictsWaitForNoOne)
{
    ASSERT_TRUE(Wiring.Documents.Merged);
    Wiring.Documents.Merged(Scratch.Path("notes.vel"), { 2, 1, 1, 0 });
    EXPECT_EQ(Frame()->StatusText(),
        u"Merged with changes made elsewhere: 2 added, 1 changed, 1 removed."_qs);
    EXPECT_EQ(App->MergeNotice()->Box(), nullptr);

    Wiring.Documents.Merged(Scratch.Path("notes.vel"), { 0, 0, 0, 3 });
    QMessageBox* box = App->MergeNotice()->Box();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Docs().IsBusy());
    EXPECT_EQ(box->text(),
        u"Notes changed both here and elsewhere: 3. Both versions are kept; the other one is "
        "marked 'changed elsewhere' in its title."_qs);

    // Another save before the box was closed: the same box, the latest counts.
    Wiring.Documents.Merged(Scratch.Path("notes.vel"), { 1, 0, 0, 1 });
    EXPECT_EQ(App->MergeNotice()->Box(), box);
    EXPECT_TRUE(box->text().startsWith(u"Notes changed both here and elsewhere: 1."_qs));
    EXPECT_EQ(Frame()->StatusText(),
        u"Merged with changes made elsewhere: 1 added, 0 changed, 0 removed."_qs);

    // Nothing merged, nothing said.
    Frame()->ShowStatusText({});
    Wiring.Documents.Merged(Scratch.Path("notes.vel"), {});
    EXPECT_EQ(Frame()->StatusText(), QString());

    box->close();
    QTRY_COMPARE(App->MergeNotice()->Box(), nullptr);
}

// A save waiting for another writer's lock blocks the window for up to its bound: before the
// wait the status bar names the holder (when its lock file does) and the cursor shows the wait;
// both go when it ends.
TEST_F(TMergeNoticeTest, ASaveWaitingForTheLockSaysForWhom)
{
    ASSERT_TRUE(Wiring.Documents.WaitingForLock);
    const std::string path = Scratch.Path("notes.vel");
    for (const auto& [holder, text] :
        { std::pair<long, QString> {
              4242, u"Waiting for process 4242 to finish saving this file..."_qs },
            { 0, u"Waiting for another program to finish saving this file..."_qs } }) {
        Wiring.Documents.WaitingForLock(path, holder, true);
        EXPECT_EQ(Frame()->StatusText(), text);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        Wiring.Documents.WaitingForLock(path, holder, false);
        EXPECT_EQ(Frame()->StatusText(), QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // A wait the application did not see end restores the cursor when the notice goes.
    Wiring.Documents.WaitingForLock(path, 1, true);
    App.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TMergeNoticeTest, TheNoticeLeavesTheWiringWithTheApplication)
{
    ASSERT_TRUE(Wiring.Documents.Merged);
    Wiring.Documents.Merged(Scratch.Path("notes.vel"), { 0, 0, 0, 1 });
    App.reset();
    EXPECT_FALSE(Wiring.Documents.Merged);
    EXPECT_FALSE(Wiring.Documents.WaitingForLock);
}

} // namespace
