/*
 * Tests the notes document from note edits in memory to saves, backups and recovery copies on
 * disk. Most tests build a document for a file type, give it a scripted desktop and a path, change
 * it, and then look at the events a view received, the messages shown and the files left behind.
 * The fixture points the temporary and state directories into a scratch directory, so the tests
 * write their files there. Open and Commit return only success or failure; the cause stays in the
 * document's result. A failed save shows its message itself, while a failed open waits for
 * ShowReadFailure.
 */
#include "document/TVelDocument.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordPrompts.h"
#include "document/TView.h"
#include "formats/FileResult.h"
#include "frontend/TKScriptedDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "tests/SaveTemps.h"

namespace {

using TEvent = std::pair<int, std::intptr_t>;

class TRecordingView : public TView {
public:
    using TView::TView;
    bool Notify(int event, std::intptr_t item) override
    {
        // Answered without being logged, so the event lists below hold only what the document told
        // the view and not how often it asked.
        if (event == vnIsDirty)
            return HoldsEdits;
        if (event == TVelDocument::vnNoteMoved) {
            // For this event the item is a pointer to the move record, passed as an integer. The
            // positions are copied out, so nothing here depends on the record outlasting the call;
            // tests compare Moves and not the address that lands in Events.
            const auto* move = reinterpret_cast<const TVelDocument::TNoteMove*>(item);
            Moves.emplace_back(move->Old, move->New);
        }
        if (event == vnCommit || event == vnRevert)
            HoldsEdits = false;
        Events.emplace_back(event, item);
        return true;
    }
    // Stands for text typed into an editor and not yet stored in its note.
    std::optional<TPendingText> PendingText() const override { return Pending; }
    std::vector<TEvent> Events;
    std::vector<std::pair<int, int>> Moves;
    bool HoldsEdits = false;
    std::optional<TPendingText> Pending;
};

// A file that cannot be opened reads as an empty string, so comparing with known contents also
// proves that the file is there.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<TVelNote> Note(const char* title, const char* text = "")
{
    return std::make_unique<TVelNote>(title, text);
}

std::vector<std::string> Titles(const TVelDocument& doc)
{
    std::vector<std::string> titles;
    for (const TVelNote* note : doc.GetNotes())
        titles.push_back(note->Title());
    return titles;
}

// A scratch directory as TMP and as the state directory's base, a scripted desktop and no password
// prompts.
class VelDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "veldocXXXXXX";
        // mkdtemp fills in the X's in place, so pattern is the real directory name from here on.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Scratch = pattern + "/";
        Tmp = Scratch + "tmp";
        ::mkdir(Tmp.c_str(), 0700);
        ::setenv("TMP", Tmp.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (Scratch + "state").c_str(), 1);
        // Comes after the variables are set, so the file code works with this test's directories.
        // Tests that change the variables later call it again.
        ResetFileSafety();
    }
    void TearDown() override
    {
        ::unsetenv("XDG_STATE_HOME");
        // Called once the variable is gone, so this test's state directory is not carried into the
        // next one.
        ResetFileSafety();
    }
    // A saved native file with the given titles.
    std::string SaveFile(const char* name, std::initializer_list<const char*> titles)
    {
        // A document of its own, gone on return, so the test that opens the file starts with
        // nothing carried over from the writer.
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetDocPath(Scratch + name);
        for (const char* title : titles)
            doc.AddNote(Note(title, "text"));
        // Not an ASSERT, because the fatal assertions work only in functions that return void.
        EXPECT_TRUE(doc.Commit(false));
        return Scratch + name;
    }
    std::string Scratch;
    std::string Tmp;
    TKScriptedDesktop Desktop;
};

TEST_F(VelDocument, NoteOperationsKeepOrderAndTellTheViews)
{
    TVelDocument doc;
    doc.SetUser(&Desktop);
    TRecordingView view(doc);
    EXPECT_EQ(doc.AddNote(Note("b")), 0);
    // AddNote returns the place the note took in title order: "a" goes in front of "b", so the
    // answer is 0 again.
    EXPECT_EQ(doc.AddNote(Note("a")), 0);
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "a", "b" }));
    // The second add sends vnDirtyChanged again although the document was already changed. The
    // event means that a change was made, not that the flag flipped.
    const std::vector<TEvent> added
        = { { TVelDocument::vnNoteAdded, 0 }, { TVelDocument::vnDirtyChanged, 1 },
              { TVelDocument::vnNoteAdded, 0 }, { TVelDocument::vnDirtyChanged, 1 } };
    EXPECT_EQ(view.Events, added);
    EXPECT_EQ(doc.AddNote(nullptr), -1);

    doc.SetDirty(false);
    view.Events.clear();
    // Where the caret stands is not part of what counts as a change: it is stored in the note, but
    // the document stays clean and no view is told.
    doc.SetNoteCaret(1, 3);
    EXPECT_EQ(doc.GetNote(1)->Caret(), 3u);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_TRUE(view.Events.empty());

    doc.SetNoteText(1, "body");
    EXPECT_EQ(doc.GetNote(1)->Text(), "body");
    EXPECT_TRUE(doc.IsOwnDirty());

    EXPECT_EQ(doc.RenameNote(0, "c"), 1); // a, b -> b, c
    // One rename gives one move from 0 to 1. A view that remembers a note by its position needs
    // this to follow it.
    EXPECT_EQ(view.Moves, (std::vector<std::pair<int, int>> { { 0, 1 } }));
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "b", "c" }));

    view.Events.clear();
    doc.DeleteNote(0);
    const std::vector<TEvent> deleted
        = { { TVelDocument::vnNoteDeleted, 0 }, { TVelDocument::vnDirtyChanged, 1 } };
    EXPECT_EQ(view.Events, deleted);
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "c" }));

    EXPECT_EQ(doc.GetNote(-1), nullptr);
    EXPECT_EQ(doc.GetNote(1), nullptr);
    doc.DeleteNote(5); // out of range: ignored
    EXPECT_EQ(doc.RenameNote(-1, "x"), -1);
    // Neither the delete at 5 nor the rename at -1 touched the one note left.
    EXPECT_EQ(doc.NoteCount(), 1u);
}

// Many texts at once: each note that changed is told, the dirty flag once; an unchanged text or
// a position out of range changes and tells nothing.
TEST_F(VelDocument, NoteTextsInOneBatchTellTheViewsOnce)
{
    TVelDocument doc;
    for (const char* title : { "a", "b", "c" })
        doc.AddNote(Note(title, "old"));
    doc.SetDirty(false);
    // Attached after the notes are in and the flag is cleared, so its log starts empty.
    TRecordingView view(doc);
    // The first entry repeats the text note 0 already has and the second names a position that
    // does not exist, so the whole batch comes to nothing.
    doc.SetNoteTexts({ { 0, "old" }, { 7, "x" } });
    EXPECT_TRUE(view.Events.empty());
    EXPECT_FALSE(doc.IsDirty());
    doc.SetNoteTexts({ { 0, "new a" }, { 1, "old" }, { 2, "new c" } });
    // Note 1 is given the text it already holds, so only 0 and 2 are reported, followed by a
    // single dirty event for the batch.
    const std::vector<TEvent> expected = { { TVelDocument::vnNoteChanged, 0 },
        { TVelDocument::vnNoteChanged, 2 }, { TVelDocument::vnDirtyChanged, 1 } };
    EXPECT_EQ(view.Events, expected);
    EXPECT_TRUE(doc.IsOwnDirty());
    EXPECT_EQ(doc.GetNote(0)->Text(), "new a");
    EXPECT_EQ(doc.GetNote(1)->Text(), "old");
    EXPECT_EQ(doc.GetNote(2)->Text(), "new c");
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "a", "b", "c" }));
}

