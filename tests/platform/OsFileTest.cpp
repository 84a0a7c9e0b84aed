/*
 * Checks opening, seeking, reading and writing through operating system handles. The mode word
 * decides whether a file is created, truncated or refused, and where the position starts; failures
 * come back as an invalid handle or -1, with the reason in errno where a test looks at it. Handles
 * are held by TOpened, which closes them at the end of its scope.
 */
#include "platform/OsFile.h"

#include <cerrno>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/formats/TestFiles.h"

namespace {

// Owns the handle. Open returns it as an unnamed value, so it is built directly in the caller and
// closed once; a copy would close the same handle a second time.
struct TOpened {
    TOsHandle Handle;
    int64_t Position;
    ~TOpened()
    {
        if (Handle != InvalidOsHandle)
            CloseOsFile(Handle);
    }
};

TOpened Open(const std::string& path, uint32_t mode)
{
    // Neither a start position nor a file length, so a position that was never set fails the
    // comparisons.
    int64_t position = -7;
    const TOsHandle handle = OpenOsFile(path, mode, position);
    return { handle, position };
}

} // namespace

TEST(OsFile, CreationRulesFollowTheModeWord)
{
    // clang-format off
    struct TCase { const char* Name; uint32_t Mode; bool Exists; bool Opens; const char* After; };
    // After holds the contents expected once the file is closed, or null where no file may exist.
    // Write alone empties an existing file, while adding read or at-end keeps it. Where flags
    // conflict, truncate beats read and no-create beats truncate.
    const TCase cases[] = {
        { "read needs the file",         ofRead | shReadWrite,                false, false, nullptr },
        { "write creates",               ofWrite | shNone,                    false, true,  "" },
        { "write alone truncates",       ofWrite | shNone,                    true,  true,  "" },
        { "read-write keeps contents",   ofRead | ofWrite,                    true,  true,  "old" },
        { "at-end keeps contents",       ofWrite | ofAtEnd,                   true,  true,  "old" },
        { "truncate wins over read",     ofRead | ofWrite | ofTruncate,       true,  true,  "" },
        { "no-replace refuses existing", ofWrite | ofNoReplace,               true,  false, "old" },
        { "no-create refuses missing",   ofRead | ofWrite | ofNoCreate,       false, false, nullptr },
        { "no-create beats truncate",    ofWrite | ofTruncate | ofNoCreate,   true,  true,  "old" },
        { "first read try keeps file",   0x0AA3,                              true,  true,  "old" },
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = dir.Path("f");
        if (c.Exists)
            WriteBytes(path, "old");
        {
            // The inner block closes the file before its contents are checked.
            TOpened f = Open(path, c.Mode);
            EXPECT_EQ(f.Handle != InvalidOsHandle, c.Opens);
        }
        if (c.After)
            EXPECT_EQ(ReadBytes(path), c.After);
        else
            EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(OsFile, PositionsAtStartOrEndAndSeeksByMethod)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    WriteBytes(path, "0123456789");
    EXPECT_EQ(Open(path, ofRead).Position, 0);
    // Starts at the end, which is 10 for these ten bytes.
    EXPECT_EQ(Open(path, ofWrite | ofAppend).Position, 10);
    TOpened f = Open(path, ofRead);
    EXPECT_EQ(SeekOsFile(f.Handle, 4, 0), 4);
    // Method 1 counts from the current position, 4 + 2 = 6, and method 2 from the end, 10 - 3 = 7.
    EXPECT_EQ(SeekOsFile(f.Handle, 2, 1), 6);
    EXPECT_EQ(SeekOsFile(f.Handle, -3, 2), 7);
    // An unknown method fails and leaves the position at 7, as the next read shows by returning
    // "789".
    EXPECT_EQ(SeekOsFile(f.Handle, 0, 3), -1);
    char buf[8];
    EXPECT_EQ(ReadOsFile(f.Handle, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    // End of file is 0, distinct from the -1 of a failure.
    EXPECT_EQ(ReadOsFile(f.Handle, buf, sizeof buf), 0);
    EXPECT_EQ(SeekOsFile(f.Handle, -1, 0), -1);
}

TEST(OsFile, WritesAndReportsFailures)
{
    TTempDir dir;
    const std::string path = dir.Path("f");
    {
        TOpened f = Open(path, ofWrite);
        EXPECT_EQ(WriteOsFile(f.Handle, "abc", 3), 3);
        char c;
        EXPECT_EQ(ReadOsFile(f.Handle, &c, 1), -1); // write-only handle
    }
    EXPECT_EQ(ReadBytes(path), "abc");
    // This device opens normally but fails writes with "no space left". It is not a regular file,
    // so the refusal tested below does not extend to this write-only open.
    TOpened full = Open("/dev/full", ofWrite | ofAtEnd);
    ASSERT_NE(full.Handle, InvalidOsHandle);
    EXPECT_EQ(WriteOsFile(full.Handle, "abc", 3), -1);
    EXPECT_EQ(errno, ENOSPC);
}

TEST(OsFile, ReadingRefusesWhatIsNotARegularFile)
{
    TTempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer a blocking open would hang here.
    EXPECT_EQ(Open(fifo, ofRead | shReadWrite).Handle, InvalidOsHandle);
    EXPECT_EQ(Open(fifo, 0x0AA3).Handle, InvalidOsHandle);
    EXPECT_EQ(Open(dir.Dir().string(), ofRead).Handle, InvalidOsHandle);
    // The failed TOpened has no handle to close, so its destructor makes no call that could change
    // errno.
    EXPECT_EQ(errno, EISDIR);
    // Reading this device would never reach an end.
    EXPECT_EQ(Open("/dev/zero", ofRead).Handle, InvalidOsHandle);
}
