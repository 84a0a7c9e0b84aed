// The running program's automation over the session bus, driven from a second connection while
// the user is in dialogs: changes wait for the user, refusals say why, file names keep their
// bytes, and the Notes interface works one call at a time.
#include "shell/dbus/TVelAutomation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

#include <sys/stat.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "shell/app/TMergeNotice.h"
#include "shell/app/TQtDesktop.h"
#include "shell/dbus/DdeBusProtocol.h"
#include "shell/dbus/TDdeBusService.h"
#include "shell/dbus/TNotesBusAdaptor.h"
#include "shell/view/TEdit64.h"
#include "shell/view/TKListBox.h"
#include "shell/view/TVelView.h"
#include "tests/shell/ModalScript.h"
#include "tests/shell/app/AppTestSupport.h"

namespace {

using apptest::TAppFixture;

// Runs the event loop until done() holds; false when it never does.
template <class F> bool WaitUntil(F done)
{
    // Each turn runs the event loop for 5 ms, so 2000 turns wait at least 10 seconds before giving
    // up. The wait must process events rather than sleep, because the service under test answers
    // from this same thread.
    for (int i = 0; i < 2000 && !done(); ++i)
        QTest::qWait(5);
    // The condition is asked once more, so one that came true during the last wait still counts.
    // It also runs again after it has already held, so pass conditions that can be evaluated
    // repeatedly without changing anything.
    return done();
}

// Cuts a reply down to one word the tests can compare: "ok" for anything that is not an error,
// otherwise the part of the error name after its last dot. An error name ending in ".NoSuchNote"
// gives "NoSuchNote".
QString Outcome(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return QStringLiteral("ok");
    return reply.errorName().section(QLatin1Char('.'), -1);
}

// The Notes signals as "Added 7 title"; no text ever comes with them.
class TNoteSignals : public QObject {
    Q_OBJECT
public:
    // Heard and Ids grow together in Record, so the same index in both describes the same signal.
    // Tests use that to tie an id to the text at its place.
    QStringList Heard;
    std::vector<uint> Ids;
public Q_SLOTS:
    void Added(uint id, const QString& title) { Record("Added", id, title); }
    void Removed(uint id, const QString& title) { Record("Removed", id, title); }
    void Changed(uint id, const QString& title) { Record("Changed", id, title); }

private:
    void Record(const char* what, uint id, const QString& title)
    {
        Heard.push_back(QLatin1String(what) + QLatin1Char(' ') + title);
        Ids.push_back(id);
    }
};

// Another Vel as the bus sees it: it has one file open and counts the calls to come forward.
// It answers from its own thread, as a separate program would while this one blocks.
class TOtherVel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrel.Vel.Notes")
public:
    // Set before the object moves to its thread and the thread starts, and not written afterwards,
    // so DocumentPath can read it there without a lock.
    QString Path;
    // Atomic because Present adds to it on the other thread while the test reads it on this one.
    std::atomic<int> Presented = 0;
public Q_SLOTS:
    // The test registers this object with ExportScriptableSlots, so a slot without Q_SCRIPTABLE
    // would not be reachable over the bus.
    Q_SCRIPTABLE QString DocumentPath() { return Path; }
    Q_SCRIPTABLE void Present() { ++Presented; }
};

// Service and client share one process and one thread but hold separate bus connections, so calls
// really cross the bus. The price is that a blocking call from a test would wait for an answer its
// own thread has to give; the helpers therefore send asynchronously and run the event loop.
class VelAutomation : public TAppFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        // Set before CmFileNew so that the first document already gets a TVelView. Tests that cast
        // GetCurrentView() to TVelView with static_cast depend on this factory.
        Wiring.ViewFactory = [this](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TVelView(doc, parent, &Wiring);
        };
        Docs().CmFileNew();
        Server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vel"));
        // A skip here leaves Automation empty and Client unconnected, and TearDown still runs
        // afterwards, so it has to cope with both.
        if (!Server.isConnected())
            GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
        // Start gets the application and a connection that is already open. The service name is
        // checked next because Message addresses each call to it.
        Automation = TVelAutomation::Start(*App, Server);
        ASSERT_TRUE(Automation);
        ASSERT_FALSE(Automation->ServiceName().isEmpty());
        Client
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    }
    void TearDown() override
    {
        // The automation was started on App and on the "vel" connection, so it is destroyed before
        // that connection is closed and before the base fixture takes the application down.
        Automation.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vel"));
        TAppFixture::TearDown();
    }

    // Builds the call without sending it, so tests can send the same message from other
    // connections and be seen as other callers. Both interfaces live on the one object path; the
    // interface name alone tells them apart.
    QDBusMessage Message(const char* iface, const char* method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Automation->ServiceName(),
            QString::fromLatin1(DdeBusPath), QString::fromLatin1(iface),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        return call;
    }
    // Returns at once, which is what lets a test send a change while a dialog is open and look at
    // it later. The 60 second timeout is well beyond the roughly 10 seconds of WaitUntil, so a
    // held call does not expire on the client's side first.
    QDBusPendingCall Send(const char* iface, const char* method, const QVariantList& arguments)
    {
        return Client.asyncCall(Message(iface, method, arguments), 60000);
    }
    // The reply, with the event loop running so the server in this thread can answer.
    QDBusMessage Call(const char* iface, const char* method, const QVariantList& arguments)
    {
        QDBusPendingCall pending = Send(iface, method, arguments);
        EXPECT_TRUE(WaitUntil([&] { return pending.isFinished(); })) << method;
        return pending.reply();
    }
    QDBusMessage Dde(const char* method, const QVariantList& arguments)
    {
        return Call(DdeBusInterface, method, arguments);
    }
    QDBusMessage Notes(const char* method, const QVariantList& arguments)
    {
        return Call(NotesBusInterface, method, arguments);
    }
    // Opens a conversation and returns its number, which the Execute, Poke and Request calls take
    // as their first argument. A failed call gives 0, since its arguments hold no number.
    uint Connect()
    {
        return Dde("Connect", { QStringLiteral("Editor") }).arguments().value(0).toUInt();
    }
    // Puts the value and the failure into one string, so a single comparison covers both: "1" when
    // NoteCount is served, or the short error name such as "Busy" when it is refused.
    QString Ask(uint conv, const char* item)
    {
        const QDBusMessage reply = Dde("Request", { conv, QString::fromLatin1(item), DdeBusText });
        return reply.type() == QDBusMessage::ErrorMessage ? Outcome(reply)
                                                          : reply.arguments().value(0).toString();
    }
    TDdeBusService& Transport() { return *Automation->Transport(); }

    // QDBusConnection has no default constructor, so both members need some initial value here;
    // SetUp assigns the real connections.
    QDBusConnection Server { QString() };
    QDBusConnection Client { QString() };
    std::unique_ptr<TVelAutomation> Automation;
};

