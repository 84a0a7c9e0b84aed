// Several writers of one notes file: two documents open on it, a writer holding its lock, and a
// writer that takes no lock replacing the file in the middle of a save. Every change survives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/MergeBaseStore.h"
#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/TKFaultyFileSystem.h"
#include "platform/TKFileLock.h"

namespace {

using TNotes = std::vector<std::pair<std::string, std::string>>;

// Copies titles and texts in document order, so a comparison of two results checks the order of
// the notes as well as their content.
TNotes NotesOf(const TVelDocument& doc)
{
    TNotes notes;
    for (const TVelNote* note : doc.GetNotes())
        notes.emplace_back(note->Title(), note->Text());
    return notes;
}

// Gives the first note with this title, or -1. Most callers pass the result straight into an edit,
// so the title must exist there. Look a position up again before each edit, since adding or
// deleting notes can move the others.
int PositionOf(const TVelDocument& doc, const std::string& title)
{
    for (unsigned i = 0; i < doc.NoteCount(); ++i)
        if (doc.GetNote(static_cast<int>(i))->Title() == title)
            return static_cast<int>(i);
    return -1;
}

// Each test starts from one file holding Alpha "one", Beta "two" and Gamma "three" in a directory
// of its own. Documents from OpenDoc share the Desktop, which collects messages, and the Wiring,
// which reports merges into Told.
class ManyWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "writersXXXXXX";
        // mkdtemp writes the unique name over the X characters, so it needs the string's own
        // writable buffer. A failed ASSERT in SetUp also keeps the test body from running.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Scratch = pattern + "/";
        ::setenv("TMP", Scratch.c_str(), 1);
        ResetFileSafety();
        Wiring.Merged
            = [this](const std::string&, const TMergeCounts& counts) { Told.push_back(counts); };
        Path = Scratch + "notes.vel";
        // This document gets no Wiring, so writing the starting file can't add to Told.
        TVelDocument first(&VelTemplate);
        first.SetUser(&Desktop);
        first.SetDocPath(Path);
        first.AddNote(std::make_unique<TVelNote>("Alpha", "one"));
        first.AddNote(std::make_unique<TVelNote>("Beta", "two"));
        first.AddNote(std::make_unique<TVelNote>("Gamma", "three"));
        ASSERT_TRUE(first.Commit(false));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(Scratch);
        ResetFileSafety();
    }
    // The path is set before Open, which reads from it. The check is an EXPECT because an ASSERT
    // returns without a value and can't be used in a function that returns one.
    std::unique_ptr<TVelDocument> OpenDoc()
    {
        auto doc = std::make_unique<TVelDocument>(&VelTemplate);
        doc->SetUser(&Desktop);
        doc->SetWiring(Wiring);
        doc->SetDocPath(Path);
        EXPECT_TRUE(doc->Open(0));
        return doc;
    }
    // Reads the file through a fresh document, so the result is what was really saved and not what
    // an open document holds in memory. It has no Wiring and so leaves Told alone.
    TNotes OnDisk()
    {
        TVelDocument check(&VelTemplate);
        check.SetUser(&Desktop);
        check.SetDocPath(Path);
        EXPECT_TRUE(check.Open(0));
        return NotesOf(check);
    }

    std::string Scratch;
    std::string Path;
    TKScriptedDesktop Desktop;
    TDocumentWiring Wiring;
    // One entry for each merge reported by a document from OpenDoc, so its size tells how many
    // saves had to merge.
    std::vector<TMergeCounts> Told;
};