TEST_F(VelDocument, EncryptionAndPasswordMarkDirtyOnlyWhenChanged)
{
    TVelDocument doc;
    doc.SetUser(&Desktop);
    doc.SetPassword("Secret");
    doc.SetDirty(false);
    // The same password again is no change, so the flag stays clear.
    doc.SetPassword("Secret");
    EXPECT_FALSE(doc.IsDirty());
    doc.SetPassword("secret"); // letter case counts
    EXPECT_TRUE(doc.IsDirty());

    doc.SetDirty(false);
    doc.SetEncrypted(true);
    EXPECT_TRUE(doc.IsEncrypted());
    // Switching encryption on emptied the password, so "secret" is gone and has to be set anew.
    EXPECT_EQ(doc.GetPassword(), "");
    EXPECT_TRUE(doc.IsDirty());
    doc.SetDirty(false);
    // Already on, so this call changes nothing and does not mark the document.
    doc.SetEncrypted(true);
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(VelDocument, BecomingReadOnlyCommitsTheViewAndLeavesTheDocumentClean)
{
    TVelDocument doc;
    doc.SetUser(&Desktop);
    TRecordingView view(doc);
    doc.AddNote(Note("a"));
    // Both the document and its view now have something unsaved, and both must be clean
    // afterwards.
    view.HoldsEdits = true;
    view.Events.clear();
    doc.SetReadOnly(true);
    // The order matters to a view: it first learns that the document is read-only, then hands over
    // its edits, and only then hears that the document is clean.
    const std::vector<TEvent> expected = { { TVelDocument::vnReadOnlyChanged, 1 }, { vnCommit, 0 },
        { TVelDocument::vnDirtyChanged, 0 } };
    EXPECT_EQ(view.Events, expected);
    // The document has no path, so clean here does not mean that the note was written anywhere.
    EXPECT_FALSE(doc.IsDirty());
    doc.SetReadOnly(false);
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_EQ(view.Events.back(), TEvent(TVelDocument::vnReadOnlyChanged, 0));
}

TEST_F(VelDocument, NamedProperties)
{
    TVelDocument doc;
    doc.SetUser(&Desktop);
    // clang-format off
    const struct { const char* Name; int Index; int Flags; } names[] = {
        { "ReadOnly", 11, pfGetText | pfGetBinary | pfSettable },
        { "Encrypted", 12, pfGetText | pfGetBinary | pfSettable },
        { "Password", 13, pfGetText | pfSettable },
        { "SaveTime", 14, pfGetBinary | pfSettable },
        { "StoragePath", 4, pfGetText | pfSettable },
        { "FileFormat", 0, 0 },
    };
    // clang-format on
    for (const auto& n : names) {
        // The base document owns indexes 1 to 10, such as StoragePath at 4, and this class goes on
        // from 11. "FileFormat" is unknown, so it gets index 0, which has no flags.
        EXPECT_EQ(doc.FindProperty(n.Name), n.Index) << n.Name;
        EXPECT_EQ(doc.PropertyFlags(n.Index), n.Flags) << n.Name;
        if (n.Index) {
            EXPECT_EQ(doc.PropertyName(n.Index), n.Name);
        }
    }
    EXPECT_EQ(doc.PropertyCount(), 14);
    EXPECT_EQ(doc.PropertyFlags(15), 0);
    EXPECT_EQ(doc.PropertyName(15), "");

    char text[8];
    EXPECT_EQ(doc.GetProperty(11, text, sizeof text), 5);
    EXPECT_STREQ(text, "FALSE");
    const uint32_t on = 1;
    EXPECT_TRUE(doc.SetProperty(11, &on));
    EXPECT_TRUE(doc.IsReadOnly());
    // Three bytes hold two characters and the terminator, so "TRUE" is cut to "TR" and 2 is
    // returned.
    EXPECT_EQ(doc.GetProperty(11, text, 3), 2);
    EXPECT_STREQ(text, "TR");
    uint32_t flag = 0;
    // A size of 0 asks for the binary form, which always fills four bytes here whatever the size
    // says.
    EXPECT_EQ(doc.GetProperty(11, &flag, 0), 4);
    EXPECT_EQ(flag, 1u);

    EXPECT_TRUE(doc.SetProperty(13, "pw"));
    // The password's flags lack pfGetBinary, so asking for its binary form writes nothing and
    // returns 0.
    EXPECT_EQ(doc.GetProperty(13, &flag, 0), 0);
    EXPECT_EQ(doc.GetProperty(13, text, sizeof text), 2);
    EXPECT_STREQ(text, "pw");

    const int32_t when = 123456;
    EXPECT_TRUE(doc.SetProperty(14, &when));
    int32_t saveTime = 0;
    EXPECT_EQ(doc.GetProperty(14, &saveTime, 0), 4);
    EXPECT_EQ(saveTime, when);
    // The save time is the reverse case: it has a binary form of four bytes but no text form.
    EXPECT_EQ(doc.GetProperty(14, text, sizeof text), 0);
    EXPECT_FALSE(doc.SetProperty(15, &when));
}

TEST_F(VelDocument, RestoreStatePutsBackTheIdentityAndTellsTheViews)
{
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    TRecordingView view(doc);
    doc.SetDocPath("/old/WORK.VEL");
    doc.SetEncrypted(true);
    doc.SetPassword("pw");
    const int32_t when = 1000;
    doc.SetProperty(14, &when);
    doc.SetReadOnly(true); // clean from here
    // Takes down path, template, encryption, password, read-only state and save time. The lines
    // that follow change several of these, so the restore has something to undo.
    doc.SaveState();

    doc.SetReadOnly(false);
    doc.SetDocPath("/new/OTHER.csv");
    doc.SetTemplate(&CsvTemplate);
    doc.SetEncrypted(false);
    doc.AddNote(Note("x"));
    view.Events.clear();
    doc.RestoreState();

    EXPECT_EQ(doc.GetDocPath(), "/old/WORK.VEL");
    EXPECT_EQ(doc.GetTitle(), "WORK.VEL");
    EXPECT_EQ(doc.GetTemplate(), &VelTemplate);
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassword(), "pw");
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_EQ(doc.GetSaveTime(), when);
    EXPECT_FALSE(doc.IsDirty());
    // Restoring uses up the saved state, so a second restore needs a new SaveState first.
    EXPECT_EQ(doc.GetSavedState(), nullptr);
    ASSERT_GE(view.Events.size(), 2u);
    // Earlier events may differ, so only the last two are fixed: read-only is announced first and
    // the dirty flag last.
    EXPECT_EQ(view.Events[view.Events.size() - 2], TEvent(TVelDocument::vnReadOnlyChanged, 1));
    EXPECT_EQ(view.Events.back(), TEvent(TVelDocument::vnDirtyChanged, 0));

    doc.SaveState();
    // Drops the saved state without applying it, for an operation that went through.
    doc.DiscardState();
    EXPECT_EQ(doc.GetSavedState(), nullptr);
}

