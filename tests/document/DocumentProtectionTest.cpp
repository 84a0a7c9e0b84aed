// Which cipher the notes document writes: strong, unless the user chose the legacy cipher;
// autosave copies are protected as the document is; a file found weaker than last written is
// told; backups of an old protection go; the key costs are the default ones.
#include <csignal>
#include <filesystem>
#include <functional>
#include <new>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordPrompts.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "tests/formats/TestFiles.h"

namespace {

// What a file on disk holds, taken without a document, so a check compares the bytes written and
// not what the document believes it wrote. The tests expect Version 6 for a strong file and 5 for
// a legacy one.
struct TFileFacts {
    int Result;
    int Version; // byte 4 of the header
    TProtection Protection;
    size_t Notes;
    TKeyCosts Costs;
};

// Reads path with the file layer alone, under password.
TFileFacts Facts(const std::string& path, const char* password)
{
    TVelFile file;
    // The comma expression stores the password and answers true, like a user who typed it and
    // confirmed. A wrong password therefore ends as frBadPassword in Result and does not open a
    // prompt.
    file.AskPassword = [&](std::string& entered) { return entered = password, true; };
    const int result = file.ReadNative(path).FileCode;
    // Counted before Flush, so that the number is that of the notes read.
    const size_t notes = file.Notes.Count();
    file.Notes.Flush();
    // The version comes from the raw bytes and not from the parser; at() throws on a file shorter
    // than five bytes, which fails the test instead of reading past the end.
    return { result, ReadBytes(path).at(4), file.Protection, notes, file.KeyCosts };
}

// Gives a test its own scratch directory, which also serves as TMP and as the state directory, so
// that records and autosave copies of one test cannot be seen by the next. The document gets a
// scripted desktop that collects messages and a password question answered from Given.
class DocumentProtection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // getenv gives null for an unset variable; OldTmp then stays empty, and TearDown takes
        // empty to mean that TMP has to be unset again.
        if (const char* tmp = std::getenv("TMP"))
            OldTmp = tmp;
        ::setenv("TMP", Dir.Path("").c_str(), 1);
        ::setenv("XDG_STATE_HOME", Dir.Path("state").c_str(), 1);
        // The directories are kept once worked out, so the reset has to follow the two setenv
        // calls or a path from an earlier test would stay in use.
        ResetFileSafety();
        // Reads Given when the question is put, so a test may change the answer after SetUp. The
        // protection named in the question is recorded, which lets a test check that the user
        // could be warned.
        Wiring.Passwords.FilePassword = [this](std::string& pw, const TPasswordQuestion& question) {
            Asked.push_back(question.Protection);
            return pw = Given, true;
        };
    }
    void TearDown() override
    {
        // Forgets the directories inside Dir, which goes away with the fixture after this method.
        ResetFileSafety();
        ::unsetenv("XDG_STATE_HOME");
        if (OldTmp.empty())
            ::unsetenv("TMP"); // the next test's scratch directory is found through it
        else
            ::setenv("TMP", OldTmp.c_str(), 1);
    }
    // Opens path as the program would and returns the document, or null once the failure has been
    // shown on Desktop. Wiring and path are set before Open(0), since the password question goes
    // through the wiring while the file is read.
    std::unique_ptr<TVelDocument> Open(const std::string& path)
    {
        auto doc = std::make_unique<TVelDocument>(&VelTemplate);
        doc->SetUser(&Desktop);
        doc->SetWiring(Wiring);
        doc->SetDocPath(path);
        doc->InitDoc();
        if (doc->Open(0))
            return doc;
        doc->ShowReadFailure(); // as the program does
        return nullptr;
    }

    std::string OldTmp;
    TDocumentWiring Wiring;
    TTempDir Dir;
    TKScriptedDesktop Desktop;
    // The password that opens the test data file encrypted.vel; a test sets another one to have
    // the read refused.
    std::string Given = "secret";
    std::vector<TProtection> Asked;
};

} // namespace

