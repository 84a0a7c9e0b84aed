/*
 * Drives TEditorTopic through its DDE library the way a client program would, and checks the
 * answers, the refusals and what happens to the notes. SetUp builds the topic on a
 * TTestDdeApplication and connects one client; Ask, Poke and Run then send requests, pokes and
 * command strings over that conversation. Tests arrange the application's document, editor text
 * and selection directly and read them back afterwards. Typed text stays in App.Editor until
 * CommitNote stores it in the note, so the two can differ on purpose.
 */
#include "dde/EditorTopic.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dde/DdeServer.h"
#include "document/FileSafety.h"
#include "formats/TVelFile.h"
#include "frontend/TKScriptedDesktop.h"
#include "platform/TDdeInstance.h"
#include "platform/TKDesktop.h"
#include "tests/dde/TTestDdeApplication.h"
#include "tests/formats/TestFiles.h"

namespace {

// Keeps every advise as "item=text" in order of arrival, so one vector comparison checks item,
// data and count.
class TRecordingEvents : public TDdeClientEvents {
public:
    void Advise(TDdeClient, const TDdeAdvise& advise) override
    {
        Advised.push_back(advise.Item + "=" + std::string(CfTextOf(advise.Data)));
    }
    void Disconnected(TDdeClient, THConv) override { }
    std::vector<std::string> Advised;
};

// The topic on a test application, with one client talking to "Editor".
class EditorTopic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; the slash is
        // added only afterwards, since the template must end in the X's.
        std::string pattern = ::testing::TempDir() + "ddeXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Scratch = pattern + "/";
        ::setenv("TMP", Scratch.c_str(), 1);
        ResetFileSafety();
        Topic = std::make_unique<TEditorTopic>(App, Desktop);
        Library = &Topic->Library();
        Library->SetClientEvents(&Events);
        Client = Library->OpenClient(TDdeClientKind::Other);
        Conv = Library->Connect(Client, "Vel", "Editor");
        ASSERT_NE(Conv, THConv::None);
    }
    void TearDown() override { Topic.reset(); }

    // THConv::None stands for the fixture's own conversation. A request that is turned down gives
    // "<not processed>", which stays distinct from an empty answer and from the answer "Error".
    std::string Ask(std::string_view item, THConv conv = THConv::None)
    {
        const std::optional<std::string> bytes
            = Library->Request(Client, conv == THConv::None ? Conv : conv, item, CF_TEXT);
        return bytes ? std::string(CfTextOf(*bytes)) : "<not processed>";
    }
    bool Poke(std::string_view item, std::string_view text)
    {
        return Library->Poke(Client, Conv, item, CF_TEXT, text);
    }
    bool Run(std::string_view commands) { return Library->Execute(Client, Conv, commands); }
    // Each title is followed by a semicolon, in document order, so "m;z;" shows both order and
    // count, and no notes give "".
    std::string Titles()
    {
        std::string titles;
        for (const TVelNote* note : App.Doc->GetNotes())
            titles += note->Title() + ";";
        return titles;
    }

    // Declared before App, whose constructor passes this address on to the document. Topic is
    // handed both in SetUp and is reset in TearDown while they still exist.
    TKScriptedDesktop Desktop;
    TTestDdeApplication App { &Desktop };
    TRecordingEvents Events;
    std::string Scratch;
    std::unique_ptr<TEditorTopic> Topic;
    TDdeInstance* Library = nullptr;
    TDdeClient Client {};
    THConv Conv {};
};

TEST_F(EditorTopic, ListsAnswerInTheOrderOfDefinitionNewestFirst)
{
    EXPECT_EQ(Ask("TopicItemList"),
        "Paste\tNoteCurrent\tNoteText\tNoteTitle\tNoteCount\tStatus\tFileWritable\tFileName\t"
        "FileChanged\tFormats\tTopicItemList");
    const THConv system = Library->Connect(Client, "Vel", "System");
    EXPECT_EQ(
        Ask("SysItems", system), "Version\tProtocols\tSysItems\tTopics\tFormats\tTopicItemList");
    EXPECT_EQ(Ask("Topics", system), "Editor\tSystem");
    EXPECT_EQ(Ask("Formats", system), "TEXT");
    EXPECT_EQ(Ask("Formats"), "TEXT");
    EXPECT_EQ(Ask("Version", system), "1.0.0");
    EXPECT_EQ(Ask("Status"), "Ready");
    // Paste is listed as an item but can only be poked; a request for it gets no data at all, not
    // even "Error".
    EXPECT_EQ(Ask("Paste"), "<not processed>");
    // The item exists, but the format asked for is not CF_TEXT, the only one the topic lists.
    EXPECT_EQ(Library->Request(Client, Conv, "NoteCount", 2), std::nullopt);
}