TEST_F(VelDocument, FailedReadShowsOneMessageAndFailsTheOpen)
{
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    TRecordingView view(doc);
    doc.SetDocPath(Scratch + "missing.vel");
    EXPECT_FALSE(doc.Open(0));
    EXPECT_TRUE(Desktop.Messages.empty()); // the caller shows why, as the program's callers do
    doc.ShowReadFailure();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error reading file\n" + Scratch + "missing.vel: No such file or directory");
    EXPECT_EQ(Desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(Desktop.Beeps, std::vector<int> { MB_ICONEXCLAMATION });
    // The wait cursor is taken down again on the failure path too.
    EXPECT_EQ(Desktop.WaitDepth, 0);
    EXPECT_EQ(doc.NoteCount(), 0u);
}

// The result carries what the message says, so a caller that shows it says the same words.
TEST_F(VelDocument, FailedReadOrSaveComesBackAsAResultInTheWordsShown)
{
    std::filesystem::create_directory(Scratch + "folder.vel");
    std::ofstream(Scratch + "letter.vel") << "Dear Sir,\r\n";
    struct TCase {
        std::string Name;
        int Errno;
        int FileCode;
        std::string Detail;
    };
    // Errno is set only where the system refused the file. The letter could be read but is not a
    // notes file, so its Errno is 0 and FileCode carries the cause.
    const TCase cases[] = {
        { "missing.vel", ENOENT, frCannotOpen, std::strerror(ENOENT) },
        { "folder.vel", EISDIR, frCannotOpen, std::strerror(EISDIR) },
        { "letter.vel", 0, frWrongFormat, "Not a notes file of this type" },
    };
    for (const TCase& c : cases) {
        // The desktop is shared by all cases, so the count of one message holds only after
        // clearing it.
        Desktop.Messages.clear();
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetDocPath(Scratch + c.Name);
        EXPECT_FALSE(doc.Open(0)) << c.Name;
        EXPECT_TRUE(Desktop.Messages.empty()) << c.Name;
        doc.ShowReadFailure();
        // Read after the message was shown: ShowReadFailure does not use the result up.
        const TKResult result = doc.Result();
        EXPECT_EQ(result.Code, TKResultCode::Failed) << c.Name;
        EXPECT_EQ(result.TextId, unsigned { IdsErrorReading }) << c.Name;
        EXPECT_EQ(result.Path, Scratch + c.Name);
        EXPECT_EQ(result.Errno, c.Errno) << c.Name;
        EXPECT_EQ(result.FileCode, c.FileCode) << c.Name;
        EXPECT_EQ(result.Detail, c.Detail) << c.Name;
        ASSERT_EQ(Desktop.Messages.size(), 1u) << c.Name;
        EXPECT_EQ(ResultText(result).Bytes, Desktop.Messages[0].Text) << c.Name;
    }

    // What the result says is the last operation's: a read's failure goes with the next write.
    TVelDocument reader(&VelTemplate);
    // Read and Write give their result back directly, while Open and Commit leave it to be fetched
    // with Result.
    const TKResult read = reader.Read(Scratch + "missing.vel");
    EXPECT_EQ(read.Errno, ENOENT);
    EXPECT_EQ(read.Path, Scratch + "missing.vel");
    const TKResult notWritten
        = reader.Write(Scratch + "folder.vel", TVelDocument::TWriteMode::Document);
    // The directory is refused before anything is written, and this result takes the place of the
    // ENOENT the read left behind.
    EXPECT_EQ(notWritten.Code, TKResultCode::Failed);
    EXPECT_EQ(notWritten.Refusal, TSaveError::TRefusal::NotRegularFile);
    EXPECT_TRUE(reader.Write(Scratch + "copy.vel", TVelDocument::TWriteMode::Document).Ok());
    EXPECT_TRUE(reader.Result().Ok());

    // A save's refusal, and a later success that clears it.
    const std::string path = Scratch + "folder.vel";
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    doc.AddNote(Note("a"));
    Desktop.Messages.clear();
    EXPECT_FALSE(doc.Commit(false));
    const TKResult refused = doc.Result();
    EXPECT_EQ(refused.Refusal, TSaveError::TRefusal::NotRegularFile);
    EXPECT_EQ(refused.Path, path);
    EXPECT_EQ(refused.FileCode, frCannotCreate);
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(ResultText(refused).Bytes, Desktop.Messages[0].Text);
    doc.SetDocPath(Scratch + "fine.vel");
    EXPECT_TRUE(doc.Commit(false));
    EXPECT_TRUE(doc.Result().Ok());
    // Success has no words, so a caller can show the text only when it is not empty.
    EXPECT_TRUE(ResultText(doc.Result()).Bytes.empty());
}

// The wiring's desktop takes the reader's and writer's progress and the wait cursor; the one
// set on the document stands in only while the wiring names none.
TEST_F(VelDocument, ProgressAndWaitCursorGoToTheWiredDesktop)
{
    TKScriptedDesktop set;
    TKScriptedDesktop installed; // made last, so the process-wide one: it must see nothing
    TDocumentWiring wiring;
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&set);
    doc.SetWiring(wiring);
    doc.SetDocPath(Scratch + "shown.vel");
    doc.AddNote(Note("a"));
    ASSERT_TRUE(doc.Commit(false));
    // One note gives four texts: the line is cleared, shows 0 of 1, then 1 of 1, and is cleared
    // again.
    EXPECT_EQ(
        set.StatusTexts, (std::vector<std::string> { "", "Writing: 0/1", "Writing: 1/1", "" }));
    // The depth is back at 0 once the save is over, so only the recorded maximum shows that the
    // wait cursor was up.
    EXPECT_GT(set.MaxWaitDepth, 0);
    EXPECT_EQ(set.WaitDepth, 0);

    TKScriptedDesktop user;
    wiring.User = &user;
    TVelDocument again(&VelTemplate);
    again.SetUser(&set);
    // Both desktops are given to this document, and the one named in the wiring wins.
    again.SetWiring(wiring);
    again.SetDocPath(Scratch + "shown.vel");
    ASSERT_TRUE(again.Open(0));
    ASSERT_FALSE(user.StatusTexts.empty());
    // The last but one text, because the line is cleared when reading ends.
    EXPECT_EQ(user.StatusTexts[user.StatusTexts.size() - 2], "Notes Read: 1");
    EXPECT_GT(user.MaxWaitDepth, 0);
    EXPECT_EQ(set.StatusTexts.size(), 4u) << "nothing more once the wiring names a desktop";
    EXPECT_TRUE(installed.StatusTexts.empty());
    EXPECT_EQ(installed.MaxWaitDepth, 0);
}