// The program used to abort here: FileNew deleted the view under a dialog parented to it.
TEST_F(VelAutomation, ChangesWaitForTheDialogOverTheViewAndReadsDoNot)
{
    const uint conv = Connect();
    ASSERT_NE(conv, 0u);
    ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[NoteAdd(Shopping)]") })), "ok");
    // With the document marked unchanged, the FileNew and FileAbandon below have no reason to ask
    // about saving. The one dialog in play is the one the test opens.
    Doc()->SetDirty(false);
    const TVelDocument* before = Doc();
    // Declared outside the callback because the calls are sent while the dialog is up but answered
    // after it closes.
    QDBusPendingReply<> fileNew;
    QDBusPendingReply<> abandon;
    // The callback has to be registered before exec(), which does not return until the dialog is
    // closed. It runs inside the dialog's own event loop and ends it with reject().
    modal::WhenModal([&](QDialog& dialog) {
        fileNew = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[FileNew]") });
        abandon = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[FileAbandon]") });
        // The two sends have only been queued so far. Waiting for a held count of 2 proves the
        // service has received both and put them off, without which the checks below could pass
        // merely because nothing had arrived.
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 2; }));
        EXPECT_EQ(Ask(conv, "NoteCount"), "1"); // served at once
        EXPECT_FALSE(fileNew.isFinished());
        // The queue's time limit: later changes are answered busy, with the reason.
        Transport().SetHoldLimit(std::chrono::milliseconds(0));
        const QDBusMessage busy = Dde(
            "Poke", { conv, QStringLiteral("NoteTitle"), DdeBusText, QStringLiteral("Renamed") });
        EXPECT_EQ(Outcome(busy), "Busy");
        EXPECT_EQ(busy.errorMessage(), QStringLiteral("a dialog is open"));
        // The normal limit returns before the dialog closes. The two changes held earlier must
        // still end in "ok", while the Poke sent under the zero limit has already been answered.
        Transport().SetHoldLimit(TDdeBusService::DefaultHoldLimit);
        EXPECT_EQ(Doc(), before);
        dialog.reject();
    });
    {
        // Parented to the current view on purpose: deleting the view deletes its children, so
        // running FileNew now would destroy this stack object while exec() is still using it.
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
    // The held calls run once control is back in the event loop, so the test waits for both before
    // it reads their replies or the document.
    ASSERT_TRUE(WaitUntil([&] { return fileNew.isFinished() && abandon.isFinished(); }));
    EXPECT_EQ(Outcome(fileNew.reply()), "ok");
    EXPECT_EQ(Outcome(abandon.reply()), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 0u);
    EXPECT_EQ(Doc()->GetNote(0), nullptr);
    EXPECT_EQ(Ask(conv, "NoteTitle"), "Error");
}

// Client A's FileNew asks to save; B's changes wait for the answer and cannot undo it.
TEST_F(VelAutomation, TheSaveQuestionOfOneClientIsNotAnsweredByAnother)
{
    // The file holds one note and the next lines add a second in memory only. The document is
    // therefore dirty, which is what makes FileNew ask, and the count of 2 read from disk later
    // can come only from answering Yes.
    const std::string path = MakeNotesFile("kept.vel", { "one" });
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("two", "added"));
    const uint conv = Connect();
    // The question has to be a real box here, one WhenModal can catch and click, where other tests
    // queue their answers in Desktop.Answers.
    TQtDesktop boxes;
    boxes.SetMainWindow(Frame());
    QDBusPendingReply<> abandon, poke, add, save;
    modal::WhenModal([&](QDialog& box) {
        abandon = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[FileAbandon]") });
        poke = Send(DdeBusInterface, "Poke",
            { conv, QStringLiteral("NoteText"), DdeBusText, QStringLiteral("poked") });
        add = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[NoteAdd(late)]") });
        save = Send(NotesBusInterface, "AddNote", { QStringLiteral("later"), QString() });
        // Three calls came through the DDE interface and one through Notes, yet the count is 4:
        // both interfaces hold their changes in the same queue.
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 4; }));
        EXPECT_TRUE(Doc()->IsDirty());
        modal::Click(box, QStringLiteral("&Yes"));
    });
    // Call runs the event loop while it waits, so the save box, the callback above and the click
    // on Yes all happen inside this one line.
    const QDBusMessage fileNew = Dde("Execute", { conv, QStringLiteral("[FileNew]") });
    EXPECT_EQ(Outcome(fileNew), "ok");
    ASSERT_TRUE(WaitUntil([&] {
        return abandon.isFinished() && poke.isFinished() && add.isFinished() && save.isFinished();
    }));
    // A second document reads the file back from disk, independently of the one in the window. It
    // shows what was saved before FileNew, and the held "late" and "later" must not be in it.
    TVelDocument written(&VelTemplate);
    written.SetDocPath(path);
    ASSERT_TRUE(written.Open(0));
    EXPECT_EQ(written.NoteCount(), 2u) << "Yes saved the changes";
    // Then the held calls ran in order on the new document.
    EXPECT_EQ(Outcome(abandon.reply()), "ok");
    EXPECT_EQ(Outcome(poke.reply()), "NoSuchNote") << "its note went with the old document";
    EXPECT_EQ(Outcome(add.reply()), "ok");
    EXPECT_EQ(Outcome(save.reply()), "ok");
    // The two notes are "late" and "later". FileAbandon ran ahead of both, and the refused poke
    // left nothing behind.
    EXPECT_EQ(Doc()->NoteCount(), 2u);
}

TEST_F(VelAutomation, AFailedOpenKeepsTheOpenDocument)
{
    // Two notes in the file and one unsaved make the 3 expected after each failure. A count of 2
    // would mean the file had been read again, and 0 that the document had been dropped.
    const std::string path = MakeNotesFile("open.vel", { "a", "b" });
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("c", "unsaved"));
    std::ofstream(Scratch.Path("bad.vel")) << "not notes";
    const uint conv = Connect();
    // The question about the unsaved note reaches the user; the failure does not wait for one.
    Desktop.Answers = { IDNO, IDNO };
    // Two answers are queued, one for each command. Although the user agrees to lose the unsaved
    // note, a failed open must still leave that note and the changed mark in place.
    for (const char* command : { "FileOpen", "FileView" }) {
        Desktop.Messages.clear();
        const QDBusMessage reply = Dde("Execute",
            { conv,
                QStringLiteral("[%1(\"%2\")]")
                    .arg(
                        QLatin1String(command), QString::fromStdString(Scratch.Path("bad.vel"))) });
        EXPECT_EQ(Outcome(reply), "Refused") << command;
        EXPECT_TRUE(reply.errorMessage().startsWith(
            QStringLiteral("Refused: the file was not opened: Error reading file")))
            << reply.errorMessage().toStdString();
        // The one message allowed is the save question. The failure itself goes into the reply and
        // into a notice that does not block, not into a second message the caller would have to
        // wait for.
        EXPECT_LE(Desktop.Messages.size(), 1u) << command;
        EXPECT_EQ(Ask(conv, "NoteCount"), "3") << command;
        EXPECT_EQ(Ask(conv, "FileChanged"), "yes") << command;
        EXPECT_EQ(Ask(conv, "FileName"), QString::fromStdString(path)) << command;
    }
    // Lets pending events run before the notices are counted. Two failed commands at one notice
    // each give 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->findChildren<QMessageBox*>(QStringLiteral("AutomationNotice")).size(), 2)
        << "one notice a failure, none of them modal";
}

// A FIFO, device or socket opens nowhere: refused before anything waits on it.
TEST_F(VelAutomation, AFifoOpensNowhere)
{
    const std::string fifo = Scratch.Path("pipe.vel");
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here. If the kind of file were not checked first, this test would hang rather than
    // fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const uint conv = Connect();
    for (const char* command : { "FileOpen", "FileView", "FileWrite" }) {
        const QDBusMessage reply = Dde("Execute",
            { conv,
                QStringLiteral("[%1(\"%2\")]")
                    .arg(QLatin1String(command), QString::fromStdString(fifo)) });
        EXPECT_EQ(Outcome(reply), "Refused") << command;
        EXPECT_TRUE(reply.errorMessage().contains(QStringLiteral("a FIFO")))
            << reply.errorMessage().toStdString();
    }
    // The same file through OpenPath, without the bus. Here the refusal is shown to the user as a
    // message, and the document keeps its empty path.
    Desktop.Messages.clear();
    EXPECT_FALSE(Docs().OpenPath(fifo, 0, false)) << "the menu, the command line and a drop";
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text, fifo + ": is a FIFO, not a file; nothing was opened");
    EXPECT_EQ(Doc()->GetDocPath(), "");
}