TEST_F(EditorTopic, WithoutNotesTheNoteItemsAnswerErrorAndRefuseChanges)
{
    EXPECT_EQ(Ask("NoteCount"), "0");
    // "Error" is ordinary answer text: the request succeeds although there is no current note to
    // read.
    EXPECT_EQ(Ask("NoteTitle"), "Error");
    EXPECT_EQ(Ask("NoteText"), "Error");
    EXPECT_EQ(Ask("NoteCurrent"), "Error");
    EXPECT_EQ(Ask("FileName"), "Error");
    EXPECT_EQ(Ask("FileChanged"), "no");
    EXPECT_FALSE(Poke("NoteTitle", "x"));
    EXPECT_FALSE(Poke("NoteText", "x"));
    EXPECT_FALSE(Poke("Paste", "x"));
    EXPECT_FALSE(Run("[Insert(x)]"));
    // The refused calls must leave no trace, neither in the editor nor in the changed flag.
    EXPECT_EQ(App.Editor, "");
    EXPECT_FALSE(App.Doc->IsDirty());
}

// Each text is tried as a poke and as a command argument, and both must agree. With three notes 0
// to 2 are valid; a leading blank, a plus sign and a closing CR LF are tolerated, while empty
// text, trailing letters and a number too large are refused.
TEST_F(EditorTopic, NoteCurrentAndNoteSelectTakeOnlyThePositionOfAnExistingNote)
{
    App.AddNotes({ "a", "b", "c" });
    // clang-format off
    const struct { const char* Text; bool Accepted; int Current; } cases[] = {
        { "3", false, 0 }, { "-1", false, 0 }, { "", false, 0 }, { "1x", false, 0 },
        { "99999999999999999999", false, 0 },
        { "2", true, 2 }, { " +1", true, 1 }, { "0\r\n", true, 0 },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starting from note 0 each time means a refused text must leave 0 current, and an earlier
        // accepted one cannot hide a failure.
        App.SelectNote(0);
        EXPECT_EQ(Poke("NoteCurrent", c.Text), c.Accepted);
        EXPECT_EQ(App.Current, c.Current);
        App.SelectNote(0);
        EXPECT_EQ(Run("[NoteSelect(\"" + std::string(c.Text) + "\")]"), c.Accepted);
        EXPECT_EQ(App.Current, c.Current);
    }
    EXPECT_EQ(Ask("NoteCurrent"), "0");
}

TEST_F(EditorTopic, PendingEditsCountAsChangesAndAreStoredBeforeTheNoteIsLeftOrRead)
{
    App.AddNotes({ "a", "b" });
    App.SelectNote(0);
    App.Type("typed ");
    // The note itself is still untouched here; the view reports the pending edit through
    // App.Modified, and asking must not store it.
    EXPECT_EQ(Ask("FileChanged"), "yes");
    EXPECT_EQ(App.Doc->GetNote(0)->Text(), "text of a");
    // Reading the text commits the editor first, so the answer includes what was typed.
    EXPECT_EQ(Ask("NoteText"), "typed text of a");
    // The caret stands at 6, behind "typed ", so this lands between the two earlier pieces.
    App.Type("more ");
    // SelectNote replaces the editor text and clears Modified, so the command has to commit note 0
    // first or "more " would be lost.
    EXPECT_TRUE(Run("[NoteSelect(1)]"));
    EXPECT_EQ(App.Doc->GetNote(0)->Text(), "typed more text of a");
    EXPECT_EQ(Ask("NoteTitle"), "b");
}