// A document nobody gave a desktop reaches no process-wide one: its question gets the first
// button (Yes, save) and nothing is shown.
TEST_F(VelDocument, UnwiredDocumentAnswersItsQuestionsSilently)
{
    TVelDocument doc(&VelTemplate);
    doc.SetDocPath(Scratch + "quiet.vel");
    doc.AddNote(Note("a"));
    EXPECT_TRUE(doc.CanClose());
    EXPECT_TRUE(FileExists(Scratch + "quiet.vel"));
    EXPECT_FALSE(doc.IsDirty());
    TVelDocument missing(&VelTemplate);
    missing.SetDocPath(Scratch + "missing.vel");
    EXPECT_FALSE(missing.Open(0));
    EXPECT_EQ(missing.Result().Errno, ENOENT);
    // The fixture's desktop is the process-wide one here, since making one installs it. Its empty
    // lists show that neither document fell back on it.
    EXPECT_TRUE(Desktop.Messages.empty());
    EXPECT_TRUE(Desktop.Beeps.empty());
    EXPECT_TRUE(Desktop.StatusTexts.empty());
}

TEST_F(VelDocument, CommitOfACleanDocumentWritesNothing)
{
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(Scratch + "clean.vel");
    // A clean document has nothing to save, so this succeeds without creating the file, even
    // though the path has none yet.
    EXPECT_TRUE(doc.Commit(false));
    EXPECT_FALSE(FileExists(Scratch + "clean.vel"));
    EXPECT_TRUE(SaveTempsIn(Scratch).empty());
}

TEST_F(VelDocument, FailedSaveIsReportedAndKeepsTheDocumentDirty)
{
    // The two templates fail at different points: one has a writer but no directory to write to,
    // the other has no writer at all.
    for (TDocTemplate* tpl : { &VelTemplate, &AutosaveTemplate }) {
        // A desktop for each pass, so the single message belongs to the save of that pass.
        TKScriptedDesktop desktop;
        TVelDocument doc(tpl);
        doc.SetUser(&desktop);
        doc.SetDocPath(tpl == &VelTemplate ? Scratch + "no/such/dir/a.vel" : Scratch + "a.asv");
        doc.AddNote(Note("a"));
        EXPECT_FALSE(doc.Commit(false));
        EXPECT_TRUE(doc.IsDirty());
        ASSERT_EQ(desktop.Messages.size(), 1u);
        // A missing directory is the system's reason; the recovery template has no writer.
        EXPECT_EQ(desktop.Messages[0].Text,
            tpl == &VelTemplate
                ? "Error writing file\n" + doc.GetDocPath() + ": " + std::strerror(ENOENT)
                : std::string("Error writing file"));
        EXPECT_EQ(desktop.Beeps, std::vector<int> { MB_ICONEXCLAMATION });
        EXPECT_TRUE(SaveTempsIn(Scratch).empty());
    }
    TVelDocument untitled;
    untitled.SetUser(&Desktop);
    untitled.AddNote(Note("a"));
    // Even a forced save needs a path, so an untitled document cannot be committed.
    EXPECT_FALSE(untitled.Commit(true));
}

TEST_F(VelDocument, AutosaveTemplateCannotBeWritten)
{
    TVelDocument doc(&AutosaveTemplate);
    doc.SetUser(&Desktop);
    EXPECT_FALSE(doc.Write(Scratch + "x.asv", TVelDocument::TWriteMode::Document));
    // A template that cannot write is reported as a wrong format, not as a failure of the disk.
    EXPECT_EQ(doc.LastFileResult(), frWrongFormat);
}

TEST_F(VelDocument, EncryptedSaveAsksForAPasswordAndACancelStaysSilent)
{
    int asked = 0;
    TDocumentWiring wiring;
    // Counts the question and answers false, which is Cancel.
    wiring.Passwords.NewPassword
        = [&](std::string&, const TPasswordQuestion&) { return ++asked, false; };
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetWiring(wiring);
    doc.SetDocPath(Scratch + "secret.vel");
    doc.AddNote(Note("a"));
    doc.SetEncrypted(true);
    EXPECT_FALSE(doc.Commit(false));
    EXPECT_EQ(asked, 1);
    // The user made the choice to cancel, so the failed save is not reported as an error.
    EXPECT_TRUE(Desktop.Messages.empty());
    EXPECT_FALSE(FileExists(Scratch + "secret.vel"));
    EXPECT_TRUE(SaveTempsIn(Scratch).empty());

    // Changed after SetWiring and still used by the next save: the document refers to this object
    // and holds no copy. The wiring must therefore live as long as the document uses it, which is
    // why it is declared first.
    wiring.Passwords.NewPassword
        = [&](std::string& pw, const TPasswordQuestion&) { return pw = "pw", true; };
    // Clean again, so only a forced save gets as far as asking for the password.
    doc.SetDirty(false);
    (void)doc.Commit(true);
    EXPECT_EQ(doc.GetPassword(), "pw");
}

TEST_F(VelDocument, AutosaveOnlyWhenDirtyAndReportsFailure)
{
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    const std::string copy = doc.AutosaveCopyName();
    EXPECT_EQ(copy, doc.AutosaveCopyName()) << "one name for the document's life";
    // Nothing has changed yet, so no copy is written.
    doc.Autosave();
    EXPECT_FALSE(FileExists(copy));

    doc.SetEncrypted(true); // dirty, but no password yet: no copy, no message
    doc.Autosave();
    EXPECT_FALSE(FileExists(copy));
    EXPECT_TRUE(Desktop.Messages.empty());

    std::ofstream(Scratch + "file") << "a file where the state folder's base should be";
    ::setenv("XDG_STATE_HOME", (Scratch + "file/state").c_str(), 1);
    // The state directory's base has just moved below a plain file, so creating it must fail with
    // ENOTDIR.
    ResetFileSafety();
    TVelDocument other(&VelTemplate);
    other.SetUser(&Desktop);
    other.SetEncrypted(false);
    other.AddNote(Note("typed"));
    other.Autosave();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    // The message names the copy and not the document, because the copy is the file that could not
    // be written.
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error writing file\n" + other.AutosaveCopyName() + ": " + std::strerror(ENOTDIR));
    EXPECT_TRUE(other.IsDirty());
}