// Follows one file from legacy to strong and back. Reading changes nothing by itself: the stronger
// cipher arrives with the next save, and the old one returns after SetProtection asks for it.
TEST_F(DocumentProtection, LegacyFileIsSavedStrongUnlessTheLegacyCipherIsChosen)
{
    const std::string path = Dir.Path("legacy.vel");
    // Works on a copy, because the commits below overwrite the file.
    std::filesystem::copy_file(TestData("encrypted.vel"), path);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Asked, std::vector { TProtection::Legacy }); // the question can warn
    // The two getters answer different questions: GetFileProtection tells what the file on disk
    // has now, GetProtection what the next save will write. They differ here until the commit,
    // after which both are strong.
    EXPECT_EQ(doc->GetFileProtection(), TProtectionLevel::Legacy);
    EXPECT_EQ(doc->GetProtection(), TProtection::Strong);
    // The pending upgrade does not count as a change, so merely opening an old file does not ask
    // the user to save it.
    EXPECT_FALSE(doc->IsDirty());

    doc->AddNote(std::make_unique<TVelNote>("More", "added later"));
    ASSERT_TRUE(doc->Commit(false));
    const TFileFacts strong = Facts(path, "secret");
    EXPECT_EQ(strong.Result, frOk);
    EXPECT_EQ(strong.Version, 6);
    EXPECT_EQ(strong.Protection, TProtection::Strong);
    // Two notes from encrypted.vel and the one added above, so the change of cipher lost none.
    EXPECT_EQ(strong.Notes, 3u);
    EXPECT_EQ(doc->GetFileProtection(), TProtectionLevel::Strong);
    // A password of the same length opens no strong file.
    EXPECT_EQ(Facts(path, "abcdef").Result, frBadPassword);
    // Looks through the scratch directory and not just at the file, so a temporary or backup left
    // there in plaintext would be found too.
    EXPECT_TRUE(FilesHolding(Dir.Dir(), "added later").empty());

    doc->SetProtection(TProtection::Legacy); // chosen, for an older program
    // The choice alone makes the document dirty, which is what lets the unforced commit below
    // write the file again.
    EXPECT_TRUE(doc->IsDirty());
    ASSERT_TRUE(doc->Commit(false));
    const TFileFacts legacy = Facts(path, "secret");
    EXPECT_EQ(legacy.Result, frOk);
    EXPECT_EQ(legacy.Version, 5);
    EXPECT_EQ(legacy.Notes, 3u);
    // Chosen, so no warning when it is opened again.
    Desktop.Messages.clear();
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(Desktop.Messages.empty());
}

