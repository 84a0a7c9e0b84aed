/*
 * Tests the record kept outside a notes file that remembers, as fingerprints, the version last
 * written here and the parent version it came from. RememberWrittenVersion stores the record,
 * RecallWrittenVersion reads it back, and MergeBaseFor uses it to choose the base when two
 * versions of a file conflict. The tests also cover who may read the record, what happens when it
 * is damaged, and how a synced folder is recognised. The fixture points XDG_STATE_HOME into a
 * scratch directory, so it has to be set before the store is called.
 */
#include "document/MergeBaseStore.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the new directory with a slash at its end, so callers can append names directly.
std::string MakeScratch()
{
    std::string pattern = ::testing::TempDir() + "velbaseXXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}

// Reads in binary so that the bytes can be cut and written back exactly. A file that can't be
// opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MergeBaseStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scratch = MakeScratch();
        // Only the name is chosen here. The directory isn't created, so the store has to make it
        // along with those below it.
        State = Scratch + "state";
        ::setenv("XDG_STATE_HOME", State.c_str(), 1);
        File = Scratch + "notes.vel";
        std::ofstream(File) << "notes";
        for (const char* title : { "one", "two" })
            Notes.push_back(std::make_unique<TVelNote>(title, std::string("text of ") + title));
        // Pointers borrows from Notes, which owns the notes and must keep them for the whole test.
        for (const auto& note : Notes)
            Pointers.push_back(note.get());
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    std::string Scratch, State, File;
    std::vector<std::unique_ptr<TVelNote>> Notes;
    std::vector<const TVelNote*> Pointers;
};