// The copy holds the text a view's editor has not stored yet; the notes keep their own, and a
// view holding none, or one for a note that is gone, changes nothing in the copy.
TEST_F(VelDocument, AutosaveCopyHoldsAViewsUnsavedTextAndLeavesTheNotes)
{
    TVelDocument doc(&VelTemplate);
    doc.AddNote(Note("one", "stored one"));
    doc.AddNote(Note("two", "stored two"));
    TRecordingView quiet(doc);
    TRecordingView typing(doc);
    TRecordingView idle(doc);
    // Position 1 is the second note. The views attached before and after this one hold no text, so
    // every view has to be asked, not just the first.
    typing.Pending = TPendingText { 1, "typed" };
    // Writes the copy and reads it back with a separate document, so the check is on what recovery
    // would find on disk, not on the notes in memory.
    const auto copied = [&] {
        doc.Autosave();
        TVelDocument recovered(&AutosaveTemplate);
        EXPECT_TRUE(recovered.Open(0, doc.AutosaveCopyName()));
        std::vector<std::string> texts;
        for (const TVelNote* note : recovered.GetNotes())
            texts.push_back(note->Text());
        return texts;
    };
    EXPECT_EQ(copied(), (std::vector<std::string> { "stored one", "typed" }));
    EXPECT_EQ(doc.GetNote(1)->Text(), "stored two");
    EXPECT_TRUE(doc.IsDirty());

    // With two notes the positions are 0 and 1, so text for 2 belongs nowhere and is left out.
    typing.Pending = TPendingText { 2, "for a note that is gone" };
    EXPECT_EQ(copied(), (std::vector<std::string> { "stored one", "stored two" }));
}

TEST_F(VelDocument, OnlyACleanCloseOrRevertRemovesTheCopyTheDocumentWrote)
{
    const std::string copy = AutosaveName("/elsewhere/WORK.VEL");
    // Brings a document to the state each block starts from: changed, with a copy it wrote itself.
    // The path's directory is not needed, because the copy lies in the state directory.
    const auto autosaved = [&](TVelDocument& doc) {
        doc.SetDocPath("/elsewhere/WORK.VEL");
        doc.AddNote(Note("typed"));
        doc.Autosave();
        EXPECT_TRUE(FileExists(copy));
    };
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        autosaved(doc);
        // The crash path: destroyed without closing.
    }
    EXPECT_TRUE(FileExists(copy)) << "destruction kept the copy";
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        autosaved(doc);
        // Close succeeds on a changed document, but the unsaved note exists only in the copy, so
        // the copy has to stay.
        EXPECT_TRUE(doc.Close()) << "still changed: the copy stays";
        EXPECT_TRUE(FileExists(copy));
        // Revert(true) gives up the changes without reading the file back, so it works although
        // nothing was ever saved under this path.
        ASSERT_TRUE(doc.Revert(true));
        EXPECT_FALSE(FileExists(copy)) << "changes discarded";
    }
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        autosaved(doc);
        // Puts the document in the state a save would leave it in, so closing it loses nothing and
        // the copy can go.
        doc.SetDirty(false);
        ASSERT_TRUE(doc.Close());
        EXPECT_FALSE(FileExists(copy)) << "a clean close";
    }

    // A copy an earlier run left is not this document's to remove.
    std::ofstream(copy) << "autosave";
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetDocPath("/elsewhere/WORK.VEL");
        // This document wrote no copy. Revert and Close must go by that and not by the matching
        // name, or they would delete unsaved work from another run.
        ASSERT_TRUE(doc.Revert(true));
        ASSERT_TRUE(doc.Close());
    }
    EXPECT_EQ(ReadText(copy), "autosave");
    {
        TVelDocument recovered(&AutosaveTemplate);
        recovered.SetUser(&Desktop);
        // Here the document's own path is the copy, and still neither Revert nor Close may remove
        // it.
        recovered.SetDocPath(copy);
        recovered.SetReadOnly(true);
        ASSERT_TRUE(recovered.Revert(true));
        ASSERT_TRUE(recovered.Close());
    }
    EXPECT_EQ(ReadText(copy), "autosave");
}

TEST_F(VelDocument, ARecoveredCopyGoesOnceSavedUnderAProperName)
{
    // A native file under the copy's extension, put in the fixture's temporary directory.
    const std::string copy = SaveFile("tmp/WORK.asv", { "a" });
    TVelDocument recovered(&AutosaveTemplate);
    recovered.SetUser(&Desktop);
    recovered.SetDocPath(copy);
    ASSERT_TRUE(recovered.Open(0));
    ASSERT_TRUE(recovered.Close());
    EXPECT_TRUE(FileExists(copy)) << "closed unsaved: the copy is still all there is";
    // The autosave template opens files read-only and cannot write, so both the flag and the
    // template have to change before the save.
    recovered.SetReadOnly(false);
    recovered.SetTemplate(&VelTemplate); // Save As, as a notes file
    recovered.SetDocPath(Scratch + "kept.vel");
    ASSERT_TRUE(recovered.Commit(true));
    // The notes are now safe under the new name, so the copy they were opened from has served its
    // purpose.
    EXPECT_FALSE(FileExists(copy));
}

// The tests below go through real native files.

TEST_F(VelDocument, SaveAndOpenRoundTrip)
{
    const std::string path = SaveFile("work.vel", { "b", "a", "b" });
    EXPECT_TRUE(SaveTempsIn(Scratch).empty());
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    TRecordingView view(doc);
    doc.SetDocPath(path);
    ASSERT_TRUE(doc.Open(0));
    // Notes come back in title order, and the two that share the title "b" are both kept.
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "a", "b", "b" }));
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_FALSE(doc.IsReadOnly());
    EXPECT_TRUE(Desktop.Messages.empty());
}

TEST_F(VelDocument, ReloadReplacesTheNotesInsteadOfAddingToThem)
{
    const std::string path = SaveFile("work.vel", { "a", "b" });
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    TRecordingView view(doc);
    doc.SetDocPath(path);
    ASSERT_TRUE(doc.Open(0));
    doc.AddNote(Note("c"));
    // Revert(false) reads the file again. "c" was never saved and goes, and "a" and "b" must not
    // appear twice.
    ASSERT_TRUE(doc.Revert(false));
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "a", "b" }));
    EXPECT_FALSE(doc.IsDirty());
    EXPECT_NE(
        std::find(view.Events.begin(), view.Events.end(), TEvent(TVelDocument::vnNotesReloaded, 0)),
        view.Events.end());

    ::unlink(path.c_str());
    // The file is gone now, so the reload below has to fail before it drops the notes in memory.
    doc.AddNote(Note("c"));
    EXPECT_FALSE(doc.Revert(false)); // the notes held survive a failed reload
    EXPECT_EQ(Titles(doc), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_TRUE(doc.IsDirty());
}

