/*
 * Checks that a save replaces a document whole or leaves it as it was, with the right mode, owner
 * and backup. Each test works in its own temporary directory, and most go through a helper that
 * runs Begin, Write and Commit in that order and stops at the first failure. Some tests use the
 * real file system, others one that logs its calls and fails a chosen one, and then compare the
 * disk with the reported error. Several also look for temporary files left behind. Checks that
 * need root or a mountable tmpfs are skipped where these are missing.
 */
#include "platform/TKSafeSave.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TKFaultyFileSystem.h"
#include "tests/SaveTemps.h"

namespace {

using TCall = TKFaultyFileSystem::TCall;

// A file that cannot be opened reads as an empty string, just like an empty file. The tests
// therefore write non-empty contents, so that a lost document shows up as a difference.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0640)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // The mode is set explicitly because the umask narrows what the stream creates, and a file
    // that already exists keeps its earlier mode. A failed ASSERT here leaves only this helper,
    // not the calling test.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Does not follow links, so a symbolic link shows up as one. The result includes the file type,
// which is why callers compare with S_IFREG | 0640 and not with 0640 alone; 0 means there is
// nothing at the path.
mode_t ModeOf(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string BakName(const std::string& target)
{
    return target + ".BAK";
}

class SafeSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "velsaveXXXXXX";
        // mkdtemp replaces the six X's in place, so pattern holds the real directory name only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    // One whole save of text onto path; the error when it failed.
    bool Save(const std::string& path, const std::string& text, TSaveOptions options,
        TKFileSystem& fs, TSaveError* error = nullptr)
    {
        // The saver lives only as long as this call, so its destructor has finished before a test
        // looks at the directory for leftovers. The error is copied out before that.
        TKSafeSave save(path, std::move(options), fs);
        const bool saved = save.Begin() && save.Write(text) && save.Commit();
        if (error)
            *error = save.Error();
        return saved;
    }
    bool Save(const std::string& path, const std::string& text, TSaveOptions options = {})
    {
        return Save(path, text, std::move(options), PosixFileSystem());
    }

    // Ends in a slash, so tests append file names directly.
    std::string Dir;
};

// Durability is in the order of the calls: the new file synced before it is renamed over the
// document, and the folder synced after the rename, or a power cut could lose the rename.
TEST_F(SafeSave, SyncsTheFileBeforeTheRenameAndTheFolderAfterIt)
{
    const std::string doc = Dir + "notes.vel";
    WriteText(doc, "old", 0644);
    TKFaultyFileSystem fs;
    ASSERT_TRUE(Save(doc, "new", {}, fs));
    const auto& log = fs.Log();
    const auto renamed = std::find_if(log.begin(), log.end(),
        [&](const auto& call) { return call.Kind == TCall::Rename && call.Path == doc; });
    ASSERT_NE(renamed, log.end());
    // Compares only the start of the path, since the temporary file's full name is not known here:
    // a search with rfind from position 0 can match nowhere else.
    const auto syncOf = [&](auto from, auto to, const std::string& path) {
        return std::any_of(from, to, [&](const auto& call) {
            return call.Kind == TCall::Fsync && call.Path.rfind(path, 0) == 0;
        });
    };
    EXPECT_TRUE(syncOf(log.begin(), renamed, Dir + ".vel-")) << "the temporary file, before";
    EXPECT_TRUE(syncOf(renamed, log.end(), DirectoryOfPath(doc))) << "the folder, after";
}

// Every call of every kind a save makes fails once, in each way of keeping a backup: the
// document is always the old file or the new one, whole, with its mode; no temporary file stays;
// a failure names the system's reason; a finished save left the old contents as the backup.
TEST_F(SafeSave, EveryFailingCallLeavesTheOldOrTheNewFileWhole)
{
    enum class TBackup { None, ByLink, ByCopy };
    const std::string doc = Dir + "notes.vel";
    const std::string oldText = "old contents";
    // Differs from the old text in length and in every character, so a truncated or mixed file
    // equals neither of the two.
    const std::string newText = std::string(100000, 'n');
    const TCall kinds[] = { TCall::Open, TCall::Write, TCall::Read, TCall::Fsync, TCall::Close,
        TCall::Rename, TCall::Link, TCall::Chmod, TCall::Chown, TCall::Stat };
    int failuresSeen = 0;
    for (TBackup backup : { TBackup::None, TBackup::ByLink, TBackup::ByCopy }) {
        TSaveOptions options;
        if (backup != TBackup::None)
            options.BackupName = BakName;
        TKFaultyFileSystem fs;
        // Puts back the same starting point before each save: no backup, old contents, mode 0640,
        // and a fresh call log. For ByCopy the link is refused again every time, which forces the
        // save to copy.
        auto prepare = [&] {
            std::filesystem::remove(BakName(doc));
            WriteText(doc, oldText, 0640);
            fs.Reset();
            if (backup == TBackup::ByCopy)
                fs.Refuse(TCall::Link, EPERM);
        };
        prepare();
        ASSERT_TRUE(Save(doc, newText, options, fs));
        // A copy, because prepare resets fs in every round, while the loop below needs the counts
        // of the undisturbed save as its bounds. If that save made three Open calls, nth runs
        // through 1, 2 and 3.
        TKFaultyFileSystem counted = fs; // the calls of one whole save
        for (TCall kind : kinds) {
            for (int nth = 1; nth <= counted.Count(kind); ++nth) {
                SCOPED_TRACE(testing::Message() << "backup " << static_cast<int>(backup) << " call "
                                                << static_cast<int>(kind) << " #" << nth);
                prepare();
                fs.FailAt(kind, nth, EIO);
                TSaveError error;
                const bool saved = Save(doc, newText, options, fs, &error);
                const std::string now = ReadText(doc);
                EXPECT_TRUE(now == oldText || now == newText);
                EXPECT_EQ(ModeOf(doc), S_IFREG | 0640);
                EXPECT_EQ(SaveTempsIn(Dir), std::vector<std::string> {});
                // A refused link is what the copy is for.
                if (!fs.Injected() || kind == TCall::Link) {
                    // Reached when the chosen call never came, or when it was a link, for which
                    // copying steps in. Either way the save has to succeed completely.
                    EXPECT_TRUE(saved);
                    EXPECT_EQ(now, newText);
                    if (backup != TBackup::None)
                        EXPECT_EQ(ReadText(BakName(doc)), oldText);
                    continue;
                }
                ++failuresSeen;
                EXPECT_FALSE(saved);
                // EIO is the error that was injected. Any other number would mean that a later
                // call, such as one made while cleaning up, had replaced the real reason.
                EXPECT_EQ(error.Errno, EIO);
                EXPECT_FALSE(error.Path.empty());
            }
        }
        prepare();
        ASSERT_TRUE(Save(doc, newText, options, fs));
        if (backup != TBackup::None) {
            EXPECT_EQ(ReadText(BakName(doc)), oldText);
            // The backup carries the old file's mode as well, whether it was made by link or by
            // copy.
            EXPECT_EQ(ModeOf(BakName(doc)), S_IFREG | 0640);
        }
    }
    EXPECT_GT(failuresSeen, 20); // the table reached the calls, not just the first one
}

TEST_F(SafeSave, ModeIsFinalFromCreationAndOwnedLikeTheOldFile)
{
    // The umask belongs to the whole process and is put back further down. Until then the checks
    // use EXPECT, because a failed ASSERT would return with the umask still changed.
    const mode_t umaskWas = ::umask(022);
    const std::string doc = Dir + "private.vel";
    WriteText(doc, "old", 0660);
    EXPECT_TRUE(Save(doc, "new"));
    EXPECT_EQ(ModeOf(doc), S_IFREG | 0660); // the umask does not take the group's write away
    EXPECT_TRUE(Save(Dir + "fresh.vel", "new"));
    // No old file to take a mode from, so the umask applies: 0666 without 022 is 0644.
    EXPECT_EQ(ModeOf(Dir + "fresh.vel"), S_IFREG | 0644);
    TSaveOptions privateCopy;
    privateCopy.Mode = 0600;
    EXPECT_TRUE(Save(doc, "copy", privateCopy));
    // A mode given in the options wins over the 0660 the document had.
    EXPECT_EQ(ModeOf(doc), S_IFREG | 0600);
    ::umask(umaskWas);

    if (::geteuid() != 0)
        return;
    // Root saving a user's file leaves it the user's.
    const std::string users = Dir + "users.vel";
    WriteText(users, "old", 0640);
    ASSERT_EQ(::chown(users.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(Save(users, "new"));
    struct stat info { };
    ASSERT_EQ(::stat(users.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SafeSave, LinkIsFollowedAndKeptOrReplacedWithoutTouchingItsTarget)
{
    const std::string target = Dir + "real.vel";
    const std::string link = Dir + "link.vel";
    WriteText(target, "old", 0600);
    // The link's text is relative, so it must be resolved against the directory of the link and
    // not the current one.
    std::filesystem::create_symlink("real.vel", link);
    EXPECT_TRUE(Save(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ModeOf(target), S_IFREG | 0600);

    // A dangling link names where the new file goes.
    std::filesystem::create_symlink("later.vel", Dir + "dangling.vel");
    EXPECT_TRUE(Save(Dir + "dangling.vel", "made"));
    EXPECT_EQ(ReadText(Dir + "later.vel"), "made");

    // A copy in a shared directory never writes through a link planted at its name.
    TSaveOptions copy;
    copy.Links = TSaveOptions::TLinks::Replace;
    copy.Mode = 0600;
    EXPECT_TRUE(Save(link, "copy", copy));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(link), "copy");
    EXPECT_EQ(ModeOf(link), S_IFREG | 0600);
    // Still the text from the first save through the link: the replacing save put a regular file
    // where the link was and left the file behind it alone.
    EXPECT_EQ(ReadText(target), "new");
}

TEST_F(SafeSave, RefusesWhatIsNotAWritableRegularFileAndWritesNothing)
{
    // Opening a fifo for writing can block until a reader appears, so a save that opened it before
    // checking its type could hang here.
    ASSERT_EQ(::mkfifo((Dir + "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Dir + "dir");
    // Renaming over a file needs write permission on the directory, not on the file. The rename
    // alone would therefore replace this one, and the save has to check the mode itself.
    WriteText(Dir + "protected.vel", "keep", 0444);
    std::filesystem::create_symlink("fifo", Dir + "to-fifo");
    using TRefusal = TSaveError::TRefusal;
    // clang-format off
    const struct { const char* Name; TRefusal Refusal; const char* Reported; } cases[] = {
        { "fifo", TRefusal::NotRegularFile, "fifo" },
        { "dir", TRefusal::NotRegularFile, "dir" },
        { "to-fifo", TRefusal::NotRegularFile, "fifo" },
        { "protected.vel", TRefusal::WriteProtected, "protected.vel" }, // also for root
    };
    // clang-format on
    for (const auto& c : cases) {
        TSaveError error;
        EXPECT_FALSE(Save(Dir + c.Name, "new", {}, PosixFileSystem(), &error)) << c.Name;
        EXPECT_EQ(error.Refusal, c.Refusal) << c.Name;
        // For "to-fifo" the error names the fifo, the file the link leads to, and not the link
        // that was passed in.
        EXPECT_EQ(error.Path, Dir + c.Reported) << c.Name;
    }
    EXPECT_EQ(ReadText(Dir + "protected.vel"), "keep");
    EXPECT_TRUE(S_ISFIFO(ModeOf(Dir + "fifo")));
    EXPECT_EQ(SaveTempsIn(Dir), std::vector<std::string> {});

    TSaveError error;
    EXPECT_FALSE(Save(Dir + "no/such/dir/x.vel", "new", {}, PosixFileSystem(), &error));
    // A missing folder is the system's error and is reported through Errno, unlike the cases
    // above, which set Refusal.
    EXPECT_EQ(error.Errno, ENOENT);
}

TEST_F(SafeSave, TwoSavesAtOnceUseTheirOwnTemporaryFiles)
{
    const std::string doc = Dir + "shared.vel";
    TKSafeSave first(doc, {});
    TKSafeSave second(doc, {});
    // Both saves are begun before either commits, so their temporary files exist side by side.
    ASSERT_TRUE(first.Begin() && second.Begin());
    ASSERT_TRUE(first.Write("first") && second.Write("second"));
    EXPECT_EQ(SaveTempsIn(Dir).size(), 2u);
    ASSERT_TRUE(first.Commit() && second.Commit());
    // Both commits succeed, and the later rename decides what the document holds.
    EXPECT_EQ(ReadText(doc), "second");
    EXPECT_EQ(SaveTempsIn(Dir), std::vector<std::string> {});
}

TEST_F(SafeSave, TemporaryFilesOfEndedProcessesAreRemovedOnceOld)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    // Waiting for the child also reaps it. Until then its process id would still exist and its
    // files would not count as those of an ended process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = ".vel-" + std::to_string(child) + "-";
    const std::string mine = ".vel-" + std::to_string(::getpid()) + "-";
    const timespec hourAgo[2]
        = { { std::time(nullptr) - 3600, 0 }, { std::time(nullptr) - 3600, 0 } };
    // Only the first of the three names meets both conditions, an ended process and an old file.
    // The second is too recent, and the third belongs to this running process.
    for (const std::string& name : { ended + "old.tmp", ended + "new.tmp", mine + "old.tmp" }) {
        WriteText(Dir + name, "left");
        if (name.find("old") != std::string::npos)
            ASSERT_EQ(::utimensat(AT_FDCWD, (Dir + name).c_str(), hourAgo, 0), 0);
    }
    EXPECT_TRUE(Save(Dir + "notes.vel", "new"));
    std::vector<std::string> left = SaveTempsIn(Dir);
    std::vector<std::string> kept { ended + "new.tmp", mine + "old.tmp" };
    // Directory order is not defined, so both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
}

// A real full disk, where the system lets us mount one (root outside a restricted container).
TEST_F(SafeSave, FullDiskKeepsTheOldFileAndSaysSo)
{
    const std::string mountPoint = Dir + "small";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Unmounts when the test body ends, also after a failed check, and so before TearDown removes
    // the directory. MNT_DETACH lets this work even if the mount is still in use.
    struct TUnmount {
        std::string Path;
        ~TUnmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount { mountPoint };
    const std::string doc = mountPoint + "/notes.vel";
    WriteText(doc, "old");
    TSaveError error;
    // 256 KiB cannot fit in a file system of 64 KiB, so the disk runs full while the new text is
    // being written and the document itself is still untouched.
    EXPECT_FALSE(Save(doc, std::string(256 * 1024, 'x'), {}, PosixFileSystem(), &error));
    EXPECT_EQ(error.Errno, ENOSPC);
    EXPECT_EQ(ReadText(doc), "old");
    EXPECT_EQ(SaveTempsIn(mountPoint), std::vector<std::string> {});
}

} // namespace