TEST_F(VelAutomation, AFileOpenInAnotherVelOffersItsWindowOrReadOnly)
{
    const std::string path = MakeNotesFile("shared.vel", { "a" });
    QThread thread;
    TOtherVel other;
    // The path is filled in before the thread starts. The thread then needs its own event loop,
    // because OpenPath on this thread asks the other Vel a question and cannot run the answering
    // slot itself.
    other.Path = QString::fromStdString(path);
    other.moveToThread(&thread);
    thread.start();
    QDBusConnection peer
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer"));
    // The object is registered before the service name is claimed, so a caller that finds the name
    // also finds something to answer it.
    ASSERT_TRUE(peer.registerObject(
        QString::fromLatin1(DdeBusPath), &other, QDBusConnection::ExportScriptableSlots));
    // The added 1000000 keeps this name different from one built from this process's own id, so
    // the peer looks like another program.
    const QString name
        = QStringLiteral("org.kestrel.Vel._%1").arg(QCoreApplication::applicationPid() + 1000000);
    ASSERT_TRUE(peer.registerService(name));
    const TVelDocument* before = Doc();

    // Yes means switching: OpenPath returns false because nothing was opened here, and the other
    // program gets exactly one Present call.
    Desktop.Answers = { IDYES };
    EXPECT_FALSE(Docs().OpenPath(path, 0, false));
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        path
            + "\nis open in another Vel window.\nSwitch to that window? (No opens it read-only "
              "here.)");
    EXPECT_EQ(other.Presented, 1);
    EXPECT_EQ(Doc(), before) << "switching leaves this window as it was";

    // Cancel neither opens the file nor calls Present. The count still has to be 1 after the No
    // case below, which covers both answers.
    Desktop.Answers = { IDCANCEL };
    EXPECT_FALSE(Docs().OpenPath(path, 0, false));
    EXPECT_EQ(Doc(), before);

    // No opens the file here after all, but read-only, since the other window may still write to
    // it.
    Desktop.Answers = { IDNO };
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    EXPECT_EQ(Doc()->GetDocPath(), path);
    EXPECT_TRUE(Doc()->IsReadOnly());
    EXPECT_EQ(other.Presented, 1);

    // A file no other Vel has open opens without a question.
    Desktop.Messages.clear();
    const std::string mine = MakeNotesFile("mine.vel", { "b" });
    ASSERT_TRUE(Docs().OpenPath(mine, 0, false));
    EXPECT_TRUE(Desktop.Messages.empty());
    EXPECT_FALSE(Doc()->IsReadOnly());
    // What this Vel tells the others.
    EXPECT_EQ(
        Notes("DocumentPath", {}).arguments().value(0).toString(), QString::fromStdString(mine));
    // The other Vel's autosave copy is no leftover to offer at start; this one's own would be.
    ASSERT_TRUE(Docs().CopyInUse);
    // CopyInUse is a callable that can be unset, hence the check before it is called. It answers
    // true for the copy belonging to the peer's file and false for this program's own document.
    EXPECT_TRUE(Docs().CopyInUse(AutosaveName(path)));
    EXPECT_FALSE(Docs().CopyInUse(AutosaveName(mine)));

    // The peer leaves the bus first so that no new call can reach the object, then the thread is
    // stopped and joined. Both are local variables: destroying a QThread that still runs aborts
    // the program, and the object must not be destroyed while its slots could run.
    peer.unregisterService(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
    thread.quit();
    thread.wait();
}

// Paths cross as the file system's bytes: shown and taken as UTF-8, never as Windows-1252.
TEST_F(VelAutomation, FileNamesKeepTheirBytesOnTheBusInTheCaptionAndInMessages)
{
    const uint conv = Connect();
    // The first literal is split because a hex escape takes as many hex digits as follow, and the
    // "d" of "d.vel" would be read as part of \xA9.
    for (const char* name : { "s\xC3\xA4v\xC3\xA9"
                              "d.vel",
             "\xD0\x9C\xD0\xB8\xD1\x80.vel", "\xE6\x97\xA5\xE6\x9C\xAC.vel" }) {
        const std::string path = Scratch.Path(name);
        const QString shown = QString::fromStdString(path);
        // Both commands travel in one Execute string and run from left to right, so the note
        // exists before the save. Each round starts on an empty document, which is why the file
        // has 1 note when it is opened again.
        ASSERT_EQ(Outcome(Dde("Execute",
                      { conv, QStringLiteral("[NoteAdd(x)][FileSaveAs(\"%1\")]").arg(shown) })),
            "ok")
            << name;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path))) << name;
        EXPECT_EQ(Ask(conv, "FileName"), shown);
        EXPECT_EQ(Frame()->windowTitle(), QString::fromUtf8(name) + QStringLiteral(" - Vel"));

        // Leaves the saved document, so that the FileOpen below has to find the file by the name
        // sent over the bus and cannot merely keep what is already loaded.
        ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[FileAbandon]") })), "ok");
        ASSERT_EQ(
            Outcome(Dde("Execute", { conv, QStringLiteral("[FileOpen(\"%1\")]").arg(shown) })),
            "ok")
            << name;
        EXPECT_EQ(Ask(conv, "FileName"), shown);
        EXPECT_EQ(Ask(conv, "NoteCount"), "1");

        // The save question names the file as it is called.
        Desktop.Messages.clear();
        // No throws "y" away, so the file keeps its one note and FileNew leaves an empty document
        // for the next name.
        Desktop.Answers = { IDNO };
        ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[NoteAdd(y)][FileNew]") })), "ok");
        ASSERT_EQ(Desktop.Messages.size(), 1u);
        // The flag and the bytes are checked together: the message must contain the file name's
        // own bytes and also say that they are UTF-8.
        EXPECT_TRUE(Desktop.Messages[0].Utf8);
        EXPECT_NE(Desktop.Messages[0].Text.find(name), std::string::npos)
            << Desktop.Messages[0].Text;
    }
    // A name that is not UTF-8 is shown with its odd byte escaped, not mangled.
    const std::string odd = Scratch.Path("odd\xFF.vel");
    ASSERT_EQ(Outcome(Dde("Execute",
                  { conv,
                      QStringLiteral("[FileSaveAs(\"%1\")]")
                          .arg(QString::fromStdString(Scratch.Path("odd.vel"))) })),
        "ok");
    // A D-Bus string has to be valid UTF-8, so this name cannot be sent in a command. The document
    // is first saved under a plain name and then given the odd path directly.
    Doc()->SetDocPath(odd);
    // The single byte FF comes out as the four characters \xff, which makes the answer valid UTF-8
    // again.
    EXPECT_EQ(Ask(conv, "FileName"), QString::fromStdString(Scratch.Path("odd\\xff.vel")));
    EXPECT_EQ(Notes("DocumentPath", {}).arguments().value(0).toString(),
        QString::fromStdString(Scratch.Path("odd\\xff.vel")))
        << "both interfaces name the file alike";
}