TEST_F(EditorTopic, PokesChangeTheCurrentNoteAndTheEditor)
{
    App.AddNotes({ "a", "m" });
    App.SelectNote(0);
    // Notes are kept in title order: renaming "a" to "z" moves it behind "m", from 0 to 1, and the
    // selection follows it.
    EXPECT_TRUE(Poke("NoteTitle", "z"));
    EXPECT_EQ(Titles(), "m;z;");
    EXPECT_EQ(Ask("NoteCurrent"), "1");

    EXPECT_TRUE(Poke("NoteText", "whole"));
    EXPECT_EQ(App.Editor, "whole");
    // Selects "wh" of "whole". Pasting "WH" gives "WHole" with the caret at 2, and the insert then
    // makes "WH!ole".
    App.SelStart = 0;
    App.SelEnd = 2;
    EXPECT_TRUE(Poke("Paste", "WH"));
    EXPECT_TRUE(Run("[Insert(\"!\")]"));
    EXPECT_EQ(Ask("NoteText"), "WH!ole");

    // The editor's limit, and the title field of the file.
    App.SelStart = App.SelEnd = 0;
    EXPECT_FALSE(Poke("NoteText", std::string(EditorTextLimit + 1, 'x')));
    // Nothing is selected, so this fills the editor to exactly the limit, which is allowed; one
    // more character is not.
    EXPECT_TRUE(Poke("Paste", std::string(EditorTextLimit - App.Editor.size(), 'x')));
    EXPECT_FALSE(Poke("Paste", "x"));
    EXPECT_FALSE(Poke("NoteTitle", std::string(NoteTitleLimit + 1, 't')));
    EXPECT_EQ(App.Editor.size(), EditorTextLimit);

    // Text the editor itself turns down is a refused poke or command, not a success.
    App.Refuse = true;
    // "short" is far below the limit, so only the editor's own refusal can make this fail.
    EXPECT_FALSE(Poke("NoteText", "short"));
    EXPECT_FALSE(Run("[Insert(\"!\")]"));
    EXPECT_EQ(App.Editor.size(), EditorTextLimit);
}

TEST_F(EditorTopic, OnAReadOnlyDocumentOnlyCopyingAndReadingWork)
{
    App.AddNotes({ "a" });
    App.SelectNote(0);
    // SelectNote left the caret at 0, so the selection is now the first four characters, "text".
    App.SelEnd = 4;
    App.Doc->SetReadOnly(true);
    EXPECT_EQ(Ask("FileWritable"), "no");
    EXPECT_TRUE(Run("[EditCopy]"));
    EXPECT_EQ(App.Clipboard, "text");
    for (const char* command : { "[EditCut]", "[EditPaste]", "[Insert(x)]", "[NoteAdd(n)]" })
        EXPECT_FALSE(Run(command)) << command;
    for (const char* item : { "NoteTitle", "NoteText", "Paste" })
        EXPECT_FALSE(Poke(item, "x")) << item;
    EXPECT_EQ(App.Editor, "text of a");
    EXPECT_EQ(Titles(), "a;");
    EXPECT_FALSE(App.Doc->IsDirty());
}

TEST_F(EditorTopic, NoteAddAddsAnEmptyNoteInTitleOrderAndMakesItCurrent)
{
    App.AddNotes({ "b" });
    App.SelectNote(0);
    App.Type("x");
    // Both commands run from one string. The quotes keep the blank inside the second title.
    EXPECT_TRUE(Run("[NoteAdd(a)][NoteAdd(\"c d\")]"));
    EXPECT_EQ(Titles(), "a;b;c d;");
    // The pending "x" was stored in "b" before the new note became current; "b" itself moved from
    // 0 to 1 when "a" went in ahead of it.
    EXPECT_EQ(App.Doc->GetNote(1)->Text(), "xtext of b");
    EXPECT_EQ(Ask("NoteCurrent"), "2");
    EXPECT_EQ(Ask("NoteText"), "");
}

TEST_F(EditorTopic, FileCommandsGoThroughTheDocumentManager)
{
    // An empty path is passed on to the document manager as it is.
    EXPECT_TRUE(Run("[FileOpen(\"/x/a.vel\")][FileView(\"\")][FileSaveAs(\"/x/b.vel\")]"));
    EXPECT_EQ(App.Calls,
        (std::vector<std::string> {
            "OpenPath(/x/a.vel)", "OpenPath(, view-only)", "SaveDocAs(/x/b.vel)" }));
    // The manager's failure becomes the result of the command.
    App.OpenSucceeds = App.SaveSucceeds = false;
    EXPECT_FALSE(Run("[FileOpen(a)]"));
    EXPECT_FALSE(Run("[FileSaveAs(a)]"));
}

