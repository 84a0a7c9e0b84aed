/*
 * Checks the TKResult that TVelFile's writers and readers hand back, with both sides driven from
 * tables of member function pointers. For writing, WriteOne saves a single note through a
 * TKFaultyFileSystem, so a test can pick the step that fails and compare Code, FileCode, Errno and
 * Path. For reading, missing files, a file of the wrong format and good card files show how
 * FileCode relates to Ok().
 */
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "formats/TVelFile.h"
#include "platform/TKFaultyFileSystem.h"
#include "tests/formats/TestFiles.h"

namespace {

// WriteNative has two rows in the table: Strong makes WriteOne set up password protection before
// the same method runs, so both native paths are covered.
struct TWriter {
    const char* Name;
    TFileOperation Write;
    bool Strong;
};

// clang-format off
const TWriter Writers[] = {
    { "native",    &TVelFile::WriteNative,   false },
    { "strong",    &TVelFile::WriteNative,   true },
    { "card file", &TVelFile::WriteCardFile, false },
    { "csv",       &TVelFile::WriteCsv,      false },
};
// clang-format on

TKResult WriteOne(const TWriter& writer, const std::string& path, TKFileSystem& fs)
{
    TNoteArray notes;
    notes.Add(std::make_unique<TVelNote>("Title", "text"));
    TVelFile file;
    file.FileSystem = &fs;
    if (writer.Strong) {
        file.Encrypted = 1;
        file.Protection = TProtection::Strong;
        file.Password = "pw";
        file.KeyCosts = CheapKeyCosts;
    }
    file.TakeNotesFrom(notes);
    return (file.*writer.Write)(path);
}

} // namespace

// The safe save's reason must reach the caller through every writer, whichever step failed.
TEST(FileResult, EveryWritersFailureCarriesTheSystemsReasonAndTheFile)
{
    TTempDir dir;
    for (const TWriter& writer : Writers) {
        SCOPED_TRACE(writer.Name);
        TKFaultyFileSystem fs;
        const std::string missing = dir.Path("no such dir/f");
        const TKResult notCreated = WriteOne(writer, missing, fs);
        EXPECT_EQ(notCreated.Code, TKResultCode::Failed);
        EXPECT_EQ(notCreated.FileCode, frCannotCreate);
        EXPECT_EQ(notCreated.Errno, ENOENT);
        EXPECT_EQ(notCreated.Path, missing);

        const std::string path = dir.Path("f");
        // The directory exists this time, so the save gets as far as its first fsync and fails
        // there with EIO. That must give frWriteError, not the frCannotCreate of the missing
        // directory above.
        fs.FailAt(TKFaultyFileSystem::TCall::Fsync, 1, EIO);
        const TKResult notWritten = WriteOne(writer, path, fs);
        EXPECT_EQ(notWritten.Code, TKResultCode::Failed);
        EXPECT_EQ(notWritten.FileCode, frWriteError);
        EXPECT_EQ(notWritten.Errno, EIO);
        EXPECT_EQ(notWritten.Path, path);

        // With the armed failure cleared, the same writer and path must succeed and report Errno
        // 0.
        fs.Reset();
        const TKResult written = WriteOne(writer, path, fs);
        EXPECT_TRUE(written.Ok());
        EXPECT_EQ(written.FileCode, frOk);
        EXPECT_EQ(written.Errno, 0);
    }
}

// A card file read without its pictures gave its notes: a success that keeps its code.
TEST(FileResult, ReadsFailOnlyWhenNoNotesWereRead)
{
    TTempDir dir;
    // clang-format off
    const struct {
        std::string Path;
        TFileOperation Read;
        int FileCode;
        bool Ok;
    } cases[] = {
        { dir.Path("missing.vel"),  &TVelFile::ReadNative,   frCannotOpen,      false },
        { dir.Path("missing.crd"),  &TVelFile::ReadCardFile, frCannotOpen,      false },
        { dir.Path("missing.csv"),  &TVelFile::ReadCsv,      frCannotOpen,      false },
        { TestData("ab.crd"),       &TVelFile::ReadNative,   frWrongFormat,     false },
        { TestData("ab.crd"),       &TVelFile::ReadCardFile, frOk,              true },
        { TestData("picture.crd"),  &TVelFile::ReadCardFile, frPicturesSkipped, true },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TVelFile file;
        const TKResult result = (file.*c.Read)(c.Path);
        EXPECT_EQ(result.FileCode, c.FileCode);
        EXPECT_EQ(result.Ok(), c.Ok);
        EXPECT_EQ(result.TextId, 0u); // the document words a read's code
        // Notes are present exactly when Ok() is true, which is why frPicturesSkipped counts as a
        // success.
        EXPECT_EQ(file.Notes.Count() > 0, c.Ok);
        // Count first, then flush: these notes were not passed on with GiveNotesTo.
        file.Notes.Flush();
    }
}