TEST_F(VelAutomation, TheNotesInterfaceWorksOneCallAtATime)
{
    TNoteSignals heard;
    // The subscriptions come before the first change so that none is missed. The signature "us"
    // matches the slots' unsigned id and title; the text of the note is not among the arguments.
    for (const auto& [name, slot] : { std::pair { "NoteAdded", SLOT(Added(uint, QString)) },
             std::pair { "NoteRemoved", SLOT(Removed(uint, QString)) },
             std::pair { "NoteChanged", SLOT(Changed(uint, QString)) } })
        ASSERT_TRUE(Client.connect(Automation->ServiceName(), QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(NotesBusInterface), QString::fromLatin1(name), QStringLiteral("us"),
            &heard, slot));
    // clang-format off
    EXPECT_EQ(Notes("AddNote", { QStringLiteral("Shopping"), QStringLiteral("milk") }).arguments().value(0).toInt(), 0);
    // AddNote returns the index at which the note was sorted in. The first Shopping gets 0, Café
    // goes before it and also gets 0, and the second Shopping goes after its equal, giving 2.
    EXPECT_EQ(Notes("AddNote", { QStringLiteral("Caf\u00E9"), QStringLiteral("one\r\ntwo") }).arguments().value(0).toInt(), 0);
    EXPECT_EQ(Notes("AddNote", { QStringLiteral("Shopping"), QStringLiteral("second") }).arguments().value(0).toInt(), 2);
    // clang-format on
    EXPECT_EQ(Notes("ListTitles", {}).arguments().value(0).toStringList(),
        QStringList({ QStringLiteral("Caf\u00E9"), QStringLiteral("Shopping"),
            QStringLiteral("Shopping") }));
    EXPECT_EQ(Notes("GetNote", { QStringLiteral("Shopping") }).arguments().value(0).toString(),
        QStringLiteral("milk"))
        << "the first of two";
    EXPECT_EQ(
        Outcome(Notes("SetNote", { QStringLiteral("Shopping"), QStringLiteral("bread") })), "ok");
    // SetNote by title changes the first match. The list is Café, Shopping, Shopping, so index 1
    // has the new text and index 2 must keep "second".
    EXPECT_EQ(Doc()->GetNote(1)->Text(), "bread");
    EXPECT_EQ(Doc()->GetNote(2)->Text(), "second");
    EXPECT_TRUE(Doc()->IsDirty());
    EXPECT_EQ(
        Outcome(Notes("RenameNote", { QStringLiteral("Shopping"), QStringLiteral("Aardvark") })),
        "ok");
    // Renaming sorts the note in again: from index 1 it moves to 0, ahead of Café. The search
    // below relies on this order.
    EXPECT_EQ(Doc()->GetNote(0)->Title(), "Aardvark");

    // The two flags are regular expression and ignore case. Ignoring case lets the capital "O"
    // match the small letters in the texts.
    const QDBusMessage found = Notes("Search", { QStringLiteral("O"), false, true });
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage) << found.errorMessage().toStdString();
    EXPECT_EQ(found.signature(), QStringLiteral("a(iis)"));
    const auto matches = qdbus_cast<QList<TNotesBusMatch>>(found.arguments().value(0));
    // "bread", "one\r\ntwo", "second": in list order, as Find Next steps.
    ASSERT_EQ(matches.size(), 3);
    // Each row is note index, position and title. In "one\r\ntwo" the letters o are at 0 and 7,
    // because the line end counts as two characters; in "second" the o is at 3, and "bread" has
    // none.
    const std::tuple<int, int, QString> expected[] = { { 1, 0, QStringLiteral("Caf\u00E9") },
        { 1, 7, QStringLiteral("Caf\u00E9") }, { 2, 3, QStringLiteral("Shopping") } };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::tie(matches[i].Note, matches[i].Position, matches[i].Title), expected[i])
            << i;
    Desktop.Messages.clear();
    // A broken pattern is the caller's affair, so the fault goes back in the reply.
    const QDBusMessage bad = Notes("Search", { QStringLiteral("a**"), true, false });
    EXPECT_EQ(Outcome(bad), "Refused");
    EXPECT_TRUE(Desktop.Messages.empty()) << "nothing shown on the user's screen";

    EXPECT_EQ(Outcome(Notes("DeleteNote", { QStringLiteral("Aardvark") })), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 2u);
    // A missing note is an error, not an empty string. The note with no text added below returns
    // an empty string and succeeds, so callers can tell the two apart.
    const QDBusMessage missing = Notes("GetNote", { QStringLiteral("Aardvark") });
    EXPECT_EQ(Outcome(missing), "NoSuchNote");
    EXPECT_EQ(Outcome(Notes("DeleteNote", { QStringLiteral("Aardvark") })), "NoSuchNote");
    EXPECT_EQ(Outcome(Notes("AddNote", { QStringLiteral("\u65E5"), QString() })), "ok");
    EXPECT_EQ(
        Notes("GetNote", { QStringLiteral("\u65E5") }).arguments().value(0).toString(), QString());
    // Read-only refuses the change, and the refused note produces no signal in the list below.
    // Present still works because it changes nothing in the document.
    Doc()->SetReadOnly(true);
    const QDBusMessage readOnly = Notes("AddNote", { QStringLiteral("x"), QString() });
    EXPECT_EQ(Outcome(readOnly), "Refused");
    EXPECT_EQ(readOnly.errorMessage(), QStringLiteral("Refused: the document is read-only"));
    EXPECT_EQ(Outcome(Notes("Present", {})), "ok");
    // Every change named its note once, in order, including one made in the window.
    Doc()->SetReadOnly(false);
    Doc()->AddNote(std::make_unique<TVelNote>("From the window", ""));
    // Eight signals are due: three adds, one new text, one rename, one removal, one more add over
    // the bus and one made directly on the document. A rename is announced as a change under the
    // new title.
    EXPECT_TRUE(WaitUntil([&] { return heard.Heard.size() >= 8; }));
    EXPECT_EQ(heard.Heard,
        QStringList({ QStringLiteral("Added Shopping"), QStringLiteral("Added Caf\u00E9"),
            QStringLiteral("Added Shopping"), QStringLiteral("Changed Shopping"),
            QStringLiteral("Changed Aardvark"), QStringLiteral("Removed Aardvark"),
            QStringLiteral("Added \u65E5"), QStringLiteral("Added From the window") }));
    ASSERT_EQ(heard.Ids.size(), 8u);
    // The first Shopping was changed, renamed and deleted under one id.
    EXPECT_EQ(heard.Ids[3], heard.Ids[0]);
    EXPECT_EQ(heard.Ids[4], heard.Ids[0]);
    EXPECT_EQ(heard.Ids[5], heard.Ids[0]);
    // The second Shopping shares the title but not the id, which is why the id and not the title
    // is what a client should keep.
    EXPECT_NE(heard.Ids[2], heard.Ids[0]);
}