TEST_F(EditorTopic, CopiesOfAnEncryptedDocumentStayEncrypted)
{
    App.AddNotes({ "a" });
    App.Doc->SetEncrypted(true);
    App.Doc->SetPassword("pw");
    EXPECT_TRUE(Run("[FileSaveAs(\"/x/b.vel\")]"));
    EXPECT_EQ(App.Calls, (std::vector<std::string> { "SaveDocAs(/x/b.vel, encrypted)" }));
    // No one can agree to a plain copy: a format that cannot be encrypted is refused.
    for (const char* plain : { "/x/b.csv", "/x/b.crd" })
        EXPECT_FALSE(Run("[FileSaveAs(\"" + std::string(plain) + "\")]")) << plain;
    // Still the one call from before: the plain formats were refused without reaching SaveDocAs.
    EXPECT_EQ(App.Calls.size(), 1u);

    const std::string copy = Scratch + "copy.vel";
    EXPECT_TRUE(Run("[FileWrite(\"" + copy + "\")]"));
    TVelFile file;
    // The comma expression fills in the password and then returns true, meaning that one was
    // given.
    file.AskPassword = [](std::string& pw) { return pw = "pw", true; };
    ASSERT_EQ(file.ReadNative(copy).FileCode, frOk);
    file.Notes.Flush();
    EXPECT_EQ(file.Protection, TProtection::Strong);
    // Looks at the raw bytes as well, since the protection flag alone would not show that the text
    // is unreadable.
    EXPECT_EQ(ReadBytes(copy).find("text of a"), std::string::npos);
}

TEST_F(EditorTopic, FileWriteWritesACopyAndLeavesTheDocumentItsOwnFile)
{
    App.AddNotes({ "a" });
    const std::string own = Scratch + "own.vel";
    App.Doc->SetDocPath(own);
    ASSERT_TRUE(App.Doc->Commit(true));
    App.SelectNote(0);
    App.Type("x");
    const std::string copy = Scratch + "copy.vel";
    EXPECT_TRUE(Run("[FileWrite(\"" + copy + "\")]"));
    EXPECT_TRUE(FileExists(copy));
    // The copy neither takes over the document's path nor counts as saving its changes.
    EXPECT_EQ(Ask("FileName"), own);
    EXPECT_EQ(Ask("FileChanged"), "yes");
    // Writing over the document's own file would bypass the safe save.
    EXPECT_FALSE(Run("[FileWrite(\"" + own + "\")]"));
    EXPECT_FALSE(Run("[FileWrite(\"" + Scratch + "no/such/dir.vel\")]"));
    EXPECT_TRUE(Run("[FileSave]"));
    EXPECT_EQ(Ask("FileChanged"), "no");
}

TEST_F(EditorTopic, FileNewAsksAboutChangesAndFileAbandonDiscardsThem)
{
    App.AddNotes({ "a" });
    App.Doc->SetDirty(true);
    // Scripts the user's reply to the question about unsaved changes; cancelling makes FileNew
    // fail and keeps the note.
    Desktop.Answers.push_back(IDCANCEL);
    EXPECT_FALSE(Run("[FileNew]"));
    EXPECT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Ask("NoteCount"), "1");

    EXPECT_TRUE(Run("[FileAbandon]"));
    // The count is still 1, so abandoning asked nothing although the document was changed.
    EXPECT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Ask("NoteCount"), "0");
}

TEST_F(EditorTopic, ExitPostsTheExitCommandWhileStatusSaysBusy)
{
    // A second client is needed to look at Status while the first one's command is still running.
    const TDdeClient other = Library->OpenClient(TDdeClientKind::Other);
    const THConv watching = Library->Connect(other, "Vel", "Editor");
    std::optional<std::string> during;
    // Runs inside PostExit, and so in the middle of the Exit command.
    App.OnPostExit = [&] { during = Library->Request(other, watching, "Status", CF_TEXT); };
    EXPECT_TRUE(Run("[Exit]"));
    EXPECT_EQ(App.Calls, std::vector<std::string> { "PostExit" });
    ASSERT_TRUE(during);
    EXPECT_EQ(CfTextOf(*during), "Busy");
    EXPECT_EQ(Ask("Status"), "Ready");
}