TEST_F(MergeBaseStore, RemembersTheWrittenVersionAndItsParentPrivately)
{
    const std::vector<TNoteFingerprint> parent = { FingerprintOf("one", "old") };
    ASSERT_TRUE(RememberWrittenVersion(File, Pointers, &parent, TBaseSecrecy::Plain));
    const std::optional<TRememberedVersion> version = RecallWrittenVersion(File);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Written, FingerprintsOf(Pointers));
    // The parent differs from all the written notes, so mixing up the two lists would show.
    EXPECT_EQ(version->Parent, parent);

    const std::string record = BaseRecordPath(File);
    EXPECT_EQ(record.rfind(State + "/vel/bases/", 0), 0u);
    struct stat info;
    ASSERT_EQ(::stat((State + "/vel").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. Directory and record are for
    // the owner alone, since the record tells something of the notes.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(record.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The same file by another name shares the record.
    EXPECT_TRUE(RecallWrittenVersion(Scratch + "./notes.vel"));
}

TEST_F(MergeBaseStore, EncryptedDocumentsForgetInsteadOfRemembering)
{
    ASSERT_TRUE(RememberWrittenVersion(File, Pointers, nullptr, TBaseSecrecy::Plain));
    // The first call leaves a record and the second must delete it, so a document that becomes
    // encrypted leaves no fingerprints of its earlier content behind. Forgetting still counts as
    // success.
    ASSERT_TRUE(RememberWrittenVersion(File, Pointers, nullptr, TBaseSecrecy::Encrypted));
    EXPECT_FALSE(RecallWrittenVersion(File));
    EXPECT_EQ(::access(BaseRecordPath(File).c_str(), F_OK), -1);
}

TEST_F(MergeBaseStore, DamagedOrForeignRecordsCountAsNone)
{
    ASSERT_TRUE(RememberWrittenVersion(File, Pointers, nullptr, TBaseSecrecy::Plain));
    const std::string record = BaseRecordPath(File);
    const std::string good = ReadAll(record);
    // A well-formed record for another file: the name grows by one byte and the stored path length
    // by one to match, so only comparing the path can reject it. The replacement assumes the old
    // length has two digits.
    std::string foreign = good;
    foreign.replace(foreign.find("notes.vel"), 9, "notes.velx");
    foreign.replace(foreign.find("path ") + 5, 2, std::to_string(File.size() + 1));
    // clang-format off
    const std::string damaged[] = {
        good.substr(0, good.size() - 1),
        good.substr(0, good.size() / 2),
        "vel-merge-base 2" + good.substr(16),
        good + "x",
        good.substr(0, good.find("written")) + "written 9\n" + good.substr(good.find("written") + 10),
        foreign,
        "",
    };
    // clang-format on
    for (const std::string& bytes : damaged) {
        // Tried in turn: the last byte missing, half the record, another format number, a byte too
        // many, a count of nine notes where two follow, another file's path, and an empty file.
        // The stream is a temporary, so the bytes are flushed before the record is read.
        std::ofstream(record, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(RecallWrittenVersion(File)) << bytes;
    }
    std::ofstream(record, std::ios::binary | std::ios::trunc) << good;
    // The untouched bytes are accepted again, so the refusals above came from the damage.
    EXPECT_TRUE(RecallWrittenVersion(File));
}

TEST_F(MergeBaseStore, ARelativeStateHomeIsIgnored)
{
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", Scratch.c_str(), 1);
    EXPECT_EQ(BaseRecordPath(File).rfind(Scratch + "/.local/state/vel/bases/", 0), 0u);
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(MergeBaseStore, TheBaseOfAConflictIsACommonAncestor)
{
    const std::vector<TNoteFingerprint> parent = { FingerprintOf("one", "old") };
    const std::vector<TNoteFingerprint> written = FingerprintsOf(Pointers);
    const std::vector<TNoteFingerprint> elsewhere = { FingerprintOf("one", "changed there") };
    // The same notes in another order. They must still be recognised as this machine's last write,
    // since the order of notes isn't a change of version.
    const std::vector<TNoteFingerprint> reordered = { written[1], written[0] };
    EXPECT_FALSE(MergeBaseFor(File, written, elsewhere)); // nothing remembered: two-way

    ASSERT_TRUE(RememberWrittenVersion(File, Pointers, &parent, TBaseSecrecy::Plain));
    // This machine's write is one side: the version it started from is the base.
    EXPECT_EQ(MergeBaseFor(File, reordered, elsewhere), parent);
    EXPECT_EQ(MergeBaseFor(File, elsewhere, written), parent);
    // Neither side is this machine's last write: still the older, shared version.
    EXPECT_EQ(MergeBaseFor(File, elsewhere, parent), parent);

    // A write without a parent replaces the record as a whole; the parent stored earlier isn't
    // carried over.
    ASSERT_TRUE(RememberWrittenVersion(File, Pointers, nullptr, TBaseSecrecy::Plain));
    EXPECT_FALSE(MergeBaseFor(File, written, elsewhere)); // no parent known: two-way
}

// Two writes here between syncs (a note added, then another changed): the base of a conflict
// with the other machine is still the version from before both, so the first write's note is
// not taken for one the other machine removed.
TEST_F(MergeBaseStore, LocalWritesInARowKeepTheSharedParent)
{
    const std::vector<TNoteFingerprint> shared = { FingerprintOf("one", "old") };
    TVelNote one("one", "old"), added("added", "here");
    const TVelNote* first[] = { &one, &added };
    ASSERT_TRUE(RememberWrittenVersion(File, first, &shared, TBaseSecrecy::Plain));
    TVelNote changed("one", "changed here");
    const TVelNote* second[] = { &changed, &added };
    // The second save starts from exactly what the first one wrote. That is how the store can tell
    // that nothing came from elsewhere in between, and it keeps the older parent instead of taking
    // this one.
    const std::vector<TNoteFingerprint> start = FingerprintsOf(first);
    ASSERT_TRUE(RememberWrittenVersion(File, second, &start, TBaseSecrecy::Plain));
    const std::vector<TNoteFingerprint> elsewhere = { FingerprintOf("one", "changed there") };
    EXPECT_EQ(MergeBaseFor(File, FingerprintsOf(second), elsewhere), shared);

    // A version that came from elsewhere and was then changed here is the new shared parent.
    const TVelNote* third[] = { &changed };
    // This save started from a version that isn't the one last written here, so it came from
    // elsewhere and both machines have had it. It takes the place of the old parent.
    ASSERT_TRUE(RememberWrittenVersion(File, third, &elsewhere, TBaseSecrecy::Plain));
    EXPECT_EQ(RecallWrittenVersion(File)->Parent, elsewhere);
}

TEST_F(MergeBaseStore, SyncedFoldersByTheirToolsMarkers)
{
    EXPECT_FALSE(LooksSynced(File));
    const char* markers[] = { ".stfolder", ".sync", ".owncloudsync.log", ".nextcloudsync.log",
        "._sync_0a1b2c.db", ".sync_0a1b2c.db", ".dropbox", ".dropbox.cache" };
    for (const char* marker : markers) {
        SCOPED_TRACE(marker);
        // A fresh directory for each marker, so that one found earlier can't make the next pass.
        const std::string root = MakeScratch();
        ASSERT_EQ(::mkdir((root + "deep").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((root + "deep/er").c_str(), 0700), 0);
        std::ofstream(root + "deep/er/notes.vel") << "notes";
        EXPECT_FALSE(LooksSynced(root + "deep/er/notes.vel"));
        // The marker goes two levels above the notes file, so the search has to climb. All are
        // made as directories here, even those named like files, so only the name may count.
        ASSERT_EQ(::mkdir((root + marker).c_str(), 0700), 0);
        EXPECT_TRUE(LooksSynced(root + "deep/er/notes.vel"));
        EXPECT_TRUE(LooksSynced(root + "deep/er/new.vel")); // not written yet
    }
    EXPECT_FALSE(LooksSynced(Scratch + "._sync_x.dbx/notes.vel"));
}

} // namespace