// The signals go to the programs that called, never to a listener that did not; a poke's text
// is announced once when it reaches its note.
TEST_F(VelAutomation, SignalsGoOnlyToCallersOnceAChange)
{
    QDBusConnection silent
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent"));
    TNoteSignals caller;
    TNoteSignals listener;
    // Both connections subscribe in the same way, with an empty service name that matches any
    // sender. The one difference is that "silent" never calls the service, so whatever the
    // listener fails to hear comes from that alone.
    for (const auto& [name, slot] : { std::pair { "NoteAdded", SLOT(Added(uint, QString)) },
             std::pair { "NoteChanged", SLOT(Changed(uint, QString)) } }) {
        ASSERT_TRUE(Client.connect(QString(), QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(NotesBusInterface), QString::fromLatin1(name), QStringLiteral("us"),
            &caller, slot));
        ASSERT_TRUE(silent.connect(QString(), QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(NotesBusInterface), QString::fromLatin1(name), QStringLiteral("us"),
            &listener, slot));
    }
    ASSERT_EQ(Outcome(Notes("AddNote", { QStringLiteral("Secret"), QStringLiteral("PIN") })), "ok");
    const uint conv = Connect();
    ASSERT_EQ(Ask(conv, "NoteTitle"), "Secret");
    ASSERT_EQ(
        Outcome(Dde("Poke",
            { conv, QStringLiteral("NoteText"), DdeBusText, QStringLiteral("Bank PIN 1234") })),
        "ok");
    // The poke is read back through the other interface, so its text has to be in the note by now
    // even though it was sent through the DDE one.
    ASSERT_EQ(Notes("GetNote", { QStringLiteral("Secret") }).arguments().value(0).toString(),
        QStringLiteral("Bank PIN 1234"));
    EXPECT_TRUE(WaitUntil([&] { return caller.Heard.size() >= 2; }));
    // The two expected signals have arrived. The extra 50 ms gives a duplicate, or one wrongly
    // sent to the listener, time to show up before its absence is checked.
    QTest::qWait(50);
    EXPECT_EQ(caller.Heard,
        QStringList({ QStringLiteral("Added Secret"), QStringLiteral("Changed Secret") }));
    EXPECT_TRUE(listener.Heard.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
}

// A Search answer stays far inside the bus's limit; SearchPage says when more follow.
TEST_F(VelAutomation, SearchAnswersAreCappedAndPaged)
{
    // Two notes of 60,000 letters give 120,000 matches for "a", more than one answer may carry.
    for (const char* title : { "one", "two" })
        ASSERT_EQ(Outcome(Notes(
                      "AddNote", { QString::fromLatin1(title), QString(60000, QLatin1Char('a')) })),
            "ok");
    // The last argument is the number of matches to skip, 0 for the first page. The reply adds a
    // boolean to the list, true while more matches follow.
    const QDBusMessage first = Notes("SearchPage", { QStringLiteral("a"), false, false, 0u });
    ASSERT_EQ(first.signature(), QStringLiteral("a(iis)b"));
    EXPECT_EQ(qdbus_cast<QList<TNotesBusMatch>>(first.arguments().value(0)).size(),
        int(TNotesScripting::MaxMatches));
    EXPECT_TRUE(first.arguments().value(1).toBool());
    const QDBusMessage rest = Notes(
        "SearchPage", { QStringLiteral("a"), false, false, uint(TNotesScripting::MaxMatches) });
    const auto matches = qdbus_cast<QList<TNotesBusMatch>>(rest.arguments().value(0));
    // The second page skips a full first page and must finish the list, so the cap has to be at
    // least half of 120,000. A smaller MaxMatches would need more pages and break this count.
    ASSERT_EQ(matches.size(), 120000 - int(TNotesScripting::MaxMatches));
    EXPECT_FALSE(rest.arguments().value(1).toBool());
    // The last match is the final letter of the second note: index 1, position 60,000 - 1. This
    // shows that paging neither skips nor repeats matches across the boundary.
    EXPECT_EQ(matches.back().Note, 1);
    EXPECT_EQ(matches.back().Position, 59999);
    EXPECT_EQ(qdbus_cast<QList<TNotesBusMatch>>(
                  Notes("Search", { QStringLiteral("a"), false, false }).arguments().value(0))
                  .size(),
        int(TNotesScripting::MaxMatches));
}

// Ids name one note through renames and beside notes of the same title; text crosses with the
// notes' own line ends, and titles are held to what the dialogs take.
TEST_F(VelAutomation, NotesHaveIdsAndOneRuleForTitlesAndLineEnds)
{
    ASSERT_EQ(Outcome(Notes("AddNote", { QStringLiteral("Twin"), QStringLiteral("first") })), "ok");
    ASSERT_EQ(
        Outcome(Notes("AddNote", { QStringLiteral("Twin"), QStringLiteral("second") })), "ok");
    const QDBusMessage listed = Notes("ListNotes", {});
    ASSERT_EQ(listed.signature(), QStringLiteral("a(us)"));
    const auto notes = qdbus_cast<QList<TNotesBusNote>>(listed.arguments().value(0));
    ASSERT_EQ(notes.size(), 2);
    // Same title, different ids: the second one is used from here on and has to keep working after
    // its note is renamed and sorted elsewhere.
    EXPECT_NE(notes[0].Id, notes[1].Id);
    const uint second = notes[1].Id;
    EXPECT_EQ(Notes("GetNoteById", { second }).arguments().value(0).toString(), "second");
    EXPECT_EQ(Outcome(Notes("RenameNoteById", { second, QStringLiteral("Alone") })), "ok");
    EXPECT_EQ(Outcome(Notes("SetNoteById", { second, QStringLiteral("a\nb\rc\r\nd") })), "ok");
    // Alone sorts before Twin, so the renamed note has moved from index 1 to 0 and the id still
    // found it.
    EXPECT_EQ(Doc()->GetNote(0)->Title(), "Alone");
    // A lone \n, a lone \r and a full \r\n each become one \r\n. The pair that was already
    // complete must not be doubled.
    EXPECT_EQ(Doc()->GetNote(0)->Text(), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(Outcome(Notes("DeleteNoteById", { second })), "ok");
    // After the deletion the id names nothing, and the remaining Twin must not be used in its
    // place. The same holds for 0, tried below.
    for (const char* method : { "GetNoteById", "DeleteNoteById" })
        EXPECT_EQ(Outcome(Notes(method, { second })), "NoSuchNote") << method;
    EXPECT_EQ(Outcome(Notes("SetNoteById", { second, QString() })), "NoSuchNote");
    EXPECT_EQ(Outcome(Notes("RenameNoteById", { 0u, QStringLiteral("x") })), "NoSuchNote");

    struct TCase {
        QString Title;
        const char* Outcome;
    };
    // The longest title accepted has 127 characters; 128 is refused, not shortened. Line breaks
    // and tabs are refused too, wherever they stand, as the title ending in \r shows.
    const TCase titles[] = { { QString(127, QLatin1Char('t')), "ok" },
        { QString(128, QLatin1Char('t')), "Refused" }, { QStringLiteral("two\nlines"), "Refused" },
        { QStringLiteral("tab\there"), "Refused" }, { QStringLiteral("cr\r"), "Refused" } };
    for (const TCase& c : titles) {
        EXPECT_EQ(Outcome(Notes("AddNote", { c.Title, QString() })), c.Outcome) << c.Title.size();
        EXPECT_EQ(Outcome(Notes("RenameNote", { QStringLiteral("Twin"), c.Title })), c.Outcome)
            << c.Title.size();
        // After an accepted title both the new note and the renamed one carry it. Renaming the
        // first of them back restores a note called Twin for the next case; which of the two it is
        // does not matter.
        if (QLatin1String(c.Outcome) == QLatin1String("ok"))
            ASSERT_EQ(Outcome(Notes("RenameNote", { c.Title, QStringLiteral("Twin") })), "ok");
    }
    const uint conv = Connect();
    EXPECT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[NoteAdd(\"a\tb\")]") })), "Refused");

    // Both interfaces take any text; the Windows-1252 clipboard items name what they lack.
    EXPECT_EQ(Outcome(Notes("AddNote", { QStringLiteral("\U0001F600"), QString() })), "ok");
    EXPECT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[Insert(\"\U0001F600\")]") })), "ok");
    const QDBusMessage title1252
        = Dde("Execute", { conv, QStringLiteral("[NoteSelect(0)][NoteAdd(\"\U0001F600\")]") });
    // The note just added is the current one, so this asks for its title as DdeBusText. That
    // format cannot express the character, and the error has to name it instead of returning a
    // substitute.
    const QDBusMessage asText = Dde("Request", { conv, QStringLiteral("NoteTitle"), DdeBusText });
    EXPECT_EQ(Outcome(asText), "Unconvertible") << Outcome(title1252).toStdString();
    EXPECT_TRUE(asText.errorMessage().contains(QStringLiteral("U+1F600 GRINNING FACE")))
        << asText.errorMessage().toStdString();
    // A regular expression takes no ignore-case, as in velctl; a pattern's own fault is named.
    const QDBusMessage mixed = Notes("Search", { QStringLiteral("a"), true, true });
    EXPECT_EQ(Outcome(mixed), "Refused");
    EXPECT_TRUE(mixed.errorMessage().contains(QStringLiteral("-E")))
        << mixed.errorMessage().toStdString();
    // The pattern is well formed and fails by its length of 300 alone, so this checks that the
    // message gives the real cause.
    const QDBusMessage huge = Notes("Search", { QString(300, QLatin1Char('x')), true, false });
    EXPECT_EQ(huge.errorMessage().toStdString(), "Refused: Regular expression is too long");
}

