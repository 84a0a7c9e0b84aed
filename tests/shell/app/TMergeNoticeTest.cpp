#include "shell/app/TMergeNotice.h"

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

TEST_F(TMergeNoticeTest, TheNoticeLeavesTheWiringWithTheApplication)
{
    ASSERT_TRUE(Wiring.Documents.Merged);
    Wiring.Documents.Merged(Scratch.Path("notes.vel"), { 0, 0, 0, 1 });
    App.reset();
    EXPECT_FALSE(Wiring.Documents.Merged);
}

} // namespace
