// The Editor topic over the real application: the document manager, the notes view and its
// editor, driven through the DDE stand-in as the transport drives it, with a scripted desktop
// answering the program's questions.
#include "shell/dbus/TVelDdeApplication.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStatusBar>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "dde/EditorTopic.h"
#include "platform/TDdeInstance.h"
#include "shell/dbus/TVelAutomation.h"
#include "shell/view/TVelView.h"
#include "tests/shell/app/AppTestSupport.h"

namespace {

using apptest::TAppFixture;

// Holds one client conversation with the Editor topic for a test. Ask, Poke and Run go through
// Library as a DDE client would, while NotesView and Doc look at the same program from inside, so
// a test can compare what the client is told with what really changed.
class VelDdeApplication : public TAppFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        // The factory has to be in place before CmFileNew below, because NotesView casts the
        // current view to TVelView without checking it.
        Wiring.ViewFactory = [this](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TVelView(doc, parent, &Wiring);
        };
        Docs().CmFileNew();
        Automation = std::make_unique<TVelDdeApplication>(*App);
        Topic = std::make_unique<TEditorTopic>(*Automation, Desktop);
        Library = &Topic->Library();
        Client = Library->OpenClient(TDdeClientKind::Other);
        Conv = Library->Connect(Client, "Vel", "Editor");
        // A fatal failure here keeps the test body from running without a conversation.
        ASSERT_NE(Conv, THConv::None);
    }
    void TearDown() override
    {
        // The topic was built on Automation and Desktop, so it goes first, while both still exist.
        // Library points into it and must not be used afterwards.
        Topic.reset();
        TAppFixture::TearDown();
    }

    std::string Ask(std::string_view item)
    {
        // A refused request comes back as no value, and the marker text keeps it apart from an
        // item whose answer is empty.
        const std::optional<std::string> bytes = Library->Request(Client, Conv, item, CF_TEXT);
        return bytes ? std::string(CfTextOf(*bytes)) : "<not processed>";
    }
    bool Poke(std::string_view item, std::string_view text)
    {
        // CF_TEXT data ends with a NUL, which a string_view does not carry, so it is added here.
        return Library->Poke(Client, Conv, item, CF_TEXT, std::string(text) + '\0');
    }
    bool Run(std::string_view commands) { return Library->Execute(Client, Conv, commands); }
    TVelView& NotesView() { return *static_cast<TVelView*>(Docs().GetCurrentView()); }
    bool AskedToSave() const
    {
        // Desktop.Messages keeps growing during a test, so clear it before a step whose own
        // question matters.
        for (const auto& message : Desktop.Messages)
            if (message.Text.find("has been changed") != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<TVelDdeApplication> Automation;
    std::unique_ptr<TEditorTopic> Topic;
    // Not owned: it is the address of the instance inside Topic.
    TDdeInstance* Library = nullptr;
    TDdeClient Client {};
    THConv Conv {};
};

TEST_F(VelDdeApplication, EditsReachTheEditorAsTypingAndTheNoteWhenAsked)
{
    // Beta is added first but stands at index 1 once Alpha is there, with Alpha at index 0.
    ASSERT_TRUE(Run("[NoteAdd(Beta)][NoteAdd(Alpha)][NoteSelect(1)]"));
    EXPECT_EQ(NotesView().CurrentIndex(), 1);
    EXPECT_EQ(Ask("NoteTitle"), "Beta");
    // Adding notes already counts as a change, so the flag is cleared to let the "yes" below come
    // from the poke alone.
    Doc()->SetDirty(false);

    ASSERT_TRUE(Poke("NoteText", "one\r\ntwo"));
    EXPECT_EQ(NotesView().EditorBytes(), "one\r\ntwo");
    EXPECT_TRUE(NotesView().EditorModified());
    EXPECT_EQ(Ask("FileChanged"), "yes");
    // This must come before the request for NoteText: the poke changes only the editor, and it is
    // that request which carries the text into the note.
    EXPECT_EQ(Doc()->GetNote(1)->Text(), "");
    EXPECT_EQ(Ask("NoteText"), "one\r\ntwo");
    EXPECT_EQ(Doc()->GetNote(1)->Text(), "one\r\ntwo");

    // Characters 0 to 3 are "one". Paste replaces them with "ONE", and Insert then adds "!" right
    // behind it, its quotes stripped, giving "ONE!" on the first line.
    NotesView().SetSelection(0, 3);
    ASSERT_TRUE(Poke("Paste", "ONE"));
    ASSERT_TRUE(Run("[Insert(\"!\")]"));
    EXPECT_EQ(NotesView().EditorBytes(), "ONE!\r\ntwo");
    EXPECT_EQ(Ask("NoteCurrent"), "1");
    // Moving to another note also stores the editor's text, so Beta has it without NoteText being
    // requested again.
    ASSERT_TRUE(Poke("NoteCurrent", "0"));
    EXPECT_EQ(Ask("NoteTitle"), "Alpha");
    EXPECT_EQ(Doc()->GetNote(1)->Text(), "ONE!\r\ntwo");

    Doc()->SetReadOnly(true);
    EXPECT_FALSE(Poke("NoteText", "refused"));
    EXPECT_FALSE(Run("[Insert(x)]"));
    // Alpha is the current note and has no text, so an empty editor shows that neither refused
    // command got through.
    EXPECT_EQ(NotesView().EditorBytes(), "");
}

TEST_F(VelDdeApplication, FileNewAsksAboutUnsavedChangesAsTheMenuDoes)
{
    ASSERT_TRUE(Run("[NoteAdd(Kept)]"));
    TVelDocument* changed = Doc();

    Desktop.Answers = { IDCANCEL };
    EXPECT_FALSE(Run("[FileNew]"));
    EXPECT_TRUE(AskedToSave());
    // The same document pointer and the note count of 1 show that Cancel left everything in place.
    EXPECT_EQ(Doc(), changed);
    EXPECT_EQ(Ask("NoteCount"), "1");

    Desktop.Messages.clear();
    Desktop.Answers = { IDNO };
    EXPECT_TRUE(Run("[FileNew]"));
    EXPECT_TRUE(AskedToSave());
    EXPECT_EQ(Ask("NoteCount"), "0");

    // Abandon drops the changes without a question.
    ASSERT_TRUE(Run("[NoteAdd(Dropped)]"));
    Desktop.Messages.clear();
    EXPECT_TRUE(Run("[FileAbandon]"));
    EXPECT_FALSE(AskedToSave());
    EXPECT_EQ(Ask("NoteCount"), "0");
}

TEST_F(VelDdeApplication, SaveAsOpenAndExitGoThroughTheDocumentManagerAndTheFrame)
{
    const std::string path = Scratch.Path("saved.vel");
    ASSERT_TRUE(Run("[NoteAdd(Saved)][FileSaveAs(\"" + path + "\")]"));
    EXPECT_EQ(Ask("FileName"), path);
    EXPECT_EQ(Ask("FileChanged"), "no");

    // The file just saved is still the current document, so opening it again is refused.
    EXPECT_FALSE(Run("[FileOpen(\"" + path + "\")]"));
    // The script hears why; the user is told without being made to answer.
    EXPECT_TRUE(Desktop.Messages.empty());
    EXPECT_EQ(Library->LastReason(), "Refused: the file was not opened: Document already loaded.");
    const std::string other = MakeNotesFile("other.vel", { "x", "y" });
    EXPECT_TRUE(Run("[FileView(\"" + other + "\")]"));
    EXPECT_EQ(Ask("FileWritable"), "no");
    EXPECT_EQ(Ask("NoteCount"), "2");

    // Exit is posted: the frame closes once the event loop runs, not inside the transaction.
    ASSERT_TRUE(Run("[Exit]"));
    EXPECT_TRUE(Frame()->isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Frame()->isVisible());
}

using LaterInstance = TAppFixture;

TEST_F(LaterInstance, ServesUnderItsProcessIdAndSaysSoInTheStatusBar)
{
    QDBusConnection holder
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("holder"));
    if (!holder.isConnected())
        GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
    // Either this test holds the usual name or another program started by the tests does.
    holder.registerService(QStringLiteral("org.kestrel.Vel"));
    {
        // The inner block ends the automation's life before the last check, while holder stays
        // connected to ask the bus.
        const std::unique_ptr<TVelAutomation> automation = TVelAutomation::Start(*App,
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vel")));
        ASSERT_TRUE(automation);
        // An element of a bus name may not begin with a digit, hence the underscore: process 4321
        // gets org.kestrel.Vel._4321.
        const QString name = QStringLiteral("org.kestrel.Vel._%1").arg(qint64(getpid()));
        EXPECT_EQ(automation->ServiceName(), name);
        EXPECT_EQ(Frame()->AutomationText(), QStringLiteral("Automation: ") + name);
        // Progress texts of a read cover it only while they are shown.
        Frame()->ShowStatusText(QStringLiteral("Reading 1"));
        Frame()->ShowStatusText({});
        EXPECT_EQ(Frame()->AutomationText(), QStringLiteral("Automation: ") + name);
        EXPECT_TRUE(holder.interface()->isServiceRegistered(name).value());
    }
    // The "vel" connection is only dropped below, so the name must have been given up when the
    // automation was destroyed.
    EXPECT_FALSE(
        holder.interface()
            ->isServiceRegistered(QStringLiteral("org.kestrel.Vel._%1").arg(qint64(getpid())))
            .value());
    QDBusConnection::disconnectFromBus(QStringLiteral("vel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
}

} // namespace