// The user types in the current note while another program adds, renames and deletes other
// notes: every keystroke stays in the user's note, the caret and the focus stay put.
TEST_F(VelAutomation, ScriptsNeverMoveTheUsersNote)
{
    // A widget has keyboard focus only in the active window, so without this the hasFocus() check
    // at the end could fail for a reason unrelated to the scripts.
    Frame()->activateWindow();
    TVelView& view = *static_cast<TVelView*>(Docs().GetCurrentView());
    Doc()->AddNote(std::make_unique<TVelNote>("Mine", ""));
    ASSERT_EQ(view.CurrentIndex(), 0);
    view.Editor().setFocus();
    QString typed;
    for (int round = 0; round < 12; ++round) {
        // The twelve titles run from "A other" to "L other", and each sorts before "Mine". Every
        // add therefore pushes the user's note down by one, and the rename to "zz ..." moves the
        // other note behind it and pulls it up again.
        const QString other = QStringLiteral("%1 other").arg(QChar(u'A' + round % 26));
        // Sent without waiting, so the keys are typed while the change is on its way and it takes
        // effect between or after them. Waiting first would test the simple case.
        QDBusPendingCall add = Send(NotesBusInterface, "AddNote", { other, QStringLiteral("x") });
        QTest::keyClicks(&view.Editor(), QStringLiteral("ab"));
        typed += QStringLiteral("ab");
        ASSERT_TRUE(WaitUntil([&] { return add.isFinished(); }));
        ASSERT_EQ(Outcome(add.reply()), "ok");
        QDBusPendingCall rename
            = Send(NotesBusInterface, "RenameNote", { other, QStringLiteral("zz ") + other });
        QTest::keyClicks(&view.Editor(), QStringLiteral("c"));
        typed += QLatin1Char('c');
        ASSERT_TRUE(WaitUntil([&] { return rename.isFinished(); }));
        // Even rounds delete their note and odd rounds keep it, so 6 of the 12 remain. With "Mine"
        // that makes the 7 counted after the loop.
        if (round % 2 == 0) {
            const QDBusMessage gone = Notes("DeleteNote", { QStringLiteral("zz ") + other });
            ASSERT_EQ(Outcome(gone), "ok");
        }
        QTest::keyClicks(&view.Editor(), QStringLiteral("d"));
        typed += QLatin1Char('d');
        // CurrentIndex may differ from round to round as notes move around it; what must stay the
        // same is the note it points to.
        ASSERT_EQ(Doc()->GetNote(view.CurrentIndex())->Title(), "Mine") << round;
    }
    EXPECT_EQ(Doc()->NoteCount(), 7u);
    EXPECT_EQ(QString::fromStdString(view.EditorBytes()), typed);
    // Twelve rounds of "abcd" make 48 characters, and the caret has to stand after the last one.
    EXPECT_EQ(view.Editor().textCursor().position(), typed.size());
    EXPECT_TRUE(view.Editor().hasFocus());
    const int row = view.TitleList().currentIndex().row();
    EXPECT_EQ(row, view.CurrentIndex()) << "the list marks the user's note";
    // A change to the user's own note is about it: the editor shows the new text.
    EXPECT_EQ(Outcome(Notes("SetNote", { QStringLiteral("Mine"), QStringLiteral("new") })), "ok");
    EXPECT_EQ(view.EditorBytes(), "new");
}

// A held change acts on the note it was made for, or fails when that note is gone.
TEST_F(VelAutomation, HeldChangesKeepTheirNote)
{
    Doc()->AddNote(std::make_unique<TVelNote>("Beta", "beta text"));
    Doc()->AddNote(std::make_unique<TVelNote>("Alpha", "alpha text"));
    TVelView& view = *static_cast<TVelView*>(Docs().GetCurrentView());
    // The note added last is the current one. Alpha also sorts first, so the order is Alpha at 0
    // and Beta at 1.
    ASSERT_EQ(Doc()->GetNote(view.CurrentIndex())->Title(), "Alpha");
    const uint conv = Connect();
    QDBusPendingReply<> text, title, paste, renamed, named;
    modal::WhenModal([&](QDialog& dialog) {
        text = Send(DdeBusInterface, "Poke",
            { conv, QStringLiteral("NoteText"), DdeBusText, QStringLiteral("overwritten") });
        title = Send(DdeBusInterface, "Poke",
            { conv, QStringLiteral("NoteTitle"), DdeBusText, QStringLiteral("Renamed") });
        paste = Send(DdeBusInterface, "Poke",
            { conv, QStringLiteral("Paste"), DdeBusText, QStringLiteral("pasted") });
        // The three pokes name no note and mean the current one, Alpha. This call names Beta, so
        // the one queue holds changes for both notes.
        named
            = Send(NotesBusInterface, "SetNote", { QStringLiteral("Beta"), QStringLiteral("set") });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 4; }));
        // The user confirmed deleting Alpha, and renamed Beta.
        Doc()->DeleteNote(view.CurrentIndex());
        // With Alpha deleted, Beta has moved up to index 0. Both steps act directly on the
        // document, as the user's own commands would, and so are not held by the open dialog.
        Doc()->RenameNote(0, "Gamma");
        dialog.reject();
    });
    {
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
    ASSERT_TRUE(WaitUntil([&] {
        return text.isFinished() && title.isFinished() && paste.isFinished() && named.isFinished();
    }));
    // None of the three may fall through to Gamma, which is the current note by the time they run.
    for (const auto* reply : { &text, &title, &paste })
        EXPECT_EQ(Outcome(reply->reply()), "NoSuchNote");
    EXPECT_EQ(Outcome(named.reply()), "ok") << "named Beta when it came";
    ASSERT_EQ(Doc()->NoteCount(), 1u);
    EXPECT_EQ(Doc()->GetNote(0)->Title(), "Gamma");
    EXPECT_EQ(Doc()->GetNote(0)->Text(), "set");
    EXPECT_EQ(view.EditorBytes(), "set");

    // A note that only left the editor still gets its poke, without coming back to it.
    Doc()->AddNote(std::make_unique<TVelNote>("Delta", "delta"));
    // Delta sorts before Gamma, so the indexes are now Delta 0 and Gamma 1.
    ASSERT_EQ(Doc()->GetNote(view.CurrentIndex())->Title(), "Delta");
    QDBusPendingReply<> later;
    modal::WhenModal([&](QDialog& dialog) {
        later = Send(DdeBusInterface, "Poke",
            { conv, QStringLiteral("NoteText"), DdeBusText, QStringLiteral("for delta\n") });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 1; }));
        // Looking up the key of note 1 leads back to index 1, so this selects Gamma. It also
        // passes through the same key and lookup that let a note be found again after its index
        // has changed.
        view.SelectNote(Doc()->Find(Doc()->KeyOf(1)) == 1 ? 1 : 0); // the user went to Gamma
        dialog.reject();
    });
    {
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
    ASSERT_TRUE(WaitUntil([&] { return later.isFinished(); }));
    EXPECT_EQ(Outcome(later.reply()), "ok");
    // The text reached Delta although Gamma is in the editor, and its \n was turned into \r\n on
    // that way too.
    EXPECT_EQ(Doc()->GetNote(0)->Text(), "for delta\r\n");
    EXPECT_EQ(Doc()->GetNote(view.CurrentIndex())->Title(), "Gamma");
}