TEST_F(ManyWriters, SavesOfTwoDocumentsOnOneFileKeepEveryChange)
{
    // Both are opened before either saves, so they start from the same three notes and mine knows
    // nothing of the save that follows.
    auto mine = OpenDoc();
    auto theirs = OpenDoc();
    theirs->AddNote(std::make_unique<TVelNote>("Theirs", "added there"));
    theirs->DeleteNote(PositionOf(*theirs, "Gamma"));
    theirs->SetNoteText(PositionOf(*theirs, "Beta"), "two, changed there");
    ASSERT_TRUE(theirs->Commit(false));
    EXPECT_TRUE(Told.empty()) << "nothing to merge: the file was as it read it";

    mine->AddNote(std::make_unique<TVelNote>("Mine", "added here"));
    mine->SetNoteText(PositionOf(*mine, "Alpha"), "one, changed here");
    EXPECT_TRUE(mine->ChangedOnDisk());
    ASSERT_TRUE(mine->Commit(false));
    EXPECT_TRUE(Desktop.Messages.empty()) << "a merge asks nothing";

    // Alpha and Mine come from this document, Beta and Theirs from the file. Gamma is gone because
    // it was deleted there and untouched here.
    const TNotes expected { { "Alpha", "one, changed here" }, { "Beta", "two, changed there" },
        { "Mine", "added here" }, { "Theirs", "added there" } };
    EXPECT_EQ(OnDisk(), expected);
    EXPECT_EQ(NotesOf(*mine), expected) << "the document shows what it wrote";
    // The counts tell what the merge brought in from the file: Theirs added, Beta changed, Gamma
    // removed, no conflict. The document's own edits to Alpha and Mine aren't counted.
    const TMergeCounts counts { 1, 1, 1, 0 };
    EXPECT_EQ(mine->LastMerge(), counts);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0], counts);
    EXPECT_FALSE(mine->IsDirty());
    EXPECT_FALSE(mine->ChangedOnDisk());

    // The merged save is the new base: a later save over an unchanged file merges nothing.
    mine->DeleteNote(PositionOf(*mine, "Theirs"));
    ASSERT_TRUE(mine->Commit(false));
    EXPECT_EQ(Told.size(), 1u);
    EXPECT_EQ(PositionOf(*mine, "Theirs"), -1);
}

// When both sides change one note from the same base, neither text may be lost: the saving
// document's version keeps the title and the other becomes a note of its own, marked in its title.
TEST_F(ManyWriters, NoteChangedDifferentlyOnBothSidesIsKeptTwice)
{
    auto mine = OpenDoc();
    auto theirs = OpenDoc();
    theirs->SetNoteText(PositionOf(*theirs, "Beta"), "their Beta");
    ASSERT_TRUE(theirs->Commit(false));
    mine->SetNoteText(PositionOf(*mine, "Beta"), "my Beta");
    ASSERT_TRUE(mine->Commit(false));

    const TNotes disk = OnDisk();
    ASSERT_EQ(disk.size(), 4u);
    EXPECT_EQ(disk[1], (std::pair<std::string, std::string>("Beta", "my Beta")));
    // rfind with position 0 tests for a prefix. The rest of the title is the time of the merge,
    // which the test can't know. The marked copy stands directly after the note it conflicts with.
    EXPECT_EQ(disk[2].first.rfind("Beta (changed elsewhere ", 0), 0u) << disk[2].first;
    EXPECT_EQ(disk[2].second, "their Beta");
    EXPECT_EQ(mine->LastMerge().Conflicts, 1u);
}

TEST_F(ManyWriters, RemovalOnOneSideOfAnUnchangedNoteRemovesIt)
{
    auto mine = OpenDoc();
    auto theirs = OpenDoc();
    theirs->DeleteNote(PositionOf(*theirs, "Alpha"));
    ASSERT_TRUE(theirs->Commit(false));
    // Here Beta was renamed: followed by its unchanged text, so it is no new note.
    mine->RenameNote(PositionOf(*mine, "Beta"), "Beta renamed");
    ASSERT_TRUE(mine->Commit(false));
    // Alpha goes because it was unchanged here. Beta isn't doubled: the file's "Beta" and the
    // renamed note are both traced to the same base note, so only the new title remains.
    EXPECT_EQ(OnDisk(), (TNotes { { "Beta renamed", "two" }, { "Gamma", "three" } }));
}