TEST_F(VelDocument, OpeningThroughTheAutosaveTemplateIsReadOnly)
{
    const std::string path = SaveFile("copy.asv", { "a" });
    TVelDocument doc(&AutosaveTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    ASSERT_TRUE(doc.Open(0));
    // The file itself is an ordinary writable one, so it is the template that makes the document
    // read-only.
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(VelDocument, BackupHoldsTheStateBeforeTheLastSave)
{
    TDocumentWiring wiring;
    // Set before the first save. That save finds no older file, so only the second one has
    // something to back up.
    wiring.Safety.MakeBackups = true;
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetWiring(wiring);
    doc.SetDocPath(Scratch + "NOTE.TXT");
    doc.AddNote(Note("first"));
    ASSERT_TRUE(doc.Commit(false));
    const std::string firstSave = ReadText(Scratch + "NOTE.TXT");
    doc.AddNote(Note("second"));
    ASSERT_TRUE(doc.Commit(false));
    // The backup takes the extension's place, NOTE.TXT to NOTE.BAK, and holds the first save byte
    // for byte, without the second note.
    EXPECT_EQ(ReadText(Scratch + "NOTE.BAK"), firstSave);
    EXPECT_NE(ReadText(Scratch + "NOTE.TXT"), firstSave);
}

TEST_F(VelDocument, SaveRemovesTheAutosaveCopy)
{
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(Scratch + "WORK.VEL");
    doc.AddNote(Note("a"));
    doc.Autosave();
    const std::string copy = AutosaveName(Scratch + "WORK.VEL");
    ASSERT_TRUE(FileExists(copy));
    // Checked before the save, because the save removes the copy and its record together.
    EXPECT_EQ(RecordedPath(copy), CanonicalPath(Scratch + "WORK.VEL"));
    ASSERT_TRUE(doc.Commit(false));
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(FileExists(CopyPathFile(copy))) << "its record goes with it";
    EXPECT_FALSE(doc.IsDirty());
}

TEST_F(VelDocument, DirectoryAtTheDocumentsPathIsRefusedWithItsCause)
{
    const std::string path = Scratch + "WORK.VEL";
    ::mkdir(path.c_str(), 0700);
    // A file inside lets the last check show that the directory was refused and left whole, not
    // cleared away to make room.
    std::ofstream(path + "/inside") << "x";
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    doc.AddNote(Note("a"));
    EXPECT_FALSE(doc.Commit(false));
    EXPECT_TRUE(doc.IsDirty());
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, "Error writing file\n" + path + ": Not a regular file");
    EXPECT_TRUE(SaveTempsIn(Scratch).empty());
    EXPECT_TRUE(FileExists(path + "/inside"));
}

TEST_F(VelDocument, DamagedFileOpensNothing)
{
    const std::string path = SaveFile("work.vel", { "a", "b", "c" });
    const std::string bytes = ReadText(path);
    // Cuts the last three bytes off, so the start of the file is still good and only its end is
    // missing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    EXPECT_FALSE(doc.Open(0));
    // Notes that could be read before the damage are not kept. A half-loaded document could
    // otherwise be saved over the file.
    EXPECT_EQ(doc.NoteCount(), 0u);
    doc.ShowReadFailure();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error reading file\n" + path + ": The file is damaged or cut short");
}

TEST_F(VelDocument, SaveOverAFileNoLongerANotesFileAsksFirst)
{
    const std::string path = SaveFile("shared.vel", { "a" });
    TVelDocument mine(&VelTemplate);
    mine.SetUser(&Desktop);
    ASSERT_TRUE(mine.Open(0, path));
    mine.AddNote(Note("mine", "text"));
    // The save changes the file on disk, so the document has to remember the new state, or its
    // next save would take its own work for someone else's.
    ASSERT_TRUE(mine.Commit(false));
    EXPECT_TRUE(Desktop.Messages.empty()) << "its own earlier save is no change";
    // A written copy leaves the document's own file as the one watched.
    mine.SaveState();
    mine.SetDocPath(Scratch + "copy.vel");
    ASSERT_TRUE(mine.Commit(true));
    mine.RestoreState();

    // Another program put something else under the name: there is nothing to merge.
    std::filesystem::remove(path);
    std::ofstream(path) << "Dear Sir,\r\n";
    mine.AddNote(Note("mine again", "text"));
    // No means that nothing is written: Commit fails, the document stays changed and the letter
    // stays on disk.
    Desktop.Answers = { IDNO };
    EXPECT_FALSE(mine.Commit(false));
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        path
            + "\nThe file was changed on disk since it was opened or saved here.\nReplace it "
              "with this version?");
    EXPECT_TRUE(mine.IsDirty());
    EXPECT_EQ(ReadText(path), "Dear Sir,\r\n") << "the other program's file is kept";

    // Yes replaces the letter, and the document then watches the file it has just written, so the
    // save after this one asks nothing.
    Desktop.Answers = { IDYES };
    EXPECT_TRUE(mine.Commit(false));
    EXPECT_FALSE(mine.IsDirty());
    Desktop.Messages.clear();
    mine.AddNote(Note("later", "text"));
    EXPECT_TRUE(mine.Commit(false));
    EXPECT_TRUE(Desktop.Messages.empty());
    TVelDocument check(&VelTemplate);
    check.SetUser(&Desktop);
    ASSERT_TRUE(check.Open(0, path));
    // The file holds all the notes from memory in title order, including the one whose save was
    // refused at first.
    EXPECT_EQ(Titles(check), (std::vector<std::string> { "a", "later", "mine", "mine again" }));
}

// A file nobody may write opens read-only, for root too (who could open it for writing, and
// whose save the file safety would refuse after the edits).
TEST_F(VelDocument, AFileWithoutWritePermissionOpensReadOnly)
{
    const std::string path = SaveFile("locked.vel", { "a" });
    // Replaces the whole mode, so only the three read bits are left.
    std::filesystem::permissions(path,
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read
            | std::filesystem::perms::others_read);
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    ASSERT_TRUE(doc.Open(0));
    EXPECT_TRUE(doc.IsReadOnly());
    // Gives the owner the write bit back, so the file does not stay locked after the test.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(VelDocument, FailedReadSaysWhy)
{
    std::filesystem::create_directory(Scratch + "folder.vel");
    std::ofstream(Scratch + "letter.vel") << "Dear Sir,\r\n";
    std::ofstream(Scratch + "letter.crd") << "Dear Sir,\r\n";
    // A name outside ASCII has to come back in the message byte for byte.
    std::ofstream(Scratch + "Ünïcode.vel") << "Dear Sir,\r\n";
    // A notes file whose last chunk tag is broken: damaged, not of another type.
    std::string tagBroken = ReadText(std::string(VEL_TEST_DATA) + "/abc.vel");
    // XOR with a value other than zero changes the byte whatever it was, so the tag is sure to be
    // wrong.
    tagBroken[tagBroken.size() - 8] ^= 0x55;
    std::ofstream(Scratch + "broken.vel", std::ios::binary) << tagBroken;
    struct TCase {
        std::string Name;
        TDocTemplate* Type;
        std::string Cause;
    };
    // The same letter fails under two file types with the same words, while the broken notes file
    // is told apart from it.
    const TCase cases[] = {
        { "folder.vel", &VelTemplate, "Is a directory" },
        { "letter.vel", &VelTemplate, "Not a notes file of this type" },
        { "letter.crd", &CardfileTemplate, "Not a notes file of this type" },
        { "Ünïcode.vel", &VelTemplate, "Not a notes file of this type" },
        { "broken.vel", &VelTemplate, "The file is damaged or cut short" },
    };
    for (const TCase& c : cases) {
        Desktop.Messages.clear();
        TVelDocument doc(c.Type);
        doc.SetUser(&Desktop);
        doc.SetDocPath(Scratch + c.Name);
        EXPECT_FALSE(doc.Open(0)) << c.Name;
        doc.ShowReadFailure();
        ASSERT_EQ(Desktop.Messages.size(), 1u) << c.Name;
        EXPECT_EQ(
            Desktop.Messages[0].Text, "Error reading file\n" + Scratch + c.Name + ": " + c.Cause);
    }
}

TEST_F(VelDocument, TooLongNoteFailsTheSaveBeforeAnythingIsWritten)
{
    const std::string path = SaveFile("work.vel", { "a" });
    const std::string before = ReadText(path);
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    ASSERT_TRUE(doc.Open(0));
    // 70,000 bytes is 4,465 more than the 65,535 the message gives as the limit. No wiring is set,
    // so nobody can be asked about a newer version and the save fails.
    doc.AddNote(std::make_unique<TVelNote>("long", std::string(70000, 'x')));
    EXPECT_FALSE(doc.Commit(false));
    EXPECT_EQ(doc.LastFileResult(), frWriteError);
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error writing file\n" + path
            + ": the note 'long' takes 70,000 bytes; this file stores at most 65,535 in a title or "
              "text");
    // The note is refused before the file is opened for writing, so the earlier save is still
    // there unchanged and no temporary file is left.
    EXPECT_EQ(ReadText(path), before);
    EXPECT_TRUE(SaveTempsIn(Scratch).empty());
    EXPECT_TRUE(doc.IsDirty());
}

