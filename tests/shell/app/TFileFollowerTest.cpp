#include "shell/app/TFileFollower.h"

#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "document/DocTemplates.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/app/TMergeNotice.h"
#include "shell/base/TStatusGadgets.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TVelView.h"

using namespace apptest;

namespace {

using TNotes = std::vector<std::pair<std::string, std::string>>;

QString TextOf(unsigned id)
{
    return QString::fromStdString(Cp1252ToUtf8(LoadText(id)));
}

// Another writer's save of path: a document of its own, written through the core's safe save.
void WriteNotes(const std::string& path, const TNotes& notes, std::string_view password = {})
{
    TVelDocument other(&VelTemplate);
    for (const auto& [title, text] : notes)
        other.AddNote(std::make_unique<TVelNote>(title, text));
    if (!password.empty()) {
        other.SetEncrypted(true);
        other.SetPassword(password);
    }
    ASSERT_TRUE(other.Write(path, TVelDocument::TWriteMode::Document));
}

TNotes NotesOf(const TVelDocument& doc)
{
    TNotes notes;
    for (unsigned i = 0; i < doc.NoteCount(); ++i)
        notes.push_back({ doc.GetNote(int(i))->Title(), doc.GetNote(int(i))->Text() });
    return notes;
}

// Long enough for any change event and the quiet time after it, even on a loaded machine.
constexpr int Patience = 10'000;

// Waits past the quiet time of the last change, for what must not happen.
void LetTheFollowerLook()
{
    QTest::qWait(TFileFollower::QuietMs * 3);
}

// A follower over a document of its own: the notices recorded, the busy answer set by the test,
// every message box recorded by the scripted desktop.
class TFileFollowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        Wiring.Passwords.FilePassword = [this](std::string& password, const TPasswordQuestion&) {
            ++Asked;
            password = "pw";
            return true;
        };
        Follower = std::make_unique<TFileFollower>(Wiring,
            TFileFollower::THooks { [this] { return Busy; },
                [this](const QString& text) { Notices.push_back(text); } });
        Path = Scratch.Path("notes.vel");
    }
    void Open(const TNotes& notes, std::string_view password = {})
    {
        WriteNotes(Path, notes, password);
        Doc.SetWiring(Wiring);
        ASSERT_TRUE(Doc.Open(0, Path));
        Follower->Follow(&Doc);
        ASSERT_EQ(Follower->FollowedPath(), Path);
        Asked = 0;
    }

    TKScriptedDesktop Desktop;
    TScratch Scratch;
    TDocumentWiring Wiring;
    TVelDocument Doc { &VelTemplate };
    std::unique_ptr<TFileFollower> Follower;
    std::vector<QString> Notices;
    bool Busy = false;
    int Asked = 0;
    std::string Path;
};

TEST_F(TFileFollowerTest, CleanDocumentIsReadAgainOnceForABurstOfWrites)
{
    Open({ { "a", "one" } });
    // A sync tool writing several times in a row: one reading of the last version.
    for (int i = 1; i <= 5; ++i)
        WriteNotes(Path, { { "a", "one" }, { "b", "version " + std::to_string(i) } });
    QTRY_VERIFY_WITH_TIMEOUT(Doc.NoteCount() == 2, Patience);
    LetTheFollowerLook();
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "one" }, { "b", "version 5" } }));
    EXPECT_EQ(Notices, std::vector<QString> { TextOf(IdsReadAgain) });
    EXPECT_FALSE(Doc.IsDirty());
    EXPECT_FALSE(Doc.ChangedOnDisk());

    // The rename replaced the watched file; the next save is still seen.
    WriteNotes(Path, { { "c", "three" } });
    QTRY_VERIFY_WITH_TIMEOUT(NotesOf(Doc) == (TNotes { { "c", "three" } }), Patience);
    EXPECT_EQ(Notices.size(), 2u);
    EXPECT_TRUE(Desktop.Messages.empty());
}

TEST_F(TFileFollowerTest, ChangedDocumentIsLeftForItsSaveAndTheUserToldOnce)
{
    Open({ { "a", "one" } });
    Doc.SetNoteText(0, "mine");
    ASSERT_TRUE(Doc.IsDirty());
    WriteNotes(Path, { { "a", "theirs" } });
    QTRY_COMPARE_WITH_TIMEOUT(Notices.size(), size_t(1), Patience);
    EXPECT_EQ(Notices[0], TextOf(IdsChangedWhileEdited));
    WriteNotes(Path, { { "a", "theirs again" } });
    LetTheFollowerLook();
    EXPECT_EQ(Notices.size(), 1u);
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "mine" } }));
    EXPECT_TRUE(Doc.IsDirty());
    EXPECT_TRUE(Desktop.Messages.empty());
}

TEST_F(TFileFollowerTest, OwnSaveIsNoChange)
{
    Open({ { "a", "one" } });
    Doc.SetNoteText(0, "mine");
    ASSERT_TRUE(Doc.Commit());
    LetTheFollowerLook();
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "mine" } }));
}