// A save records how strongly the file was protected; a later open compares the file with that
// record. The user has to hear of a weaker file before its notes are in the document, and a
// deliberate save in the weaker form replaces the record.
TEST_F(DocumentProtection, FileWeakerThanLastWrittenIsToldBeforeItsNotes)
{
    const std::string path = Dir.Path("notes.vel");
    {
        // Built by hand, as there is no file to open yet. The commit at the end of the block
        // leaves both the strong file and its record.
        auto doc = std::make_unique<TVelDocument>(&VelTemplate);
        doc->SetUser(&Desktop);
        doc->SetWiring(Wiring);
        doc->SetDocPath(path);
        doc->AddNote(std::make_unique<TVelNote>("Mine", "kept strong"));
        doc->SetEncrypted(true);
        doc->SetPassword("secret");
        ASSERT_TRUE(doc->Commit(false));
    }
    struct TSwap {
        const char* Name;
        // Puts the weaker file at the given path without a document, so the record of the strong
        // save stays as it was.
        std::function<void(const std::string&)> Make;
        const char* Said; // empty: nothing said
    };
    const TSwap swaps[] = {
        { "legacy",
            [](const std::string& at) {
                std::filesystem::copy_file(TestData("encrypted.vel"), at,
                    std::filesystem::copy_options::overwrite_existing);
            },
            "it was saved strongly encrypted and is with legacy protection, which is weak now" },
        { "plain",
            [](const std::string& at) {
                // A failed ASSERT leaves just this lambda, not the test; the checks in the loop
                // then report the case.
                ASSERT_EQ(WriteWith(&TVelFile::WriteNative, at, { { "Planted", "x" } }), frOk);
            },
            "it was saved strongly encrypted and is not encrypted now" },
    };
    // The second round still expects "was saved strongly encrypted", although the first one opened
    // the legacy file: opening a weaker file does not lower the record.
    for (const TSwap& swap : swaps) {
        std::filesystem::remove(path);
        swap.Make(path);
        Desktop.Messages.clear();
        // 99 stands for not told at all. It differs from the expected 0, so a message that was not
        // shown cannot pass for one shown in time.
        size_t notesWhenTold = 99;
        TVelDocument* opening = nullptr;
        // Runs while the message is up and counts the notes the document holds at that moment. It
        // reads opening by reference, so the pointer may be filled in afterwards but before Open.
        Desktop.WhileAsking = [&] { notesWhenTold = opening ? opening->NoteCount() : 99; };
        // The helper Open is no use here, since it returns the document after reading, and the
        // hook needs it during the read.
        auto doc = std::make_unique<TVelDocument>(&VelTemplate);
        doc->SetUser(&Desktop);
        opening = doc.get();
        doc->SetWiring(Wiring);
        doc->SetDocPath(path);
        ASSERT_TRUE(doc->Open(0)) << swap.Name;
        // The hook refers to variables of this round and must not outlive them.
        Desktop.WhileAsking = nullptr;
        ASSERT_EQ(Desktop.Messages.size(), 1u) << swap.Name;
        EXPECT_NE(Desktop.Messages[0].Text.find(path + "\nis less protected"), std::string::npos)
            << Desktop.Messages[0].Text;
        EXPECT_NE(Desktop.Messages[0].Text.find(swap.Said), std::string::npos)
            << Desktop.Messages[0].Text;
        // The warning came while the document was still empty, so none of the swapped file's notes
        // had been taken in.
        EXPECT_EQ(notesWhenTold, 0u) << swap.Name;
    }
    // Made plain on purpose: that is remembered, and opening it again says nothing.
    {
        // The file is still the plain one from the last swap. The forced commit writes it although
        // nothing changed, and that makes plain the protection last written.
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->Commit(true));
    }
    Desktop.Messages.clear();
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(Desktop.Messages.empty());
    // A plain file never saved encrypted leaves no record.
    ASSERT_EQ(WriteWith(&TVelFile::WriteNative, Dir.Path("other.vel"), { { "a", "b" } }), frOk);
    // Counts the entries below the state directory; the default-made {} is the end iterator. The
    // same number after saving other.vel shows that no record was added for it.
    const auto before
        = std::distance(std::filesystem::recursive_directory_iterator(Dir.Path("state")), {});
    ASSERT_TRUE(Open(Dir.Path("other.vel"))->Commit(true));
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(Dir.Path("state")), {}),
        before);
    // The records may tell about a file's protection, but they must not carry its notes.
    EXPECT_TRUE(FilesHolding(Dir.Path("state"), "kept strong").empty());
}

// A backup made before a change of password or cipher could still be read under the old
// protection, so such a save removes it and says so. A save that leaves the protection alone keeps
// a backup.
TEST_F(DocumentProtection, ChangingTheProtectionRemovesTheBackupOfTheOldOne)
{
    // Set before Open hands Wiring to the document.
    Wiring.Safety.MakeBackups = true;
    const std::string path = Dir.Path("notes.vel");
    const std::string backup = Dir.Path("notes.BAK");
    ASSERT_EQ(WriteWith(&TVelFile::WriteNative, path, { { "Diary", "the plaintext" } }), frOk);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    // The forced save of an unchanged document turns the plain file into notes.BAK, which the
    // first step then has to get rid of.
    ASSERT_TRUE(doc->Commit(true));
    ASSERT_TRUE(FileExists(backup)); // plain, of the plain file

    struct TStep {
        const char* Name;
        std::function<void(TVelDocument&)> Change;
        // With true the backup must be gone and the removal told; with false it must be there and
        // nothing of the kind told.
        bool BackupRemoved; // else a backup of the file as it was is made
    };
    // The order matters, as a step starts from what the former one left: plain, password "first",
    // the same, password "second", legacy, strong, and plain again.
    const TStep steps[] = {
        { "set", [](TVelDocument& d) { d.SetEncrypted(true), d.SetPassword("first"); }, true },
        { "same", [](TVelDocument& d) { d.SetNoteText(0, "the plaintext"); }, false },
        { "change", [](TVelDocument& d) { d.SetPassword("second"); }, true },
        { "legacy", [](TVelDocument& d) { d.SetProtection(TProtection::Legacy); }, true },
        { "upgrade", [](TVelDocument& d) { d.SetProtection(TProtection::Strong); }, true },
        { "remove", [](TVelDocument& d) { d.SetEncrypted(false); }, true },
    };
    for (const TStep& step : steps) {
        // After a step that removed the backup, a forced save without a change makes a new one
        // under the protection now in force. "change" needs no such save, because "same" left its
        // backup behind.
        if (!FileExists(backup))
            ASSERT_TRUE(doc->Commit(true)) << step.Name; // a backup to be left or removed
        ASSERT_TRUE(FileExists(backup)) << step.Name;
        // Cleared after the preparing save, so that Messages[0] below belongs to the step itself.
        Desktop.Messages.clear();
        step.Change(*doc);
        ASSERT_TRUE(doc->Commit(true)) << step.Name;
        EXPECT_EQ(FileExists(backup), !step.BackupRemoved) << step.Name;
        const bool told = !Desktop.Messages.empty()
            && Desktop.Messages[0].Text
                == backup + "\nwas removed: it was the backup under the old protection.";
        EXPECT_EQ(told, step.BackupRemoved) << step.Name;
        // While the document is encrypted its text may stand in no file of the directory, the
        // backup included. After "remove" the file is plain and the check would not hold.
        if (doc->IsEncrypted())
            EXPECT_TRUE(FilesHolding(Dir.Dir(), "the plaintext").empty()) << step.Name;
    }
}