// A version-5 file keeps its version while its notes fit; a note it cannot hold asks once
// before the file becomes version 7, and a refusal keeps the file as it was, naming the note.
TEST_F(VelDocument, Version5FileMovesToVersion7OnlyWhenTheUserAgrees)
{
    const std::string path = SaveFile("work.vel", { "a" });
    std::vector<std::string> asked;
    bool agree = false;
    TDocumentWiring wiring;
    // Records the file and the title of the note that does not fit. agree is captured by
    // reference, so the same callback can refuse at first and consent later.
    wiring.ConfirmUpgrade = [&](const std::string& file, const TNoteRefusal& why) {
        asked.push_back(file + ":" + why.Title);
        return agree;
    };
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetWiring(wiring);
    doc.SetDocPath(path);
    ASSERT_TRUE(doc.Open(0));
    EXPECT_EQ(doc.GetTextStorage(), TTextStorage::Windows1252);
    // The title is UTF-8 for an e with an acute accent, a letter Windows-1252 has, so the note
    // fits and no question is asked.
    doc.AddNote(std::make_unique<TVelNote>("caf\xC3\xA9", "fits"));
    ASSERT_TRUE(doc.Commit(false));
    EXPECT_TRUE(asked.empty());
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    // The fifth byte is 5 here and 7 after the move.
    EXPECT_EQ(ReadText(path).substr(0, 6), std::string("\x8C\xD5\x01\x00\x05\x00", 6));
    const std::string version5 = ReadText(path);

    // Greek letters are not in Windows-1252, so this text cannot be stored in the file as it is.
    // The first of them, a kappa, is the one the message names.
    const std::string greek = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
    doc.AddNote(std::make_unique<TVelNote>("gr", greek));
    EXPECT_FALSE(doc.Commit(false));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], path + ":gr");
    EXPECT_FALSE(doc.HoldsAnyText());
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_NE(
        Desktop.Messages[0].Text.find("GREEK SMALL LETTER KAPPA (U+03BA)"), std::string::npos);
    EXPECT_EQ(ReadText(path), version5);
    // The refusal is remembered, so the save fails again without a second question.
    EXPECT_FALSE(doc.Commit(false)); // asked once
    EXPECT_EQ(asked.size(), 1u);

    // Choosing the storage directly takes the place of the question, so the next save goes through
    // although agree is still false.
    doc.SetTextStorage(TTextStorage::Utf8);
    EXPECT_TRUE(doc.HoldsAnyText());
    ASSERT_TRUE(doc.Commit(false));
    EXPECT_EQ(ReadText(path).substr(0, 6), std::string("\x8C\xD5\x01\x00\x07\x00", 6));
    TVelDocument again(&VelTemplate);
    again.SetUser(&Desktop);
    ASSERT_TRUE(again.Open(0, path));
    EXPECT_EQ(again.GetTextStorage(), TTextStorage::Utf8);
    ASSERT_EQ(again.NoteCount(), 3u);
    // In title order the Greek note comes last of the three, at position 2, and its text has
    // survived the round trip unchanged.
    EXPECT_EQ(again.GetNote(2)->Text(), greek);

    // Asked and agreed: a version-5 file takes version 7 at once.
    const std::string other = SaveFile("other.vel", { "a" });
    agree = true;
    TVelDocument doc2(&VelTemplate);
    doc2.SetUser(&Desktop);
    doc2.SetWiring(wiring);
    ASSERT_TRUE(doc2.Open(0, other));
    // 1 << 20 is 1,048,576 bytes, too long for a version-5 file, so length leads to the same
    // question as a foreign letter does.
    doc2.AddNote(std::make_unique<TVelNote>("big", std::string(1 << 20, 'x')));
    ASSERT_TRUE(doc2.Commit(false));
    // One question from the first document and one from this one.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(ReadText(other).substr(0, 6), std::string("\x8C\xD5\x01\x00\x07\x00", 6));
}

TEST_F(VelDocument, EncryptedRoundTrip)
{
    TDocumentWiring wiring;
    wiring.Passwords.NewPassword
        = [](std::string& pw, const TPasswordQuestion&) { return pw = "Secret", true; };
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetWiring(wiring);
        doc.SetDocPath(Scratch + "secret.vel");
        doc.AddNote(Note("a", "hidden"));
        doc.SetEncrypted(true);
        ASSERT_TRUE(doc.Commit(false));
    }
    // The note's text must not be readable in the file, which would show that it had been written
    // unencrypted.
    EXPECT_EQ(ReadText(Scratch + "secret.vel").find("hidden"), std::string::npos);

    for (const char* given : { "Secret", "Wrong" }) {
        SCOPED_TRACE(given);
        TKScriptedDesktop desktop;
        // given is captured by reference and this assignment is made in each pass, so each
        // document gets that pass's password.
        wiring.Passwords.FilePassword
            = [&](std::string& pw, const TPasswordQuestion&) { return pw = given, true; };
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&desktop);
        doc.SetWiring(wiring);
        doc.SetDocPath(Scratch + "secret.vel");
        const bool right = std::string(given) == "Secret";
        ASSERT_EQ(doc.Open(0), right);
        if (right) {
            EXPECT_TRUE(doc.IsEncrypted());
            // The password typed to open the file is kept, so the document has it for its next
            // save.
            EXPECT_EQ(doc.GetPassword(), "Secret");
            EXPECT_FALSE(doc.IsDirty());
            EXPECT_EQ(doc.GetNote(0)->Text(), "hidden");
        } else {
            // A wrong password fails the open like any other read error, and the caller shows one
            // message for it.
            doc.ShowReadFailure();
            EXPECT_EQ(desktop.Messages.size(), 1u);
        }
    }
}