// Once the user confirmed closing, held and new changes are refused, never answered success.
TEST_F(VelAutomation, AConfirmedQuitAnswersNoHeldChangeWithSuccess)
{
    Doc()->AddNote(std::make_unique<TVelNote>("Kept", ""));
    QDBusPendingReply<> set, add;
    modal::WhenModal([&](QDialog& dialog) {
        set = Send(
            NotesBusInterface, "SetNote", { QStringLiteral("Kept"), QStringLiteral("lost") });
        add = Send(NotesBusInterface, "AddNote", { QStringLiteral("Lost"), QString() });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 2; }));
        Desktop.Answers = { IDNO };
        // CanClose succeeds while both changes are still held. From that moment they could never
        // be saved, so "ok" would be a false promise to their callers.
        EXPECT_TRUE(App->CanClose()); // the user quits without saving
        dialog.reject();
    });
    {
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
    ASSERT_TRUE(WaitUntil([&] { return set.isFinished() && add.isFinished(); }));
    EXPECT_EQ(Outcome(set.reply()), "Closing");
    EXPECT_EQ(Outcome(add.reply()), "Closing");
    // The program is still running here, but a change sent after the confirmation gets the same
    // answer as the held ones.
    EXPECT_EQ(Outcome(Notes("DeleteNote", { QStringLiteral("Kept") })), "Closing");
    EXPECT_EQ(Doc()->NoteCount(), 1u);
    EXPECT_EQ(Doc()->GetNote(0)->Text(), "");
}

// While the user is in a dialog the scripting interface waits too.
TEST_F(VelAutomation, TheNotesInterfaceWaitsForTheUser)
{
    // A second connection has its own name on the bus, and that is what makes it another caller
    // although it is in the same process.
    QDBusConnection other
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QDBusPendingReply<> add;
    QDBusPendingReply<QStringList> after;
    modal::WhenModal([&](QDialog& dialog) {
        add = Send(NotesBusInterface, "AddNote", { QStringLiteral("Held"), QString() });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 1; }));
        // The caller's own read waits behind its change; another caller's is answered at once.
        after = Send(NotesBusInterface, "ListTitles", {});
        QDBusPendingCall others = other.asyncCall(Message(NotesBusInterface, "ListTitles", {}));
        EXPECT_TRUE(WaitUntil([&] { return others.isFinished(); }));
        // The other caller sees the document as it is now, without the held note. Its request was
        // sent after the one from Client, so that one being still unfinished is due to its place
        // behind the change and not to timing.
        EXPECT_EQ(others.reply().arguments().value(0).toStringList(), QStringList());
        EXPECT_FALSE(after.isFinished());
        const uint conv = Connect();
        EXPECT_EQ(Ask(conv, "Status"), "Busy") << "while changes wait";
        dialog.reject();
    });
    {
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
    ASSERT_TRUE(WaitUntil([&] { return add.isFinished() && after.isFinished(); }));
    EXPECT_EQ(Outcome(add.reply()), "ok");
    // The read answered last includes "Held": a caller that sends a change and then a read gets to
    // see its own change.
    EXPECT_EQ(
        after.reply().arguments().value(0).toStringList(), QStringList({ QStringLiteral("Held") }));
    EXPECT_EQ(Doc()->NoteCount(), 1u);
    EXPECT_EQ(Ask(Connect(), "Status"), "Ready");
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

// Big messages, many clients and a pipelined flood: each is answered, by name when refused, and
// the service answers afterwards.
TEST_F(VelAutomation, TheServiceSurvivesBigTraffic)
{
    ASSERT_EQ(Outcome(Notes("AddNote", { QStringLiteral("Target"), QString() })), "ok");
    // Asks for the type ReplyMessage outright instead of using Outcome, so that anything but a
    // real answer counts as a failure.
    const auto answers = [&] {
        const QDBusMessage listed = Notes("ListTitles", {});
        return listed.type() == QDBusMessage::ReplyMessage;
    };
    // 64 MiB in one message.
    const QDBusMessage huge
        = Notes("SetNote", { QStringLiteral("Target"), QString(64 << 20, QLatin1Char('x')) });
    EXPECT_EQ(Outcome(huge), "TooLarge") << huge.errorMessage().toStdString();
    ASSERT_TRUE(answers());

    // Many clients at once, 4 MB each.
    std::vector<QDBusConnection> clients;
    std::vector<QDBusPendingCall> pending;
    // Each client sends 4,194,304 characters, about 160 MiB in total. All the calls are sent
    // before the event loop runs again, so the service meets them together.
    for (int i = 0; i < 40; ++i) {
        clients.push_back(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("many%1").arg(i)));
        pending.push_back(clients.back().asyncCall(
            Message(NotesBusInterface, "SetNote",
                { QStringLiteral("Target"), QString(4 << 20, QLatin1Char('y')) }),
            60000));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(pending.begin(), pending.end(), [](auto& p) { return p.isFinished(); });
    }));
    for (QDBusPendingCall& p : pending)
        EXPECT_EQ(Outcome(p.reply()), "TooLarge");
    // A bus connection closes once its last handle is gone, so the copies in the vector are
    // dropped before the names are disconnected.
    clients.clear();
    for (int i = 0; i < 40; ++i)
        QDBusConnection::disconnectFromBus(QStringLiteral("many%1").arg(i));
    ASSERT_TRUE(answers());

    // One connection pipelines 2,000 changes of 60,000 characters; another reads meanwhile.
    ASSERT_EQ(Outcome(Notes("AddNote", { QStringLiteral("Other"), QString() })), "ok");
    QDBusConnection flood
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));
    // The vector is reused and must be empty again, because its size is the number of successes
    // expected below.
    pending.clear();
    const QString text(60000, QLatin1Char('z'));
    for (int i = 0; i < 2000; ++i)
        pending.push_back(flood.asyncCall(
            Message(NotesBusInterface, "SetNote", { QStringLiteral("Other"), text }), 120000));
    // This read comes from a different connection than the flood and has to be answered while
    // those changes are in progress.
    EXPECT_EQ(Notes("GetNote", { QStringLiteral("Target") }).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(pending.begin(), pending.end(), [](auto& p) { return p.isFinished(); });
    }));
    size_t ok = 0;
    // Texts of 60,000 characters are within the limit that refused 4 MiB, so here being busy is no
    // excuse: each of the 2,000 calls has to succeed.
    for (QDBusPendingCall& p : pending)
        ok += Outcome(p.reply()) == QLatin1String("ok");
    EXPECT_EQ(ok, pending.size());
    QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
    ASSERT_TRUE(answers());
    // Other sorts before Target, so it is at index 0 and Target is untouched by the flood.
    ASSERT_EQ(Doc()->GetNote(0)->Title(), "Other");
    EXPECT_EQ(Doc()->GetNote(0)->Text().size(), 60000u);
}