// Autosave copies are read back with the file layer under the document's own password, so they
// have to be full encrypted files of the same version as a save would write.
TEST_F(DocumentProtection, NewEncryptionIsStrongAndSoIsTheAutosaveCopy)
{
    const std::string path = Dir.Path("new.vel");
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetDocPath(path);
    doc.AddNote(std::make_unique<TVelNote>("a", "hidden"));
    doc.SetEncrypted(true);
    doc.SetPassword("pw");
    EXPECT_EQ(doc.GetProtection(), TProtection::Strong);
    // The document has a path but was not saved yet; the copy is written all the same, under a
    // name derived from that path.
    doc.Autosave();
    const std::string copy = doc.AutosaveCopyName();
    const TFileFacts autosaved = Facts(copy, "pw");
    EXPECT_EQ(autosaved.Result, frOk);
    EXPECT_EQ(autosaved.Version, 6);
    // The title and password do not matter here: the note's text must not be found in the raw
    // bytes.
    EXPECT_EQ(ReadBytes(copy).find("hidden"), std::string::npos);

    doc.SetProtection(TProtection::Legacy); // an older program must read it
    doc.Autosave();
    const TFileFacts legacy = Facts(copy, "pw");
    EXPECT_EQ(legacy.Result, frOk);
    EXPECT_EQ(legacy.Version, 5);
    EXPECT_EQ(legacy.Protection, TProtection::Legacy);

    doc.SetEncrypted(false);
    // Legacy was chosen for the earlier encryption and ends with it. Without this a document
    // encrypted afresh would quietly go on using the weak cipher.
    doc.SetEncrypted(true); // encryption switched on anew is strong again
    EXPECT_EQ(doc.GetProtection(), TProtection::Strong);
    doc.SetPassword("pw");
    ASSERT_TRUE(doc.Commit(false));
    EXPECT_EQ(Facts(path, "pw").Version, 6);
    // A successful commit makes the copy superfluous and removes it.
    EXPECT_FALSE(FileExists(copy));
}

TEST_F(DocumentProtection, WrongPasswordOpensNothingAndStateKeepsTheChoice)
{
    const std::string path = Dir.Path("strong.vel");
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetDocPath(path);
        doc.AddNote(std::make_unique<TVelNote>("a", "b"));
        doc.SetEncrypted(true);
        doc.SetPassword("right");
        ASSERT_TRUE(doc.Commit(false));
    }
    Given = "wrong";
    EXPECT_FALSE(Open(path));
    // One message in all: the failed Open(0) leaves the telling to ShowReadFailure, so the user is
    // not told twice.
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error reading file\n" + path + ": The password is wrong, or none was given");

    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetEncrypted(true);
    doc.SetPassword("pw");
    doc.SetProtection(TProtection::Legacy);
    doc.SaveState();
    // Undoes the encryption between saving and restoring. Switching it on again would give Strong,
    // so Legacy at the end shows that the saved choice came back and not the default.
    doc.SetEncrypted(false);
    doc.RestoreState();
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassword(), "pw");
    EXPECT_EQ(doc.GetProtection(), TProtection::Legacy);
}

