/*
 * Drives the document manager through complete user actions and checks what they leave on disk, in
 * the open document, in the window title and in the message boxes. Each test queues its replies
 * first, file names in Chooser.Answers and button ids in Desktop.Answers, because the manager
 * takes them while the command runs. It then calls a command such as CmFileSaveAs or OpenPath, and
 * afterwards reads Desktop.Messages and Chooser.Seen to learn what was asked. Files live in the
 * fixture's scratch directory, and several tests read them back through a second document, so that
 * a result held only in memory does not pass.
 */
#include "shell/app/KDocManager.h"

#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "AppTestSupport.h"
#include "document/FileSafety.h"
#include "resources/CommandIds.h"
#include "settings/TEditorConfig.h"
#include "tests/formats/TestFiles.h"
#include "tests/shell/ModalScript.h"

using namespace apptest;

namespace {

// Path is filled by OpenNotes and is what later checks compare the document's identity with. A
// test that starts from an untitled document leaves it unset until it calls OpenNotes.
class KDocManagerTest : public TAppFixture {
protected:
    // Writes notes a and b to a fresh file and opens it with template index 0, writable. Opening
    // may itself ask something, so the replies have to be queued before this call. The ASSERT
    // inside leaves only this helper, so after a failed open the calling test still runs on.
    void OpenNotes(const std::string& name = "notes.vel")
    {
        Path = MakeNotesFile(name, { "a", "b" });
        ASSERT_TRUE(Docs().OpenPath(Path, 0, false));
    }
    // Types at the start of note 0, where setPlainText left the cursor, giving "editedtext of a".
    // The text stays in the editor until the view gets vnCommit; IsDirty is already true because
    // the view answers vnIsDirty from the editor's modified flag.
    void Edit()
    {
        View()->Editor->setFocus();
        QTest::keyClicks(View()->Editor, "edited");
        ASSERT_TRUE(Doc()->IsDirty());
    }
    // Looks for a part of the text in every box recorded since Desktop.Messages was last cleared.
    // A test that asks about a later step must clear the list first, or an older box will match.
    bool Shown(const std::string& text) const
    {
        for (const auto& m : Desktop.Messages)
            if (m.Text.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string Path;
};

// A sync tool left a conflict copy beside the file: opening it offers the merge; Yes merges
// and saves, and only then is the copy removed; No leaves both as they were.
TEST_F(KDocManagerTest, ConflictCopiesAreOfferedAndRemovedOnlyOnceSaved)
{
    // Made before the notes file is opened, since the offer comes up during the open. It shares
    // the note "a" with the notes file and adds "c", so a merge gives three notes, not four.
    const std::string copy
        = MakeNotesFile("notes.sync-conflict-20270103-101500-ABCDEFG.vel", { "a", "c" });
    Desktop.Answers = { IDNO };
    OpenNotes();
    EXPECT_TRUE(Shown("has 1 conflict copies left by a sync tool"));
    EXPECT_EQ(Doc()->NoteCount(), 2u);
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_TRUE(std::filesystem::exists(copy));

    Desktop.Messages.clear();
    // Replaces the open document with an untitled one; otherwise opening Path a second time would
    // be refused as already loaded.
    Docs().CmFileNew();
    Desktop.Answers = { IDYES, IDOK }; // merge, acknowledge
    ASSERT_TRUE(Docs().OpenPath(Path, 0, false));
    EXPECT_EQ(Doc()->NoteCount(), 3u) << "a, b and the copy's c";
    EXPECT_FALSE(Doc()->IsDirty()) << "saved with the copy's notes";
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(Shown("Merged 1 conflict copies and removed them"));
    // A separate document reads the file from disk, which shows that the merged notes were saved
    // before the copy was removed.
    TVelDocument check(&VelTemplate);
    ASSERT_TRUE(check.Read(Path));
    EXPECT_EQ(check.NoteCount(), 3u);
}

// The copy has a matching name but no notes in it. Agreeing to the merge therefore ends in a read
// error, which takes the second reply, and the copy has to survive because nothing of it reached
// the document.
TEST_F(KDocManagerTest, AConflictCopyThatCannotBeReadIsNamedAndStays)
{
    const std::string copy = Scratch.Path("notes.sync-conflict-20270103-101500-ABCDEFG.vel");
    std::ofstream(copy) << "Dear Sir,\r\n";
    Desktop.Answers = { IDYES, IDOK }; // merge, acknowledge the read error
    OpenNotes();
    EXPECT_TRUE(Shown("Error reading file\n" + copy + ": Not a notes file of this type"));
    EXPECT_EQ(Doc()->NoteCount(), 2u);
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_TRUE(std::filesystem::exists(copy));
}

// Three rounds with the type box at 0: Cancel writes nothing and keeps the path, OK writes the
// file, and a .csv name raises no question because the extension itself chooses another format.
TEST_F(KDocManagerTest, SaveAsANotesFileUnderAForeignNameAsksFirst)
{
    OpenNotes();
    Chooser.Answers = { { Scratch.Path("notes.txt"), 0 } };
    Desktop.Answers = { IDCANCEL };
    Docs().CmFileSaveAs();
    EXPECT_TRUE(Shown("it will be written as a Vel notes file"));
    EXPECT_FALSE(std::filesystem::exists(Scratch.Path("notes.txt")));
    EXPECT_EQ(Doc()->GetDocPath(), Path);
    Desktop.Messages.clear();
    Chooser.Answers = { { Scratch.Path("notes.txt"), 0 } };
    Desktop.Answers = { IDOK };
    Docs().CmFileSaveAs();
    EXPECT_TRUE(std::filesystem::exists(Scratch.Path("notes.txt")));
    // The last check wants no box at all, so the question from the round before must be gone.
    Desktop.Messages.clear();
    Chooser.Answers = { { Scratch.Path("plain.csv"), 0 } }; // a name of its own type: no question
    Docs().CmFileSaveAs();
    EXPECT_TRUE(Desktop.Messages.empty());
}

// The target folder does not exist, so the write fails after a new path and a new type were
// chosen. Path, template, changed flag, title and recent list must all be as before; the second
// half shows that the same properties do move when the save succeeds.
TEST_F(KDocManagerTest, FailedSaveAsPutsEveryPropertyBack)
{
    OpenNotes();
    Edit();
    Chooser.Answers = { { Scratch.Path("missing/dir/copy.crd"), 1 } };
    Docs().CmFileSaveAs();
    EXPECT_EQ(Doc()->GetDocPath(), Path);
    EXPECT_EQ(Doc()->GetTemplate(), &VelTemplate);
    EXPECT_TRUE(Doc()->IsDirty());
    EXPECT_EQ(Frame()->windowTitle(), "notes.vel - Vel");
    // Opening through OpenPath adds no entry, so a count of zero means that the failed save added
    // none either.
    EXPECT_EQ(Docs().RecentFiles().Count(), 0u);
    // The dialog offered Vel, Cardfile and CSV, not Autosave.
    ASSERT_EQ(Chooser.Seen.size(), 1u);
    EXPECT_EQ(Chooser.Seen[0].Templates.size(), 3u);

    Chooser.Answers = { { Scratch.Path("copy.csv"), 2 } };
    Docs().CmFileSaveAs();
    EXPECT_EQ(Doc()->GetDocPath(), Scratch.Path("copy.csv"));
    EXPECT_EQ(Doc()->GetTemplate(), &CsvTemplate);
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_EQ(Frame()->windowTitle(), "copy.csv - Vel");
    ASSERT_EQ(Docs().RecentFiles().Count(), 1u);
    EXPECT_EQ(Docs().RecentFiles().Entry(0), Scratch.Path("copy.csv"));
}

// Save As onto the document's own file saves it there; opening that file again is refused.
TEST_F(KDocManagerTest, SaveAsOntoItsOwnFileSavesAndOpeningItAgainIsRefused)
{
    OpenNotes();
    Edit();
    Chooser.Answers = { { Path, 0 } };
    Docs().CmFileSaveAs();
    EXPECT_FALSE(Shown("Document already loaded."));
    EXPECT_EQ(Doc()->GetDocPath(), Path);
    EXPECT_FALSE(Doc()->IsDirty());
    TVelDocument check(&VelTemplate);
    ASSERT_TRUE(check.Read(Path));
    // Ends the test if the file came back empty, as the next line uses note 0 without a null
    // check.
    ASSERT_GT(check.NoteCount(), 0u);
    EXPECT_TRUE(check.GetNote(0)->Text().starts_with("edited"));
    Desktop.Messages.clear();
    // Kept to show that the refused open leaves the very same document object in place, not an
    // equal one read again.
    TVelDocument* open = Doc();
    EXPECT_FALSE(Docs().OpenPath(Path, 0, false));
    EXPECT_TRUE(Shown("Document already loaded."));
    EXPECT_EQ(Doc(), open);
}

// Write saves a copy and Insert reads one in; neither may turn the document into that file. The
// document stays changed after Write, because its own file still lacks the edit.
TEST_F(KDocManagerTest, WriteAndInsertLeaveTheIdentityAlone)
{
    OpenNotes();
    Edit();
    Chooser.Answers = { { Scratch.Path("written.crd"), 1 } };
    Docs().CmWrite();
    EXPECT_TRUE(std::filesystem::exists(Scratch.Path("written.crd")));
    EXPECT_EQ(Doc()->GetDocPath(), Path);
    EXPECT_EQ(Doc()->GetTemplate(), &VelTemplate);
    EXPECT_TRUE(Doc()->IsDirty());
    EXPECT_EQ(Frame()->windowTitle(), "notes.vel - Vel");
    EXPECT_EQ(Docs().RecentFiles().Count(), 0u) << "a written copy is no recent file";

    Chooser.Answers = { { Scratch.Path("written.crd"), 1 } };
    Docs().CmInsert();
    // The written copy holds a and b too, so 2 + 2 = 4: Insert adds notes with equal titles again
    // instead of merging them.
    EXPECT_EQ(Doc()->NoteCount(), 4u);
    EXPECT_EQ(Doc()->GetDocPath(), Path);
    EXPECT_EQ(Doc()->GetTemplate(), &VelTemplate);
    EXPECT_TRUE(Doc()->IsDirty());
    EXPECT_EQ(Frame()->windowTitle(), "notes.vel - Vel");
}

// The document reads without a word; the manager says why an insert failed, once, and the
// document keeps its notes and identity.
TEST_F(KDocManagerTest, FailedInsertIsShownByTheManagerAndChangesNothing)
{
    OpenNotes();
    // The count before the insert, so that a partly applied read would show up below.
    const unsigned notes = Doc()->NoteCount();
    std::ofstream(Scratch.Path("letter.crd")) << "Dear Sir,\r\n";
    Chooser.Answers = { { Scratch.Path("letter.crd"), 1 } };
    Docs().CmInsert();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error reading file\n" + Scratch.Path("letter.crd") + ": Not a notes file of this type");
    EXPECT_EQ(Desktop.Beeps, std::vector<int> { MB_ICONEXCLAMATION });
    EXPECT_EQ(Doc()->NoteCount(), notes);
    EXPECT_EQ(Doc()->GetDocPath(), Path);
    EXPECT_EQ(Doc()->GetTemplate(), &VelTemplate);
    EXPECT_FALSE(Doc()->IsDirty());
}

TEST_F(KDocManagerTest, TypedExtensionDecidesTheFormatOverTheTypeBox)
{
    OpenNotes();
    // Reads the file strictly as the given type and gives its note count, or 0 if the read fails.
    // A result of 2 thus proves both the format and the content.
    const auto readsAs = [](TDocTemplate& type, const std::string& path) {
        TVelDocument copy(&type);
        return copy.Read(path) ? copy.NoteCount() : size_t(0);
    };
    // The type box left at Vel (0) in both: the names decide.
    Chooser.Answers = { { Scratch.Path("copy.csv"), 0 } };
    Docs().CmWrite();
    EXPECT_EQ(readsAs(CsvTemplate, Scratch.Path("copy.csv")), 2u);
    EXPECT_EQ(Doc()->GetTemplate(), &VelTemplate);
    // The box still says 0, yet .crd makes this a Cardfile save. Being a Save As, it also changes
    // the document's template and path, unlike the Write before it.
    Chooser.Answers = { { Scratch.Path("newdoc.crd"), 0 } };
    Docs().CmFileSaveAs();
    EXPECT_EQ(Doc()->GetTemplate(), &CardfileTemplate);
    EXPECT_EQ(readsAs(CardfileTemplate, Scratch.Path("newdoc.crd")), 2u);
    // A name of no known type keeps the box's choice.
    Chooser.Answers = { { Scratch.Path("plain.txt"), 2 } };
    Docs().CmWrite();
    EXPECT_EQ(readsAs(CsvTemplate, Scratch.Path("plain.txt")), 2u);
    // Each dialog started on the document's own file.
    ASSERT_EQ(Chooser.Seen.size(), 3u);
    EXPECT_EQ(Chooser.Seen[0].StartPath, Path);
    EXPECT_EQ(Chooser.Seen[1].StartPath, Path);
    // Only the Save As moved the document, so this third dialog starts at the new file while the
    // second one still started at Path.
    EXPECT_EQ(Chooser.Seen[2].StartPath, Scratch.Path("newdoc.crd"));
}

// No answers are queued, so the chooser cancels each dialog, but it records the data first. That
// is enough to see how the box was preset without writing anything.
TEST_F(KDocManagerTest, EncryptBoxStartsFromTheDocument)
{
    Docs().CmFileNew();
    Doc()->SetEncrypted(true);
    Docs().CmFileSaveAs(); // cancelled
    ASSERT_EQ(Chooser.Seen.size(), 1u);
    EXPECT_TRUE(Chooser.Seen[0].Encrypt) << "untitled: the document's own flag";
    EXPECT_TRUE(Doc()->IsEncrypted());
    Desktop.Answers = { IDNO }; // discard the untitled document
    OpenNotes();
    Doc()->SetEncrypted(true);
    Docs().CmFileSaveAs();
    EXPECT_TRUE(Chooser.Seen[1].Encrypt) << "with a path too: a copy keeps the protection";
    Doc()->SetEncrypted(false);
    Docs().CmWrite();
    EXPECT_FALSE(Chooser.Seen[2].Encrypt);
}

TEST_F(KDocManagerTest, CopiesOfAnEncryptedDocumentAreEncryptedUnlessAPlainOneIsAgreedTo)
{
    OpenNotes();
    // A marker text. The search at the end looks for it in the scratch directory to find each file
    // that holds the notes unencrypted.
    Doc()->SetNoteText(0, "the plaintext");
    Doc()->SetEncrypted(true);
    Doc()->SetPassword("pw");
    ASSERT_TRUE(Doc()->Commit(false));
    // Opens the file below the document level with the given password and accepts it only if it
    // reads without error, is marked encrypted and uses the strong protection. A plain file fails
    // on the Encrypted flag even though it reads well.
    const auto readsWith = [](const std::string& path, const char* password) {
        TVelFile file;
        // The comma expression stores the password and then returns true, meaning that one was
        // given.
        file.AskPassword = [&](std::string& pw) { return pw = password, true; };
        const int result = file.ReadNative(path).FileCode;
        file.Notes.Flush();
        return result == frOk && file.Encrypted && file.Protection == TProtection::Strong;
    };
    // Write and Save As with the box as shown: encrypted, same password, strong.
    Chooser.Answers = { { Scratch.Path("written.vel"), 0 } };
    Docs().CmWrite();
    EXPECT_TRUE(readsWith(Scratch.Path("written.vel"), "pw"));
    Chooser.Answers = { { Scratch.Path("saved.vel"), 0 } };
    Docs().CmFileSaveAs();
    EXPECT_EQ(Doc()->GetDocPath(), Scratch.Path("saved.vel"));
    EXPECT_TRUE(readsWith(Scratch.Path("saved.vel"), "pw"));
    EXPECT_TRUE(Desktop.Messages.empty());

    // The box cleared, or a format without encryption: asked once; Cancel writes nothing.
    struct TCase {
        std::string Name;
        int Selected;
        std::optional<bool> Encrypt;
    };
    // Two ways to a plain copy: plain.vel has the box cleared, while plain.csv leaves the box as
    // shown but picks type 2, which cannot hold encryption. Each runs twice, first refused and
    // then agreed to.
    for (const TCase& c : { TCase { "plain.vel", 0, false }, TCase { "plain.csv", 2, {} } }) {
        const std::string path = Scratch.Path(c.Name);
        Desktop.Messages.clear();
        Desktop.Answers = { IDCANCEL };
        Chooser.Answers = { { path, c.Selected, false, c.Encrypt } };
        Docs().CmWrite();
        ASSERT_EQ(Desktop.Messages.size(), 1u) << c.Name;
        EXPECT_EQ(Desktop.Messages[0].Text,
            "The copy will not be encrypted: anyone who can read the file can read its notes.");
        EXPECT_FALSE(std::filesystem::exists(path)) << c.Name;
        Desktop.Answers = { IDOK };
        Chooser.Answers = { { path, c.Selected, false, c.Encrypt } };
        Docs().CmWrite();
        EXPECT_TRUE(std::filesystem::exists(path)) << c.Name;
        EXPECT_TRUE(Doc()->IsEncrypted()) << "a written copy leaves the document as it was";
    }
    // The fixture points TMP and XDG_STATE_HOME at this directory as well, so working copies left
    // there would be listed too. notes.vel, written.vel and saved.vel must be absent; only the two
    // copies agreed to may appear.
    EXPECT_EQ(FilesHolding(Scratch.Path(""), "the plaintext"),
        (std::vector { Scratch.Path("plain.csv"), Scratch.Path("plain.vel") }));
}

// First opens a file with the read-only box ticked, then tries an unreadable one in three ways.
// Each way must leave the same document open, still changed, and show a single kind of error.
TEST_F(KDocManagerTest, OpenDialogReadOnlyBoxAndFailedOpen)
{
    Docs().CmFileNew();
    Desktop.Answers = {};
    const std::string other = MakeNotesFile("other.vel", { "x" });
    Chooser.Answers = { { other, 0, true } };
    Docs().CmFileOpen();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), other);
    EXPECT_TRUE(Doc()->IsReadOnly());
    // One more than the three types that Save As offers.
    EXPECT_EQ(Chooser.Seen[0].Templates.size(), 4u);
    EXPECT_EQ(Docs().RecentFiles().Entry(0), other);
    // A file that cannot be read: reported, and the open document stays as it was, even
    // when its changes were to be discarded, by every way of opening.
    std::ofstream(Scratch.Path("bad.vel")) << "not notes";
    // Lifts the read-only state from the dialog so that the document can be changed. With "kept"
    // added to "x" it has two notes, the count checked after every attempt.
    Doc()->SetReadOnly(false);
    Doc()->AddNote(std::make_unique<TVelNote>("kept", "typed"));
    // Queues No, to discard the changes, and then opens bad.vel: 0 uses the dialog, 1 the first
    // recent file, 2 the path directly. For way 1 the file added last has to be the first entry,
    // ahead of other.vel.
    const auto open = [&](int way) {
        Desktop.Answers = { IDNO };
        if (way == 0) {
            Chooser.Answers = { { Scratch.Path("bad.vel"), 0 } };
            Docs().CmFileOpen();
        } else if (way == 1) {
            Docs().RecentFiles().Add(Scratch.Path("bad.vel"));
            Docs().ProcessCommand(CM_RECENTFILE1);
        } else {
            EXPECT_FALSE(Docs().OpenPath(Scratch.Path("bad.vel"), 0, false));
        }
    };
    for (int way = 0; way < 3; ++way) {
        const TVelDocument* before = Doc();
        Desktop.Messages.clear();
        open(way);
        EXPECT_TRUE(Shown("Error reading file")) << way;
        EXPECT_FALSE(Shown("Unable to open document."))
            << way << ": one box, the one that says why";
        // An ASSERT, since the lines after it use the document and mean nothing if it was
        // replaced.
        ASSERT_EQ(Doc(), before) << way;
        EXPECT_EQ(Doc()->GetDocPath(), other);
        EXPECT_TRUE(Doc()->IsDirty()) << way;
        EXPECT_EQ(Doc()->NoteCount(), 2u) << way;
        EXPECT_NE(Docs().GetCurrentView(), nullptr);
    }
}

// The file name has a non-ASCII letter, so the prompt and the error text must both carry it
// through unharmed. A wrong password must leave the open document alone.
TEST_F(KDocManagerTest, PasswordPromptNamesTheFileAndAWrongOneSaysSo)
{
    const std::string locked = Scratch.Path("locked ü.vel");
    {
        TVelDocument doc(&VelTemplate);
        doc.AddNote(std::make_unique<TVelNote>("a", "b"));
        doc.SetEncrypted(true);
        doc.SetPassword("right");
        ASSERT_TRUE(doc.Write(locked, TVelDocument::TWriteMode::Document));
    }
    OpenNotes();
    const TVelDocument* before = Doc();
    bool named = false;
    // Set up before OpenPath, which does not return until the prompt has been answered. The script
    // notes whether some label names the file, types a wrong password and accepts the dialog with
    // Return.
    modal::WhenModal([&](QDialog& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            named
                = named || label->text() == QString::fromStdString("Password for " + locked + ":");
        modal::Retype(modal::Field(dialog, "&Password"), "wrong");
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_FALSE(Docs().OpenPath(locked, 0, false));
    EXPECT_TRUE(named);
    EXPECT_TRUE(
        Shown("Error reading file\n" + locked + ": The password is wrong, or none was given"));
    EXPECT_FALSE(Shown("Unable to open document.")) << "the one box said why";
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(Doc()->GetDocPath(), Path);
}

// CanClose is asked twice, with the user cancelling and then with a save that fails because the
// directory is gone. In both cases it must refuse and the document must stay changed.
TEST_F(KDocManagerTest, ClosingAChangedDocumentNeverLosesIt)
{
    OpenNotes();
    Edit();
    // Cancel keeps it.
    Desktop.Answers = { IDCANCEL };
    EXPECT_FALSE(Docs().CanClose());
    EXPECT_TRUE(Doc()->IsDirty());
    // A failed save asks again; Cancel then keeps the document, still changed.
    std::filesystem::remove_all(Scratch.Dir);
    // Yes tries the save, OK acknowledges the write error, and Cancel answers the question when it
    // comes again.
    Desktop.Answers = { IDYES, IDOK, IDCANCEL };
    EXPECT_FALSE(Docs().CanClose());
    EXPECT_TRUE(Shown("Error writing file"));
    // The messages are not cleared between the two calls: one question from the first CanClose and
    // two from the second make three.
    EXPECT_EQ(
        std::count_if(Desktop.Messages.begin(), Desktop.Messages.end(),
            [](const auto& m) { return m.Text.find("has been changed") != std::string::npos; }),
        3);
    EXPECT_TRUE(Doc()->IsDirty());
    std::filesystem::create_directories(Scratch.Dir);
}

// The document has no path, so answering Yes cannot save directly; the manager has to ask for a
// name with a save dialog, and closing is allowed once that save is done.
TEST_F(KDocManagerTest, UntitledDocumentSavedOnCloseGoesThroughSaveAs)
{
    Docs().CmFileNew();
    Doc()->AddNote(std::make_unique<TVelNote>("n", "t"));
    Desktop.Answers = { IDYES };
    Chooser.Answers = { { Scratch.Path("kept.vel"), 0 } };
    EXPECT_TRUE(Docs().CanClose());
    ASSERT_EQ(Chooser.Seen.size(), 1u);
    EXPECT_EQ(Chooser.Seen[0].Kind, TFileDialogData::TKind::Save);
    EXPECT_TRUE(std::filesystem::exists(Scratch.Path("kept.vel")));
    EXPECT_FALSE(Doc()->IsDirty());
}

// Works on a list of its own, and none of the files need exist. "/not" begins the text
// "/notes/a.vel" but is not its folder, so the full path stays; "/Notes" and "/notes" differ by
// case; a trailing slash on the directory changes nothing.
TEST_F(KDocManagerTest, RecentFileItemsAreRelativeToTheWorkingDirectory)
{
    struct TCase {
        const char* Entry;
        const char* Cwd;
        // The ampersand makes the digit after it the item's shortcut key, so it belongs to the
        // expected text.
        const char* Shown;
    };
    // clang-format off
    const TCase cases[] = {
        { "/notes/a.vel", "/notes", "&1 a.vel" },
        { "/notes/a.vel", "/notes/", "&1 a.vel" },
        { "/notes/a.vel", "/not", "&1 /notes/a.vel" },
        { "/notes/sub/a.vel", "/notes", "&1 sub/a.vel" },
        { "/Notes/a.vel", "/notes", "&1 /Notes/a.vel" },
        { "/notes/a.vel", "/", "&1 notes/a.vel" },
    };
    // clang-format on
    for (const TCase& c : cases) {
        // A new list for each case keeps the entry first and therefore numbered 1.
        TKHistoryList list(4, false);
        list.Add(c.Entry);
        EXPECT_EQ(
            KDocManager::RecentFileMenuTexts(list, c.Cwd), std::vector<std::string>({ c.Shown }))
            << c.Entry << " in " << c.Cwd;
    }
}

// The path is added by hand because OpenPath does not record it. The command enters through the
// frame, so its routing to the manager is covered as well.
TEST_F(KDocManagerTest, RecentFileOfTheOpenDocumentKeepsIt)
{
    OpenNotes();
    Docs().RecentFiles().Add(Path);
    TVelDocument* open = Doc();
    Frame()->ProcessCommand(CM_RECENTFILE1);
    EXPECT_TRUE(Shown("Document already loaded."));
    EXPECT_EQ(Doc(), open);
}

TEST_F(KDocManagerTest, CommandLineOpensItsFileOrANewDocument)
{
    const std::string path = MakeNotesFile("Notes.VEL", { "a" });
    // The two switches are passed over and the first file name is the one opened; the second name
    // has no effect. Relative names are resolved against the scratch directory.
    App->SetCommandLine(ParseCommandLine({ "-x", "-y", "Notes.VEL", "other.vel" }, Scratch.Dir));
    Frame()->ProcessCommand(CM_COMMANDLINE);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetDocPath(), path);
    EXPECT_EQ(Frame()->windowTitle(), "Notes.VEL - Vel");

    // A file still to be made: a new document that saves there, without an error box.
    App->SetCommandLine(ParseCommandLine({ "missing.vel" }, Scratch.Dir));
    // The scratch directory exists, so the missing file becomes an empty document carrying its
    // name. In the last case the folder is missing as well, which turns the same command into a
    // read error.
    App->CmCommandLine();
    EXPECT_FALSE(Shown("Error reading file"));
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetTitle(), "missing.vel");
    EXPECT_EQ(Doc()->NoteCount(), 0u);
    // A folder that does not exist: nothing can be made there, so the read error says why.
    App->SetCommandLine(ParseCommandLine({ "no/such/folder.vel" }, Scratch.Dir));
    App->CmCommandLine();
    EXPECT_TRUE(Shown("Error reading file"));
}

// Checks both sides of the due time, then a tick whose copy cannot be written.
TEST_F(KDocManagerTest, AutosaveTickWritesOnlyADueChangedDocument)
{
    OpenNotes();
    Edit();
    // Moves the typed text from the editor into note 0, so that the change is in the document
    // itself before the ticks.
    Doc()->NotifyViews(vnCommit, 0);
    // Five minutes are 5 * 60 = 300 seconds after the save time: at 299 nothing is written, at 300
    // the copy appears.
    EditorConfig.SavePeriod = 5;
    const std::string copy = Doc()->AutosaveCopyName();
    Docs().AutosaveTick(Doc()->GetSaveTime() + 299);
    EXPECT_FALSE(std::filesystem::exists(copy));
    Docs().AutosaveTick(Doc()->GetSaveTime() + 300);
    EXPECT_TRUE(std::filesystem::exists(copy));
    std::filesystem::remove(copy);

    // A copy that cannot be written: the manager says why, once, and the document stays changed.
    const std::string blocked = Scratch.Path("file");
    // An ordinary file where a folder is needed: creating "file/state" below it fails with
    // ENOTDIR, the error expected in the message.
    std::ofstream(blocked) << "where the state folder's base should be";
    // The text is copied because the next setenv may invalidate the pointer that getenv gave.
    // Later the pointer only tells whether the variable was set at all.
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string kept = state ? state : "";
    ::setenv("XDG_STATE_HOME", (blocked + "/state").c_str(), 1);
    ResetFileSafety();
    Desktop.Messages.clear();
    Docs().AutosaveTick(Doc()->GetSaveTime() + 300);
    // Asked for while the variable still points below the blocked file, since the message names
    // the copy at that place.
    const std::string name = Doc()->AutosaveCopyName();
    // Restored ahead of the assertions, so that a failing ASSERT cannot return early and leave the
    // process with the blocked state folder.
    state ? ::setenv("XDG_STATE_HOME", kept.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
    ResetFileSafety();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(
        Desktop.Messages[0].Text, "Error writing file\n" + name + ": " + std::strerror(ENOTDIR));
    EXPECT_TRUE(Doc()->IsDirty());
}

} // namespace