// Two files named alike in two folders keep a copy each, recorded with its own file, and
// each opens for recovery knowing the file it belongs to.
TEST_F(VelDocument, FilesNamedAlikeKeepOneCopyEach)
{
    ::mkdir((Scratch + "a").c_str(), 0700);
    ::mkdir((Scratch + "b").c_str(), 0700);
    // The two files differ only in their folder, so a copy named after the file name alone would
    // be shared.
    const std::string files[]
        = { SaveFile("a/notes.vel", { "a" }), SaveFile("b/notes.vel", { "b" }) };
    std::vector<std::unique_ptr<TVelDocument>> docs;
    for (const std::string& file : files) {
        docs.push_back(std::make_unique<TVelDocument>(&VelTemplate));
        ASSERT_TRUE(docs.back()->Open(0, file));
        docs.back()->AddNote(Note(("typed in " + file).c_str()));
        docs.back()->Autosave();
    }
    const std::string copies[] = { docs[0]->AutosaveCopyName(), docs[1]->AutosaveCopyName() };
    ASSERT_NE(copies[0], copies[1]);
    // Destroying a document without closing it keeps its copy, which is how these tests play a
    // crash.
    docs.clear(); // both crash
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        // rfind with position 0 looks only at the start, so this checks that the copy's path
        // begins with the given text.
        EXPECT_EQ(copies[i].rfind(StateDirectory() + "/notes-", 0), 0u) << copies[i];
        EXPECT_EQ(RecordedPath(copies[i]), CanonicalPath(files[i]));
        // "a/./notes.vel" and "b/../b/notes.vel" are other spellings of the same two files, and
        // each must lead to the copy already made.
        EXPECT_EQ(AutosaveName(Scratch + (i ? "b/../b/notes.vel" : "a/./notes.vel")), copies[i]);
        TVelDocument recovered(&AutosaveTemplate);
        recovered.SetUser(&Desktop);
        ASSERT_TRUE(recovered.Open(0, copies[i]));
        EXPECT_EQ(recovered.RecoveredFrom(), CanonicalPath(files[i]));
        ASSERT_EQ(recovered.NoteCount(), 2u);
        // The saved note "a" or "b" sorts before "typed in ...", so the unsaved one is at position
        // 1.
        EXPECT_EQ(recovered.GetNote(1)->Title(), "typed in " + files[i]);
    }
    // Two untitled documents never share one either.
    TVelDocument first, second;
    EXPECT_NE(first.AutosaveCopyName(), second.AutosaveCopyName());
}

// A file at the copy's name (or its record's) that is not the user's own regular file is
// refused, and left as it was; a copy an earlier run left there moves aside, never overwritten.
TEST_F(VelDocument, ACopyNeverReusesAFileThatIsNotTheUsersOwn)
{
    const std::string file = SaveFile("WORK.vel", { "a" });
    const std::string copy = AutosaveName(file);
    // Plays one run of the program: opens the file, types, autosaves and ends without closing. It
    // returns the message shown, or an empty string if there was none.
    const auto autosave = [&] {
        Desktop.Messages.clear();
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        EXPECT_TRUE(doc.Open(0, file));
        doc.AddNote(Note("typed"));
        doc.Autosave();
        return Desktop.Messages.empty() ? std::string() : Desktop.Messages[0].Text;
    };
    // A FIFO belongs to the user but is no regular file, so it tests the refusal by kind apart
    // from the one by owner.
    ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
    EXPECT_EQ(autosave(), "Error writing file\n" + copy + ": Not a regular file");
    RemoveFile(copy);

    // Only root may give a file to another user, so this part is left out for everyone else.
    if (::geteuid() == 0) {
        // The copy and its record are tried in turn, and the message must name the one that was in
        // the way.
        for (const std::string& planted : { copy, CopyPathFile(copy) }) {
            SCOPED_TRACE(planted);
            std::ofstream(planted) << "someone else's";
            ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
            EXPECT_EQ(autosave(), "Error writing file\n" + planted + ": " + std::strerror(EPERM));
            struct stat info { };
            ASSERT_EQ(::stat(planted.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 65534u);
            EXPECT_EQ(ReadText(planted), "someone else's");
            // Removed so that the next pass, and the runs below, meet a free name.
            RemoveFile(planted);
        }
    }

    // An earlier run's copy, put off with Later: the new copy takes its name, it moves aside.
    EXPECT_EQ(autosave(), "");
    TSaveError error;
    // Marks the copy just written as put off, which is what the Later marker checked below stands
    // for.
    ASSERT_TRUE(DeferCopy(copy, error));
    const std::string earlier = ReadText(copy);
    EXPECT_EQ(autosave(), "");
    // Takes the four characters of ".asv" off and adds "-1.asv", the name the older copy moves to.
    const std::string aside = copy.substr(0, copy.size() - 4) + "-1.asv";
    EXPECT_EQ(ReadText(aside), earlier);
    EXPECT_EQ(RecordedPath(aside), CanonicalPath(file));
    // Record and marker move with the older copy, so it still knows its file and that it was put
    // off. The new copy starts without a marker.
    EXPECT_TRUE(FileExists(CopyLaterFile(aside)));
    EXPECT_FALSE(FileExists(CopyLaterFile(copy)));
    std::vector<std::string> offered;
    for (const TLeftCopy& c : FindLeftCopies(file, {}))
        if (c.Own)
            offered.push_back(c.Copy);
    EXPECT_EQ(offered.size(), 2u) << "both are offered when the file opens";
}

// At the end of a session the copy goes to the temporary directory when the state directory
// cannot take it, and nothing is shown.
TEST_F(VelDocument, EmergencyCopyFallsBackToTheTemporaryDirectory)
{
    const std::string file = SaveFile("WORK.vel", { "a" });
    std::ofstream(Scratch + "file") << "x";
    ::setenv("XDG_STATE_HOME", (Scratch + "file/state").c_str(), 1);
    // The state directory now lies below a plain file and cannot be made, so only the temporary
    // directory is left.
    ResetFileSafety();
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    ASSERT_TRUE(doc.Open(0, file));
    // True means that no work is at risk, not that a file was written.
    EXPECT_TRUE(doc.EmergencyAutosave()) << "clean: nothing to write";
    doc.AddNote(Note("typed"));
    ASSERT_TRUE(doc.EmergencyAutosave());
    EXPECT_TRUE(Desktop.Messages.empty());
    // The search also covers the temporary directory, so a copy that landed there is still offered
    // for its file.
    const std::vector<TLeftCopy> found = FindLeftCopies(file, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Copy.rfind(Tmp + "/WORK-", 0), 0u) << found[0].Copy;
    EXPECT_TRUE(found[0].Own);
    EXPECT_EQ(found[0].File, CanonicalPath(file));

    ::setenv("TMP", (Scratch + "file/tmp").c_str(), 1);
    // Now the temporary directory lies below the plain file as well, so both places fail.
    ResetFileSafety();
    doc.AddNote(Note("more"));
    EXPECT_FALSE(doc.EmergencyAutosave());
    // No message is shown at the end of a session, so the stored error is where the cause can be
    // read.
    EXPECT_EQ(doc.LastSaveError().Errno, ENOTDIR);
    EXPECT_TRUE(Desktop.Messages.empty());
}

} // namespace