TEST_F(EditorTopic, AnotherProgramsPokeAdvisesTheWatchers)
{
    App.AddNotes({ "a" });
    App.SelectNote(0);
    ASSERT_TRUE(Library->StartAdvise(Client, Conv, "NoteTitle", CF_TEXT));
    EXPECT_TRUE(Poke("NoteTitle", "b"));
    // One poke gives exactly one advise, and it already carries the new title.
    EXPECT_EQ(Events.Advised, std::vector<std::string> { "NoteTitle=b" });
}

TEST_F(EditorTopic, AClientLeavingWhileACommandWaitsForTheUserCannotHurtTheServer)
{
    App.AddNotes({ "a" });
    App.Doc->SetDirty(true);
    Desktop.Answers.push_back(IDNO);
    ASSERT_TRUE(Run("[Result(R)]"));
    // Closes the calling client from within FileNew, while its own command string is still being
    // executed.
    App.OnFileNew = [&] { Library->CloseClient(Client); };
    EXPECT_TRUE(Run("[FileNew][NoteAdd(after)]"));
    EXPECT_EQ(Titles(), "after;"); // the commands still run as given
    EXPECT_FALSE(Library->QueryConvInfo(Conv));
    EXPECT_TRUE(Topic->Server().Conversations().empty());
    const TDdeClient next = Library->OpenClient(TDdeClientKind::Other);
    const THConv conv = Library->Connect(next, "Vel", "Editor");
    // The list is newest first, so an item defined after Paste and left behind by the departed
    // client would appear ahead of it.
    EXPECT_EQ(
        CfTextOf(*Library->Request(next, conv, "TopicItemList", CF_TEXT)).substr(0, 6), "Paste\t");
}

TEST_F(EditorTopic, FloodsOfRequestsAndCommandsLeaveNoHandlesBehind)
{
    App.AddNotes({ "a" });
    App.SelectNote(0);
    // The topic may already hold string handles, so the loop is measured against this count and
    // not against zero.
    const size_t strings = Library->StringHandleCount();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(Ask("NoteText"), "text of a");
        ASSERT_FALSE(Run("[NoteSelect(5)]"));
        // The missing closing bracket makes this a malformed command, which must release its
        // handles just as a refused one does.
        ASSERT_FALSE(Run("[Bad"));
    }
    EXPECT_EQ(Library->DataHandleCount(), 0u);
    EXPECT_EQ(Library->StringHandleCount(), strings);
    EXPECT_FALSE(Run(std::string(TDdeInstance::MaxDataBytes, '[')));
}

} // namespace

// A FileAbandon whose New is refused leaves the changed flag as it was; refusals say why.
TEST_F(EditorTopic, ARefusedAbandonKeepsTheChangesAndRefusalsCarryTheirReason)
{
    App.AddNotes({ "a" });
    App.Doc->SetDirty(true);
    App.NewSucceeds = false;
    TVelDocument* before = App.Doc.get();
    EXPECT_FALSE(Run("[FileAbandon]"));
    // The same document object must remain, still marked as changed, because FileNew returned
    // false before replacing it.
    EXPECT_EQ(App.Doc.get(), before);
    EXPECT_TRUE(App.Doc->IsDirty());
    EXPECT_EQ(Library->LastReason(), "Refused: the document was not replaced");
    App.NewSucceeds = true;

    App.SelectNote(-1);
    EXPECT_FALSE(Poke("NoteText", "x"));
    EXPECT_EQ(Library->LastReason(), "Refused: no current note");
    EXPECT_FALSE(Run("[NoteSelect(7)]"));
    EXPECT_EQ(Library->LastReason(), "Refused: no note at that position");
    // E6 starts a three-byte UTF-8 sequence, but only one further byte follows, so the text is cut
    // short.
    EXPECT_FALSE(Run("[NoteAdd(\"\xE6\x97\")]"));
    EXPECT_EQ(Library->LastReason(), "Refused: the text is not UTF-8");
    EXPECT_TRUE(Run("[NoteAdd(\"Caf\xC3\xA9\")]"));
    // The title sorts behind "a", so the order is not by raw bytes, where a capital C would come
    // first.
    EXPECT_EQ(App.Doc->GetNote(1)->Title(), "Caf\xC3\xA9");
    App.Doc->SetReadOnly(true);
    EXPECT_FALSE(Run("[NoteAdd(b)]"));
    EXPECT_EQ(Library->LastReason(), "Refused: the document is read-only");
}