TEST_F(TFileFollowerTest, FileGoneIsToldOnceAndNothingIsRead)
{
    Open({ { "a", "one" } });
    std::filesystem::remove(Path);
    QTRY_COMPARE_WITH_TIMEOUT(Notices.size(), size_t(1), Patience);
    EXPECT_EQ(Notices[0], TextOf(IdsFileGone));
    // The folder is still watched: another file beside it is looked at, and told nothing new.
    WriteNotes(Scratch.Path("other.vel"), { { "x", "y" } });
    LetTheFollowerLook();
    EXPECT_EQ(Notices.size(), 1u);
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "one" } }));
    EXPECT_FALSE(Doc.IsDirty());
    // It comes back (a sync tool's delete and create): read again.
    WriteNotes(Path, { { "b", "back" } });
    QTRY_VERIFY_WITH_TIMEOUT(NotesOf(Doc) == (TNotes { { "b", "back" } }), Patience);
    EXPECT_TRUE(Desktop.Messages.empty());
}

// A writer that leaves something unreadable (a half-written file, another format): the notes
// stay as they were, the status bar says so once, and no message box comes up.
TEST_F(TFileFollowerTest, UnreadableFileLeavesTheNotesAndSaysSoOnce)
{
    Open({ { "a", "one" } });
    for (const char* bytes : { "not notes", "still not notes" }) {
        const std::string temporary = Path + ".part";
        std::ofstream(temporary, std::ios::binary) << bytes;
        std::filesystem::rename(temporary, Path);
        LetTheFollowerLook();
    }
    QTRY_COMPARE_WITH_TIMEOUT(Notices.size(), size_t(1), Patience);
    EXPECT_EQ(Notices[0], TextOf(IdsNotReadAgain));
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "one" } }));
    EXPECT_FALSE(Doc.IsDirty());
    EXPECT_TRUE(Desktop.Messages.empty());
    WriteNotes(Path, { { "b", "whole again" } });
    QTRY_VERIFY_WITH_TIMEOUT(NotesOf(Doc) == (TNotes { { "b", "whole again" } }), Patience);
}

TEST_F(TFileFollowerTest, NothingChangesWhileTheUserIsInADialog)
{
    Open({ { "a", "one" } });
    Busy = true;
    WriteNotes(Path, { { "b", "two" } });
    LetTheFollowerLook();
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "one" } }));
    EXPECT_TRUE(Follower->CheckPending());
    Busy = false;
    QTRY_VERIFY_WITH_TIMEOUT(NotesOf(Doc) == (TNotes { { "b", "two" } }), Patience);
}

TEST_F(TFileFollowerTest, EncryptedFileIsReadAgainWithoutAsking)
{
    Open({ { "a", "one" } }, "pw");
    ASSERT_EQ(Doc.GetPassword(), "pw");
    WriteNotes(Path, { { "b", "two" } }, "pw");
    QTRY_VERIFY_WITH_TIMEOUT(NotesOf(Doc) == (TNotes { { "b", "two" } }), Patience);
    EXPECT_EQ(Asked, 0);

    // Another password there: the notes stay, nothing is asked or shown but the status line.
    WriteNotes(Path, { { "c", "three" } }, "other");
    QTRY_COMPARE_WITH_TIMEOUT(Notices.size(), size_t(2), Patience);
    EXPECT_EQ(Notices[1], TextOf(IdsNotReadAgain));
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "b", "two" } }));
    EXPECT_EQ(Asked, 0);
    EXPECT_TRUE(Desktop.Messages.empty());
    std::string password;
    ASSERT_TRUE(Wiring.Passwords.FilePassword);
    EXPECT_TRUE(Wiring.Passwords.FilePassword(password, {}));
    EXPECT_EQ(Asked, 1) << "the document's own prompt is back";
}

TEST_F(TFileFollowerTest, FollowsTheDocumentsPathAndStopsWithIt)
{
    Open({ { "a", "one" } });
    const std::string moved = Scratch.Path("moved.vel");
    Doc.SetDocPath(moved);
    ASSERT_TRUE(Doc.Commit(true));
    Follower->Follow(&Doc);
    EXPECT_EQ(Follower->FollowedPath(), moved);
    WriteNotes(Path, { { "old", "file" } });
    LetTheFollowerLook();
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "a", "one" } }));
    WriteNotes(moved, { { "new", "file" } });
    QTRY_VERIFY_WITH_TIMEOUT(NotesOf(Doc) == (TNotes { { "new", "file" } }), Patience);

    Follower->Follow(nullptr);
    EXPECT_EQ(Follower->FollowedPath(), "");
    WriteNotes(moved, { { "after", "close" } });
    LetTheFollowerLook();
    EXPECT_EQ(NotesOf(Doc), (TNotes { { "new", "file" } }));
}