TEST_F(ManyWriters, AWriterHoldingTheLockTooLongIsNamed)
{
    auto mine = OpenDoc();
    // Wiring is changed after OpenDoc, so the test counts on an open document seeing later changes
    // to it. The short wait keeps the test quick.
    Wiring.Safety.LockWait = std::chrono::milliseconds(50);
    // The program cannot paint while a save waits: it is told before the wait and after it.
    std::vector<std::pair<long, bool>> waits;
    Wiring.WaitingForLock = [&](const std::string& path, long holder, bool waiting) {
        EXPECT_EQ(path, Path);
        waits.emplace_back(holder, waiting);
    };
    TKFileLock held; // another open file description: as good as another process
    // A wait of zero takes the lock at once or not at all. Nobody else holds it here, so it must
    // succeed.
    ASSERT_EQ(held.Acquire(Path, std::chrono::milliseconds(0)), TKFileLock::TStatus::Held);
    mine->AddNote(std::make_unique<TVelNote>("Mine", ""));
    EXPECT_FALSE(mine->Commit(false));
    // The test itself holds the lock, so the holder reported is this very process. The pair of
    // calls must come in this order, true as the wait begins and false once it is over, even
    // though the lock was never gained.
    const std::vector<std::pair<long, bool>> around { { long(::getpid()), true },
        { long(::getpid()), false } };
    EXPECT_EQ(waits, around);
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_NE(Desktop.Messages[0].Text.find("(process " + std::to_string(::getpid()) + ")"),
        std::string::npos)
        << Desktop.Messages[0].Text;
    // A save that gives up leaves everything as it was: the document still has its unsaved note
    // and the file its three. OnDisk runs while the lock is held, so reading mustn't depend on it.
    EXPECT_TRUE(mine->IsDirty());
    EXPECT_EQ(OnDisk().size(), 3u);

    held.Release();
    EXPECT_TRUE(mine->Commit(false));
    EXPECT_EQ(waits.size(), 2u) << "a free lock is taken without a word";
    EXPECT_EQ(OnDisk().size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(TKFileLock::LockFileOf(Path))) << "no lock file stays";
}

// A writer that takes no lock (a sync tool) replaces the file after the save read it and
// before its rename: the save starts over from the file the writer left.
class TReplacingFileSystem : public TKFaultyFileSystem {
public:
    // The first Close of the save is the moment of the swap. The real close runs first and its
    // result is passed on, so the save sees nothing unusual from the call itself.
    int Close(int fd) override
    {
        const int result = TKFaultyFileSystem::Close(fd);
        if (Pending) {
            // Cleared before the swap so that it happens once. If every Close replaced the file,
            // each new attempt would find it changed again.
            Pending = false;
            // The copy is made under another name in the same directory and then renamed over the
            // target, so the target changes in one step and is never seen half written.
            // Replacement itself stays in place.
            std::filesystem::copy_file(Replacement, Target + ".sync-tmp");
            std::filesystem::rename(Target + ".sync-tmp", Target);
        }
        return result;
    }
    bool Pending = true;
    std::string Replacement;
    std::string Target;
};

TEST_F(ManyWriters, AFileReplacedDuringTheSaveIsMergedAgain)
{
    auto mine = OpenDoc();
    {
        // Builds the file that will be swapped in: the three starting notes plus Synced. The path
        // is changed before the commit, so the notes file itself stays as mine read it.
        auto other = OpenDoc();
        other->AddNote(std::make_unique<TVelNote>("Synced", "from another machine"));
        other->SaveState();
        other->SetDocPath(Scratch + "replacement.vel");
        ASSERT_TRUE(other->Commit(true));
    }
    TReplacingFileSystem fs;
    fs.Replacement = Scratch + "replacement.vel";
    fs.Target = Path;
    mine->SetFileSystem(fs);
    mine->AddNote(std::make_unique<TVelNote>("Mine", ""));
    ASSERT_TRUE(mine->Commit(false));
    // Shows that the swap did take place; without this the test could pass on an ordinary save.
    EXPECT_FALSE(fs.Pending);
    // Synced was only in the file that was swapped in and Mine only in the document, so finding
    // both proves that the second attempt merged instead of overwriting.
    EXPECT_EQ(OnDisk(),
        (TNotes { { "Alpha", "one" }, { "Beta", "two" }, { "Gamma", "three" }, { "Mine", "" },
            { "Synced", "from another machine" } }));
}