// Callers are served in turn: a flood of one's calls does not keep another's waiting for it.
TEST_F(VelAutomation, OneCallersFloodDoesNotStarveTheOthers)
{
    ASSERT_EQ(Outcome(Notes("AddNote", { QStringLiteral("Target"), QStringLiteral("t") })), "ok");
    QDBusConnection flood
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));
    std::vector<QDBusPendingCall> pending;
    // Even calls write their own number into the note and odd calls read it. Call 1 must return
    // "0" and call 3 must return "2", which fails as soon as calls of one caller are reordered or
    // dropped.
    for (int i = 0; i < 20000; ++i)
        pending.push_back(flood.asyncCall(
            Message(NotesBusInterface, i % 2 ? "GetNote" : "SetNote",
                i % 2 ? QVariantList { QStringLiteral("Target") }
                      : QVariantList { QStringLiteral("Target"), QString::number(i) }),
            120000));
    // The flood reaches the program's event queue first; another caller's read, behind it
    // there, still comes before the rest of the flood.
    QThread::msleep(3000);
    // The sleep before this blocks the thread and does not run the event loop, so the flood piles
    // up unserved. Only then is this call sent, and it starts out behind that backlog.
    const QDBusMessage mine = Notes("GetNote", { QStringLiteral("Target") });
    EXPECT_EQ(mine.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(pending.back().isFinished()) << "answered before the flood was through";
    // Twenty thousand calls may need longer than WaitUntil allows, so this loop has 6000 turns of
    // 5 ms, at least 30 seconds.
    for (int i = 0; i < 6000 && !pending.back().isFinished(); ++i)
        QTest::qWait(5);
    // Calls of one caller are answered in order, so once the last is finished the earlier ones are
    // too, and the loop below can read their replies.
    ASSERT_TRUE(pending.back().isFinished());
    // Each of the flood's reads saw the change it sent just before.
    for (int i = 1; i < 20000; i += 2)
        ASSERT_EQ(
            pending[size_t(i)].reply().arguments().value(0).toString(), QString::number(i - 1))
            << i;
    QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
}

// An interface of introspection data as one line per element, attributes in a fixed order:
// what a client can rely on, without layout or comments.
QStringList Shape(const QString& xml, const QString& interface)
{
    QStringList shape;
    QXmlStreamReader reader(xml);
    // True between the start and end tags of the wanted interface. Elements outside it, such as
    // the root node and other interfaces, are left out.
    bool inside = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            // Checked before the skip below, so the interface element itself becomes the first
            // line of the shape.
            if (reader.name() == QLatin1String("interface"))
                inside = attributes.value(QLatin1String("name")) == interface;
            if (!inside)
                continue;
            QString line = reader.name().toString();
            // The attributes are taken in this order whatever their order in the XML, and others
            // are dropped. An arg written with type="s" before name="title" still gives "arg
            // name=title type=s".
            for (const char* key : { "name", "type", "direction", "access", "value" })
                if (attributes.hasAttribute(QLatin1String(key)))
                    line += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=')
                        + attributes.value(QLatin1String(key)).toString();
            shape.push_back(line);
        } else if (reader.isEndElement() && inside) {
            // End tags are kept so that nesting can be compared. Without them an argument that
            // moved from one method to the next could leave the list of lines unchanged.
            shape.push_back(QLatin1Char('/') + reader.name().toString());
            if (reader.name() == QLatin1String("interface"))
                inside = false;
        }
    }
    return shape;
}

// The interfaces' XML under resources/ is what the service introspects: every argument named,
// no type of the program's own in an annotation.
TEST_F(VelAutomation, TheCommittedInterfacesAreWhatTheServiceIntrospects)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(Automation->ServiceName(), QString::fromLatin1(DdeBusPath),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    QDBusPendingCall pending = Client.asyncCall(call);
    ASSERT_TRUE(WaitUntil([&] { return pending.isFinished(); }));
    const QString introspected = pending.reply().arguments().value(0).toString();
    // Qt adds the C++ type name as an annotation for types it does not know, and for these lists
    // it would contain "QList". Clients in other languages can do nothing with that.
    EXPECT_FALSE(introspected.contains(QStringLiteral("QList"))) << introspected.toStdString();
    for (const char* name : { DdeBusInterface, NotesBusInterface }) {
        QFile file(QStringLiteral(VEL_RESOURCES "/dbus/%1.xml").arg(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QStringList committed = Shape(QString::fromUtf8(file.readAll()), QLatin1String(name));
        // A file without the named interface would give an empty shape. This stops the comparison
        // from passing because both sides are empty.
        ASSERT_FALSE(committed.isEmpty()) << name;
        EXPECT_EQ(Shape(introspected, QLatin1String(name)), committed) << name;
        // Argument names are optional in introspection data, so two matching files could both lack
        // them; that is why they are checked separately.
        for (const QString& line : committed)
            if (line.startsWith(QLatin1String("arg")))
                EXPECT_TRUE(line.contains(QLatin1String(" name=")))
                    << name << ": " << line.toStdString();
    }
}

// A save asked for over the bus that merged in a conflict answers at once: its notice is a box
// that waits for no one, and the next change is served, not refused as waiting for the user.
TEST_F(VelAutomation, ASaveThatKeptAConflictHoldsNoOneUp)
{
    const uint conv = Connect();
    const QString path = QString::fromStdString(Scratch.Path("shared.vel"));
    ASSERT_EQ(Outcome(Dde("Execute",
                  { conv, QStringLiteral("[NoteAdd(x)][FileSaveAs(\"%1\")]").arg(path) })),
        "ok");
    // The note was saved without text and is now changed to "mine" in memory only. The second
    // document changes the same note on disk to "theirs", so neither side can simply replace the
    // other.
    ASSERT_EQ(Outcome(Notes("SetNote", { QStringLiteral("x"), QStringLiteral("mine") })), "ok");
    TVelDocument other(&VelTemplate);
    ASSERT_TRUE(other.Open(0, path.toStdString()));
    other.SetNoteText(0, "theirs");
    ASSERT_TRUE(other.Commit());

    ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[FileSave]") })), "ok");
    EXPECT_FALSE(Doc()->IsDirty());
    // Both versions are kept, so one note has become two, and the document counts as saved
    // afterwards.
    EXPECT_EQ(Doc()->NoteCount(), 2u);
    QMessageBox* box = App->MergeNotice()->Box();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // Sent while the notice is still on the screen. A modal box would hold this change as in the
    // tests above, and the call would not finish until somebody closed the box.
    EXPECT_EQ(Outcome(Notes("AddNote", { QStringLiteral("y"), QStringLiteral("next") })), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 3u);
}

} // namespace

#include "TVelAutomationTest.moc"