// The costs stored in a file serve to read that file. Writing takes the default ones, so neither
// cheap nor raised costs are passed on to later saves and autosave copies.
TEST_F(DocumentProtection, SavesUseTheDefaultKeyCostsWhateverTheFileCarried)
{
    const TKeyCosts raised { 5, 64 * 1024, 1 };
    for (const TKeyCosts& written : { CheapKeyCosts, raised }) {
        const std::string path = Dir.Path("costs.vel");
        TNoteArray notes;
        notes.Add(std::make_unique<TVelNote>("a", "b"));
        // Uses the file layer directly, as that lets the test choose the costs; a save through the
        // document would put in the defaults.
        TVelFile file;
        file.TakeNotesFrom(notes);
        file.Encrypted = 1;
        file.Protection = TProtection::Strong;
        file.Password = "secret";
        file.KeyCosts = written;
        ASSERT_EQ(file.WriteNative(path).FileCode, frOk);
        notes.Flush();

        auto doc = Open(path);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->Commit(true));
        // The document was not changed, and yet the forced save replaced the costs the file came
        // with.
        EXPECT_EQ(Facts(path, "secret").Costs, TKeyCosts {});
        doc->SetNoteText(0, "c");
        doc->Autosave();
        EXPECT_EQ(Facts(doc->AutosaveCopyName(), "secret").Costs, TKeyCosts {});
    }
}

namespace {

bool Dumpable()
{
    // The value 1 means the process may be dumped. The kernel can also answer 2, for dumps
    // readable by root alone, and that counts as not dumpable here.
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

rlim_t CoreLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_CORE, &limit);
    // The soft limit is the one the kernel applies; at 0 no core file is written.
    return limit.rlim_cur;
}

// Runs make in a child that then aborts in dir with the largest core limit allowed; whether
// the system wrote a core.
bool AbortsWithCore(const std::string& dir, const std::function<void()>& make)
{
    // The child ends through _exit or the signal on all its paths, so it does not return into the
    // test framework and run tests a second time.
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit {};
        ::getrlimit(RLIMIT_CORE, &limit);
        // A process may raise its soft limit up to the hard one without privilege. This comes
        // before make(), so a limit lowered by an encrypted document is the last word and is not
        // undone here.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        // Cores named by a relative pattern land in the working directory, where the caller looks
        // for them.
        if (::chdir(dir.c_str()) != 0)
            ::_exit(3);
        make();
        ::signal(SIGABRT, SIG_DFL);
        ::raise(SIGABRT);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WCOREDUMP has a meaning only for a child ended by a signal, hence the order. A child that
    // left through _exit counts as having written no core.
    return WIFSIGNALED(status) && WCOREDUMP(status);
}

} // namespace

TEST_F(DocumentProtection, AnEncryptedDocumentKeepsTheProcessFromDumpingItsNotes)
{
    // Measured and not assumed, since the tests may run where dumps are already switched off; the
    // later checks ask for these same values back.
    const bool dumpableBefore = Dumpable();
    const rlim_t limitBefore = CoreLimit();
    {
        TVelDocument first(&VelTemplate);
        first.SetUser(&Desktop);
        first.SetEncrypted(true);
        EXPECT_FALSE(Dumpable());
        EXPECT_EQ(CoreLimit(), 0u);
        {
            // The hold is shared by the encrypted documents: closing the second must not lift it
            // while the first is encrypted.
            TVelDocument second(&VelTemplate);
            second.SetUser(&Desktop);
            second.SetEncrypted(true);
        }
        EXPECT_FALSE(Dumpable()) << "the first document is still open";
        first.SetEncrypted(false);
        EXPECT_EQ(Dumpable(), dumpableBefore);
        EXPECT_EQ(CoreLimit(), limitBefore);
        // Encrypted again so that the end of the block tests the other way out, where the
        // destructor has to release the hold.
        first.SetEncrypted(true);
    }
    EXPECT_EQ(Dumpable(), dumpableBefore);
    EXPECT_EQ(CoreLimit(), limitBefore);

    // Read from an encrypted file: held from the password question on.
    const std::string path = Dir.Path("strong.vel");
    {
        TVelDocument doc(&VelTemplate);
        doc.SetUser(&Desktop);
        doc.SetDocPath(path);
        doc.AddNote(std::make_unique<TVelNote>("Core", "the core plaintext"));
        doc.SetEncrypted(true);
        doc.SetPassword("secret");
        ASSERT_TRUE(doc.Commit(false));
    }
    // Starts as true, the failing value, so the check below also fails if the question was not
    // put.
    bool dumpableWhenAsked = true;
    Wiring.Passwords.FilePassword = [&](std::string& pw, const TPasswordQuestion&) {
        dumpableWhenAsked = Dumpable();
        return pw = "secret", true;
    };
    {
        auto doc = Open(path);
        ASSERT_TRUE(doc);
        EXPECT_FALSE(dumpableWhenAsked);
        EXPECT_FALSE(Dumpable());
    }
    EXPECT_EQ(Dumpable(), dumpableBefore);

    // Where the system writes cores, a plain document's notes are in one; an encrypted one's
    // never are, as no core is written.
    const std::string cores = Dir.Path("cores");
    std::filesystem::create_directory(cores);
    const auto holding = [](bool encrypted) {
        // encrypted is captured by value, because this inner function runs after the outer call
        // has returned.
        return [encrypted] {
            auto* doc = new TVelDocument(&VelTemplate); // left for the core
            doc->AddNote(
                std::make_unique<TVelNote>("Core", std::string("the core ") + "plaintext"));
            if (encrypted)
                doc->SetEncrypted(true);
        };
    };
    // Whether a core appears depends on the system's settings, so the plain case is checked just
    // where one was written. The directory is then emptied, so that the last search sees nothing
    // but the encrypted case.
    if (AbortsWithCore(cores, holding(false))) {
        EXPECT_FALSE(FilesHolding(cores, "the core plaintext").empty());
        std::filesystem::remove_all(cores);
        std::filesystem::create_directory(cores);
    }
    EXPECT_FALSE(AbortsWithCore(cores, holding(true)));
    EXPECT_TRUE(FilesHolding(cores, "the core plaintext").empty());
}

