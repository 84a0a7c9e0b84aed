// Which cipher the notes document writes: a legacy file stays legacy until upgraded, new
// encryption is strong, autosave copies are protected as the document is.
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordPrompts.h"
#include "document/TVelDocument.h"
#include "formats/TVelFile.h"
#include "platform/TKScriptedDesktop.h"
#include "tests/formats/TestFiles.h"

namespace {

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
    file.AskPassword = [&](std::string& entered) { return entered = password, true; };
    const int result = file.ReadNative(path);
    const size_t notes = file.Notes.Count();
    file.Notes.Flush();
    return { result, ReadBytes(path).at(4), file.Protection, notes, file.KeyCosts };
}

class DocumentProtection : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tmp = std::getenv("TMP"))
            OldTmp = tmp;
        ::setenv("TMP", Dir.Path("").c_str(), 1);
        ResetFileSafety();
        Wiring.Passwords.FilePassword = [this](std::string& pw, const TPasswordQuestion& question) {
            Asked.push_back(question.Protection);
            return pw = Given, true;
        };
    }
    void TearDown() override
    {
        ResetFileSafety();
        if (OldTmp.empty())
            ::unsetenv("TMP"); // the next test's scratch directory is found through it
        else
            ::setenv("TMP", OldTmp.c_str(), 1);
    }
    std::unique_ptr<TVelDocument> Open(const std::string& path)
    {
        auto doc = std::make_unique<TVelDocument>(&VelTemplate);
        doc->SetWiring(Wiring);
        doc->SetDocPath(path);
        doc->InitDoc();
        return doc->Open(0) ? std::move(doc) : nullptr;
    }

    std::string OldTmp;
    TDocumentWiring Wiring;
    TTempDir Dir;
    TKScriptedDesktop Desktop;
    std::string Given = "secret";
    std::vector<TProtection> Asked;
};

} // namespace

TEST_F(DocumentProtection, LegacyFileIsSavedLegacyUntilUpgraded)
{
    const std::string path = Dir.Path("legacy.vel");
    std::filesystem::copy_file(TestData("encrypted.vel"), path);
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Asked, std::vector { TProtection::Legacy }); // the question can warn
    EXPECT_EQ(doc->GetProtection(), TProtection::Legacy);
    EXPECT_FALSE(doc->IsDirty());

    doc->AddNote(std::make_unique<TVelNote>("More", "text"));
    ASSERT_TRUE(doc->Commit(false));
    const TFileFacts legacy = Facts(path, "secret");
    EXPECT_EQ(legacy.Result, frOk);
    EXPECT_EQ(legacy.Version, 5);
    EXPECT_EQ(legacy.Protection, TProtection::Legacy);
    EXPECT_EQ(legacy.Notes, 3u);

    doc->SetProtection(TProtection::Strong);
    EXPECT_TRUE(doc->IsDirty());
    ASSERT_TRUE(doc->Commit(false));
    const TFileFacts strong = Facts(path, "secret");
    EXPECT_EQ(strong.Result, frOk);
    EXPECT_EQ(strong.Version, 6);
    EXPECT_EQ(strong.Protection, TProtection::Strong);
    EXPECT_EQ(strong.Notes, 3u);

    Asked.clear();
    auto reopened = Open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Asked, std::vector { TProtection::Strong });
    EXPECT_EQ(reopened->GetProtection(), TProtection::Strong);
    EXPECT_EQ(reopened->NoteCount(), 3u);
}

TEST_F(DocumentProtection, NewEncryptionIsStrongAndSoIsTheAutosaveCopy)
{
    const std::string path = Dir.Path("new.vel");
    TVelDocument doc(&VelTemplate);
    doc.SetDocPath(path);
    doc.AddNote(std::make_unique<TVelNote>("a", "hidden"));
    doc.SetEncrypted(true);
    doc.SetPassword("pw");
    EXPECT_EQ(doc.GetProtection(), TProtection::Strong);
    doc.Autosave();
    const std::string copy = doc.AutosaveCopyName();
    const TFileFacts autosaved = Facts(copy, "pw");
    EXPECT_EQ(autosaved.Result, frOk);
    EXPECT_EQ(autosaved.Version, 6);
    EXPECT_EQ(ReadBytes(copy).find("hidden"), std::string::npos);

    doc.SetProtection(TProtection::Legacy); // an older program must read it
    doc.Autosave();
    const TFileFacts legacy = Facts(copy, "pw");
    EXPECT_EQ(legacy.Result, frOk);
    EXPECT_EQ(legacy.Version, 5);
    EXPECT_EQ(legacy.Protection, TProtection::Legacy);

    doc.SetEncrypted(false);
    doc.SetEncrypted(true); // encryption switched on anew is strong again
    EXPECT_EQ(doc.GetProtection(), TProtection::Strong);
    doc.SetPassword("pw");
    ASSERT_TRUE(doc.Commit(false));
    EXPECT_EQ(Facts(path, "pw").Version, 6);
    EXPECT_FALSE(FileExists(copy));
}

TEST_F(DocumentProtection, WrongPasswordOpensNothingAndStateKeepsTheChoice)
{
    const std::string path = Dir.Path("strong.vel");
    {
        TVelDocument doc(&VelTemplate);
        doc.SetDocPath(path);
        doc.AddNote(std::make_unique<TVelNote>("a", "b"));
        doc.SetEncrypted(true);
        doc.SetPassword("right");
        ASSERT_TRUE(doc.Commit(false));
    }
    Given = "wrong";
    EXPECT_FALSE(Open(path));
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        "Error reading file\n" + path + ": The password is wrong, or none was given");

    TVelDocument doc(&VelTemplate);
    doc.SetEncrypted(true);
    doc.SetPassword("pw");
    doc.SetProtection(TProtection::Legacy);
    doc.SaveState();
    doc.SetEncrypted(false);
    doc.RestoreState();
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassword(), "pw");
    EXPECT_EQ(doc.GetProtection(), TProtection::Legacy);
}

TEST_F(DocumentProtection, SavesKeepRaisedKeyCostsAndRaiseCheapOnes)
{
    const TKeyCosts raised { 5, 64 * 1024, 1 };
    for (const TKeyCosts& written : { CheapKeyCosts, raised }) {
        const std::string path = Dir.Path("costs.vel");
        TNoteArray notes;
        notes.Add(std::make_unique<TVelNote>("a", "b"));
        TVelFile file;
        file.TakeNotesFrom(notes);
        file.Encrypted = 1;
        file.Protection = TProtection::Strong;
        file.Password = "secret";
        file.KeyCosts = written;
        ASSERT_EQ(file.WriteNative(path), frOk);
        notes.Flush();

        auto doc = Open(path);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->Commit(true));
        EXPECT_EQ(Facts(path, "secret").Costs, written == raised ? raised : TKeyCosts {});
    }
}