// The program as built: the document manager follows the open document with the real view,
// whose editor counts as a change.
class TFollowingAppTest : public TAppFixture {
protected:
    class TNotices : public TStatusGadgets {
    public:
        void SetPositionText(const QString&) override { }
        void SetReadOnlyText(const QString&) override { }
        void SetModifiedText(const QString&) override { }
        void ShowNotice(const QString& text) override { Texts.push_back(text); }
        std::vector<QString> Texts;
    };
    void SetUp() override
    {
        TAppFixture::SetUp();
        Wiring.ViewFactory = [this](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TVelView(doc, parent, &Wiring);
        };
        Wiring.StatusGadgets = &Notices;
        Path = Scratch.Path("notes.vel");
        WriteNotes(Path, { { "a", "one" }, { "b", "two\r\nlines" }, { "c", "three" } });
        ASSERT_TRUE(Docs().OpenPath(Path, 0, false));
    }
    TVelView& View() { return *static_cast<TVelView*>(Docs().GetCurrentView()); }

    TNotices Notices;
    std::string Path;
};

TEST_F(TFollowingAppTest, OpenDocumentFollowsItsFileWithTheViewKeepingItsPlace)
{
    EXPECT_EQ(Docs().FileFollower().FollowedPath(), Path);
    View().SelectNote(1);
    QTextCursor cursor = View().Editor().textCursor();
    cursor.setPosition(5);
    View().Editor().setTextCursor(cursor);

    WriteNotes(Path, { { "a", "one" }, { "aa", "new" }, { "b", "two\r\nlines" }, { "c", "3" } });
    QTRY_COMPARE_WITH_TIMEOUT(Doc()->NoteCount(), 4u, Patience);
    EXPECT_EQ(View().CurrentIndex(), 2);
    EXPECT_EQ(View().Editor().textCursor().position(), 5);
    EXPECT_EQ(Notices.Texts.back(), TextOf(IdsReadAgain));

    // Typing not yet committed is a change: the file is left for the save to merge.
    View().Editor().setFocus();
    QTest::keyClicks(&View().Editor(), "typed ");
    WriteNotes(Path, { { "z", "only" } });
    QTRY_COMPARE_WITH_TIMEOUT(Notices.Texts.back(), TextOf(IdsChangedWhileEdited), Patience);
    EXPECT_EQ(Doc()->NoteCount(), 4u);
    EXPECT_TRUE(View().Editor().Text().contains(u"typed "_qs));
    EXPECT_TRUE(View().Editor().IsModified());

    // Save As follows the new file; closing follows none.
    const std::string copy = Scratch.Path("copy.vel");
    ASSERT_TRUE(Docs().SaveDocAs(&copy, false));
    EXPECT_EQ(Docs().FileFollower().FollowedPath(), copy);
    ASSERT_TRUE(Docs().CloseDoc(*Doc()));
    EXPECT_EQ(Docs().FileFollower().FollowedPath(), "");
}

// The save of a changed document merges what the other writer did; the view stays on its note
// with the typing saved, the status bar tells the counts and kept conflicts come up in a box
// that does not hold the save.
TEST_F(TFollowingAppTest, SaveMergesTheOtherWritersChangesAndSaysWhat)
{
    View().SelectNote(1);
    View().Editor().setFocus();
    QTest::keyClick(&View().Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&View().Editor(), " mine");
    WriteNotes(Path, { { "a", "one" }, { "aa", "new" }, { "b", "two\r\nlines" }, { "c", "3" } });
    QTRY_COMPARE_WITH_TIMEOUT(Notices.Texts.size(), size_t(1), Patience);
    EXPECT_EQ(Notices.Texts[0], TextOf(IdsChangedWhileEdited));

    ASSERT_TRUE(Docs().SaveDocAs(nullptr, false));
    EXPECT_EQ(Frame()->StatusText(),
        u"Merged with changes made elsewhere: 1 added, 1 changed, 0 removed."_qs);
    EXPECT_EQ(App->MergeNotice()->Box(), nullptr);
    EXPECT_EQ(NotesOf(*Doc()),
        (TNotes { { "a", "one" }, { "aa", "new" }, { "b", "two\r\nlines mine" }, { "c", "3" } }));
    EXPECT_EQ(Doc()->GetNote(View().CurrentIndex())->Title(), "b");
    EXPECT_EQ(View().Editor().textCursor().position(), View().Editor().Text().size());
    LetTheFollowerLook();
    EXPECT_EQ(Notices.Texts.size(), 1u) << "its own save is no change";

    // Both sides changed the same note: both kept, the box shown, the save done.
    QTest::keyClicks(&View().Editor(), " again");
    WriteNotes(Path, { { "a", "one" }, { "aa", "new" }, { "b", "theirs" }, { "c", "3" } });
    ASSERT_TRUE(Docs().SaveDocAs(nullptr, false));
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_EQ(Doc()->NoteCount(), 5u);
    QMessageBox* box = App->MergeNotice()->Box();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box->text().startsWith(u"Notes changed both here and elsewhere: 1."_qs));
}

} // namespace