TEST_F(ManyWriters, ACleanDocumentReloadsInPlace)
{
    auto mine = OpenDoc();
    auto theirs = OpenDoc();
    theirs->SetNoteText(PositionOf(*theirs, "Gamma"), "three, changed there");
    ASSERT_TRUE(theirs->Commit(false));
    ASSERT_TRUE(mine->ChangedOnDisk());
    // Taken before the reload, to tell a note that was kept from one that was recreated with the
    // same title and text.
    const uint32_t alpha = mine->GetNote(PositionOf(*mine, "Alpha"))->Serial();
    ASSERT_TRUE(mine->ReloadFromDisk());
    EXPECT_EQ(NotesOf(*mine), OnDisk());
    EXPECT_EQ(mine->GetNote(PositionOf(*mine, "Alpha"))->Serial(), alpha)
        << "a note the other writer left alone stays the same note";
    EXPECT_FALSE(mine->IsDirty());
    EXPECT_FALSE(mine->ChangedOnDisk());

    // From here on mine has an unsaved note, so a reload would lose it. The refusal must also
    // leave Held in the document.
    mine->AddNote(std::make_unique<TVelNote>("Held", ""));
    ASSERT_TRUE(theirs->Commit(true));
    EXPECT_FALSE(mine->ReloadFromDisk()) << "unsaved changes are merged at the save instead";
    EXPECT_NE(PositionOf(*mine, "Held"), -1);
}

TEST_F(ManyWriters, ConflictCopiesMergeIntoTheDocument)
{
    auto mine = OpenDoc();
    // The copy leaves Alpha alone, changes Beta, adds Delta and lacks Gamma. Measured against the
    // base that is one added, one changed and one removed.
    TNoteArray copy;
    copy.Add(std::make_unique<TVelNote>("Alpha", "one"));
    copy.Add(std::make_unique<TVelNote>("Beta", "two, changed in the copy"));
    copy.Add(std::make_unique<TVelNote>("Delta", "four"));
    std::vector<TNoteFingerprint> base;
    for (const TVelNote* note : mine->GetNotes())
        base.push_back(FingerprintOf(*note));
    const TMergeCounts counts = mine->MergeNotesIn(copy, &base, "2027-01-03 10:15");
    EXPECT_EQ(counts, (TMergeCounts { 1, 1, 1, 0 }));
    EXPECT_EQ(NotesOf(*mine),
        (TNotes {
            { "Alpha", "one" }, { "Beta", "two, changed in the copy" }, { "Delta", "four" } }));
    // The merge changes only the document in memory; the file gets the result with the next
    // Commit.
    EXPECT_TRUE(mine->IsDirty());
    // The file is unchanged, so its Gamma is still the base: another writer's save of Gamma
    // unchanged does not bring it back.
    ASSERT_TRUE(mine->Commit(false));
    EXPECT_EQ(OnDisk().size(), 3u);
}

TEST_F(ManyWriters, SavesInASyncedFolderRememberWhatTheyWroteAndFrom)
{
    ::setenv("XDG_STATE_HOME", (Scratch + "state").c_str(), 1);
    auto mine = OpenDoc();
    std::vector<TNoteFingerprint> before;
    for (const TVelNote* note : mine->GetNotes())
        before.push_back(FingerprintOf(*note));
    mine->AddNote(std::make_unique<TVelNote>("Unsynced", ""));
    ASSERT_TRUE(mine->Commit(false));
    EXPECT_FALSE(RecallWrittenVersion(Path)) << "no sync tool carries this folder";

    // The marker appears while the document is already open, so whether the folder is synced has
    // to be judged at the save and not once at opening.
    std::filesystem::create_directory(Scratch + ".stfolder");
    mine->AddNote(std::make_unique<TVelNote>("Synced", ""));
    ASSERT_TRUE(mine->Commit(false));
    const std::optional<TRememberedVersion> record = RecallWrittenVersion(Path);
    ASSERT_TRUE(record);
    // Five notes were written: the three starting ones, Unsynced and Synced. The parent has four,
    // because the save started from the file that already held Unsynced.
    EXPECT_EQ(record->Written.size(), 5u);
    ASSERT_TRUE(record->Parent);
    EXPECT_EQ(record->Parent->size(), 4u) << "the version the save started from";
    ::unsetenv("XDG_STATE_HOME");
}

} // namespace