// The password question throws std::bad_alloc in the middle of the read. Read has to turn that
// into frNoMemory and leave both the document's notes and the file as they were.
TEST_F(DocumentProtection, OutOfMemoryWhileReadingFailsTheReadAloneAndSaysSo)
{
    const std::string path = Dir.Path("legacy.vel");
    std::filesystem::copy_file(TestData("encrypted.vel"), path);
    const std::string before = ReadBytes(path);
    Wiring.Passwords.FilePassword
        = [](std::string&, const TPasswordQuestion&) -> bool { throw std::bad_alloc(); };
    TVelDocument doc(&VelTemplate);
    doc.SetUser(&Desktop);
    doc.SetWiring(Wiring);
    // Held before the read; finding it afterwards shows that a failed read does not clear the
    // document.
    doc.AddNote(std::make_unique<TVelNote>("Held", "kept"));
    EXPECT_FALSE(doc.Read(path));
    EXPECT_EQ(doc.Result().FileCode, frNoMemory);
    doc.ShowReadFailure();
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error reading file\n" + path + ": Not enough memory to read the file");
    ASSERT_EQ(doc.NoteCount(), 1u);
    EXPECT_EQ(doc.GetNote(0)->Title(), "Held");
    EXPECT_EQ(ReadBytes(path), before);
}

// Following the file: a clean document does not take in a swapped, weaker file; it stays
// encrypted, so its next save writes the protection it had.
TEST_F(DocumentProtection, AWeakerFileIsNotReloadedInPlace)
{
    const std::string path = Dir.Path("followed.vel");
    auto doc = std::make_unique<TVelDocument>(&VelTemplate);
    doc->SetUser(&Desktop);
    doc->SetWiring(Wiring);
    doc->SetDocPath(path);
    doc->AddNote(std::make_unique<TVelNote>("Mine", "strong"));
    doc->SetEncrypted(true);
    doc->SetPassword("secret");
    ASSERT_TRUE(doc->Commit(false));
    // Replaces the strong file behind the open document's back with a plain one holding another
    // note.
    std::filesystem::remove(path);
    ASSERT_EQ(WriteWith(&TVelFile::WriteNative, path, { { "Planted", "x" } }), frOk);
    ASSERT_TRUE(doc->ChangedOnDisk());
    // The change is noticed but refused. The three checks below show that the refusal left
    // encryption and notes untouched, so "Planted" did not get in.
    EXPECT_FALSE(doc->ReloadFromDisk());
    EXPECT_TRUE(doc->IsEncrypted());
    ASSERT_EQ(doc->NoteCount(), 1u);
    EXPECT_EQ(doc->GetNote(0)->Title(), "Mine");
}
