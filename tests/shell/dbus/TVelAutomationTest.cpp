// The running program's automation over the session bus, driven from a second connection while
// the user is in dialogs: changes wait for the user, refusals say why, file names keep their
// bytes, and the Notes interface works one call at a time.
#include "shell/dbus/TVelAutomation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "shell/app/TMergeNotice.h"
#include "shell/app/TQtDesktop.h"
#include "shell/dbus/DdeBusProtocol.h"
#include "shell/dbus/TDdeBusService.h"
#include "shell/dbus/TNotesBusAdaptor.h"
#include "shell/view/TVelView.h"
#include "tests/shell/ModalScript.h"
#include "tests/shell/app/AppTestSupport.h"

namespace {

using apptest::TAppFixture;

// Runs the event loop until done() holds; false when it never does.
template <class F> bool WaitUntil(F done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        QTest::qWait(5);
    return done();
}

QString Outcome(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return QStringLiteral("ok");
    return reply.errorName().section(QLatin1Char('.'), -1);
}

class TTitleRecorder : public QObject {
    Q_OBJECT
public:
    QStringList Titles;
public Q_SLOTS:
    void Record(const QString& title) { Titles.push_back(title); }
};

// Another Vel as the bus sees it: it has one file open and counts the calls to come forward.
// It answers from its own thread, as a separate program would while this one blocks.
class TOtherVel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrel.Vel.Notes")
public:
    QString Path;
    std::atomic<int> Presented = 0;
public Q_SLOTS:
    Q_SCRIPTABLE QString DocumentPath() { return Path; }
    Q_SCRIPTABLE void Present() { ++Presented; }
};

class VelAutomation : public TAppFixture {
protected:
    void SetUp() override
    {
        TAppFixture::SetUp();
        Wiring.ViewFactory = [this](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
            return new TVelView(doc, parent, &Wiring);
        };
        Docs().CmFileNew();
        Server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vel"));
        if (!Server.isConnected())
            GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
        Automation = TVelAutomation::Start(*App, Server);
        ASSERT_TRUE(Automation);
        ASSERT_FALSE(Automation->ServiceName().isEmpty());
        Client
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    }
    void TearDown() override
    {
        Automation.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vel"));
        TAppFixture::TearDown();
    }

    QDBusMessage Message(const char* iface, const char* method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Automation->ServiceName(),
            QString::fromLatin1(DdeBusPath), QString::fromLatin1(iface),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        return call;
    }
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
    uint Connect()
    {
        return Dde("Connect", { QStringLiteral("Editor") }).arguments().value(0).toUInt();
    }
    QString Ask(uint conv, const char* item)
    {
        const QDBusMessage reply = Dde("Request", { conv, QString::fromLatin1(item), DdeBusText });
        return reply.type() == QDBusMessage::ErrorMessage ? Outcome(reply)
                                                          : reply.arguments().value(0).toString();
    }
    TDdeBusService& Transport() { return *Automation->Transport(); }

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
    Doc()->SetDirty(false);
    const TVelDocument* before = Doc();
    QDBusPendingReply<> fileNew;
    QDBusPendingReply<> abandon;
    modal::WhenModal([&](QDialog& dialog) {
        fileNew = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[FileNew]") });
        abandon = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[FileAbandon]") });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 2; }));
        EXPECT_EQ(Ask(conv, "NoteCount"), "1"); // served at once
        EXPECT_FALSE(fileNew.isFinished());
        // The queue's time limit: later changes are answered busy, with the reason.
        Transport().SetHoldLimit(std::chrono::milliseconds(0));
        const QDBusMessage busy = Dde(
            "Poke", { conv, QStringLiteral("NoteTitle"), DdeBusText, QStringLiteral("Renamed") });
        EXPECT_EQ(Outcome(busy), "Busy");
        EXPECT_EQ(busy.errorMessage(), QStringLiteral("a dialog is open"));
        Transport().SetHoldLimit(TDdeBusService::DefaultHoldLimit);
        EXPECT_EQ(Doc(), before);
        dialog.reject();
    });
    {
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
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
    const std::string path = MakeNotesFile("kept.vel", { "one" });
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("two", "added"));
    const uint conv = Connect();
    TQtDesktop boxes;
    boxes.SetMainWindow(Frame());
    QDBusPendingReply<> abandon, poke, add, save;
    modal::WhenModal([&](QDialog& box) {
        abandon = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[FileAbandon]") });
        poke = Send(DdeBusInterface, "Poke",
            { conv, QStringLiteral("NoteText"), DdeBusText, QStringLiteral("poked") });
        add = Send(DdeBusInterface, "Execute", { conv, QStringLiteral("[NoteAdd(late)]") });
        save = Send(NotesBusInterface, "AddNote", { QStringLiteral("later"), QString() });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 4; }));
        EXPECT_TRUE(Doc()->IsDirty());
        modal::Click(box, QStringLiteral("&Yes"));
    });
    const QDBusMessage fileNew = Dde("Execute", { conv, QStringLiteral("[FileNew]") });
    EXPECT_EQ(Outcome(fileNew), "ok");
    ASSERT_TRUE(WaitUntil([&] {
        return abandon.isFinished() && poke.isFinished() && add.isFinished() && save.isFinished();
    }));
    TVelDocument written(&VelTemplate);
    written.SetDocPath(path);
    ASSERT_TRUE(written.Open(0));
    EXPECT_EQ(written.NoteCount(), 2u) << "Yes saved the changes";
    // Then the held calls ran in order on the new document.
    EXPECT_EQ(Outcome(abandon.reply()), "ok");
    EXPECT_EQ(Outcome(poke.reply()), "Refused") << "no current note in the new document";
    EXPECT_EQ(poke.reply().errorMessage(), QStringLiteral("Refused: no current note"));
    EXPECT_EQ(Outcome(add.reply()), "ok");
    EXPECT_EQ(Outcome(save.reply()), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 2u);
}

TEST_F(VelAutomation, AFailedOpenKeepsTheOpenDocument)
{
    const std::string path = MakeNotesFile("open.vel", { "a", "b" });
    ASSERT_TRUE(Docs().OpenPath(path, 0, false));
    Doc()->AddNote(std::make_unique<TVelNote>("c", "unsaved"));
    std::ofstream(Scratch.Path("bad.vel")) << "not notes";
    const uint conv = Connect();
    Desktop.Answers = { IDNO, IDOK, IDNO, IDOK };
    for (const char* command : { "FileOpen", "FileView" }) {
        const QDBusMessage reply = Dde("Execute",
            { conv,
                QStringLiteral("[%1(\"%2\")]")
                    .arg(
                        QLatin1String(command), QString::fromStdString(Scratch.Path("bad.vel"))) });
        EXPECT_EQ(Outcome(reply), "Refused") << command;
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("Refused: the file was not opened"));
        EXPECT_EQ(Ask(conv, "NoteCount"), "3") << command;
        EXPECT_EQ(Ask(conv, "FileChanged"), "yes") << command;
        EXPECT_EQ(Ask(conv, "FileName"), QString::fromStdString(path)) << command;
    }
}

TEST_F(VelAutomation, AFileOpenInAnotherVelOffersItsWindowOrReadOnly)
{
    const std::string path = MakeNotesFile("shared.vel", { "a" });
    QThread thread;
    TOtherVel other;
    other.Path = QString::fromStdString(path);
    other.moveToThread(&thread);
    thread.start();
    QDBusConnection peer
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer"));
    ASSERT_TRUE(peer.registerObject(
        QString::fromLatin1(DdeBusPath), &other, QDBusConnection::ExportScriptableSlots));
    const QString name
        = QStringLiteral("org.kestrel.Vel._%1").arg(QCoreApplication::applicationPid() + 1000000);
    ASSERT_TRUE(peer.registerService(name));
    const TVelDocument* before = Doc();

    Desktop.Answers = { IDYES };
    EXPECT_FALSE(Docs().OpenPath(path, 0, false));
    ASSERT_EQ(Desktop.Messages.size(), 1u);
    EXPECT_EQ(Desktop.Messages[0].Text,
        path
            + "\nis open in another Vel window.\nSwitch to that window? (No opens it read-only "
              "here.)");
    EXPECT_EQ(other.Presented, 1);
    EXPECT_EQ(Doc(), before) << "switching leaves this window as it was";

    Desktop.Answers = { IDCANCEL };
    EXPECT_FALSE(Docs().OpenPath(path, 0, false));
    EXPECT_EQ(Doc(), before);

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
    EXPECT_TRUE(Docs().CopyInUse(AutosaveName(path)));
    EXPECT_FALSE(Docs().CopyInUse(AutosaveName(mine)));

    peer.unregisterService(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
    thread.quit();
    thread.wait();
}

// Paths cross as the file system's bytes: shown and taken as UTF-8, never as Windows-1252.
TEST_F(VelAutomation, FileNamesKeepTheirBytesOnTheBusInTheCaptionAndInMessages)
{
    const uint conv = Connect();
    for (const char* name : { "s\xC3\xA4v\xC3\xA9"
                              "d.vel",
             "\xD0\x9C\xD0\xB8\xD1\x80.vel", "\xE6\x97\xA5\xE6\x9C\xAC.vel" }) {
        const std::string path = Scratch.Path(name);
        const QString shown = QString::fromStdString(path);
        ASSERT_EQ(Outcome(Dde("Execute",
                      { conv, QStringLiteral("[NoteAdd(x)][FileSaveAs(\"%1\")]").arg(shown) })),
            "ok")
            << name;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path))) << name;
        EXPECT_EQ(Ask(conv, "FileName"), shown);
        EXPECT_EQ(Frame()->windowTitle(), QString::fromUtf8(name) + QStringLiteral(" - Vel"));

        ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[FileAbandon]") })), "ok");
        ASSERT_EQ(
            Outcome(Dde("Execute", { conv, QStringLiteral("[FileOpen(\"%1\")]").arg(shown) })),
            "ok")
            << name;
        EXPECT_EQ(Ask(conv, "FileName"), shown);
        EXPECT_EQ(Ask(conv, "NoteCount"), "1");

        // The save question names the file as it is called.
        Desktop.Messages.clear();
        Desktop.Answers = { IDNO };
        ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[NoteAdd(y)][FileNew]") })), "ok");
        ASSERT_EQ(Desktop.Messages.size(), 1u);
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
    Doc()->SetDocPath(odd);
    EXPECT_EQ(Ask(conv, "FileName"), QString::fromStdString(Scratch.Path("odd\\xff.vel")));
}

TEST_F(VelAutomation, TheNotesInterfaceWorksOneCallAtATime)
{
    TTitleRecorder changed;
    ASSERT_TRUE(Client.connect(Automation->ServiceName(), QString::fromLatin1(DdeBusPath),
        QString::fromLatin1(NotesBusInterface), QStringLiteral("NoteChanged"), &changed,
        SLOT(Record(QString))));
    // clang-format off
    EXPECT_EQ(Notes("AddNote", { QStringLiteral("Shopping"), QStringLiteral("milk") }).arguments().value(0).toInt(), 0);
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
    EXPECT_EQ(Doc()->GetNote(1)->Text(), "bread");
    EXPECT_EQ(Doc()->GetNote(2)->Text(), "second");
    EXPECT_TRUE(Doc()->IsDirty());
    EXPECT_EQ(
        Outcome(Notes("RenameNote", { QStringLiteral("Shopping"), QStringLiteral("Aardvark") })),
        "ok");
    EXPECT_EQ(Doc()->GetNote(0)->Title(), "Aardvark");

    const QDBusMessage found = Notes("Search", { QStringLiteral("O"), false, true });
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage) << found.errorMessage().toStdString();
    EXPECT_EQ(found.signature(), QStringLiteral("a(iis)"));
    const auto matches = qdbus_cast<QList<TNotesBusMatch>>(found.arguments().value(0));
    // "bread", "one\r\ntwo", "second": in list order, as Find Next steps.
    ASSERT_EQ(matches.size(), 3);
    const std::tuple<int, int, QString> expected[] = { { 1, 0, QStringLiteral("Caf\u00E9") },
        { 1, 7, QStringLiteral("Caf\u00E9") }, { 2, 3, QStringLiteral("Shopping") } };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::tie(matches[i].Note, matches[i].Position, matches[i].Title), expected[i])
            << i;
    Desktop.Messages.clear();
    const QDBusMessage bad = Notes("Search", { QStringLiteral("a**"), true, false });
    EXPECT_EQ(Outcome(bad), "Refused");
    EXPECT_TRUE(Desktop.Messages.empty()) << "nothing shown on the user's screen";

    EXPECT_EQ(Outcome(Notes("DeleteNote", { QStringLiteral("Aardvark") })), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 2u);
    const QDBusMessage missing = Notes("GetNote", { QStringLiteral("Aardvark") });
    EXPECT_EQ(Outcome(missing), "NoSuchNote");
    EXPECT_EQ(Outcome(Notes("DeleteNote", { QStringLiteral("Aardvark") })), "NoSuchNote");
    EXPECT_EQ(Outcome(Notes("AddNote", { QStringLiteral("\u65E5"), QString() })), "ok");
    EXPECT_EQ(
        Notes("GetNote", { QStringLiteral("\u65E5") }).arguments().value(0).toString(), QString());
    Doc()->SetReadOnly(true);
    const QDBusMessage readOnly = Notes("AddNote", { QStringLiteral("x"), QString() });
    EXPECT_EQ(Outcome(readOnly), "Refused");
    EXPECT_EQ(readOnly.errorMessage(), QStringLiteral("Refused: the document is read-only"));
    EXPECT_EQ(Outcome(Notes("Present", {})), "ok");
    // Every change named its note, in order, including one made in the window.
    Doc()->SetReadOnly(false);
    Doc()->AddNote(std::make_unique<TVelNote>("From the window", ""));
    EXPECT_TRUE(WaitUntil([&] { return changed.Titles.size() >= 9; }));
    EXPECT_EQ(changed.Titles,
        QStringList({ QStringLiteral("Shopping"), QStringLiteral("Caf\u00E9"),
            QStringLiteral("Shopping"), QStringLiteral("Shopping"), QStringLiteral("Shopping"),
            QStringLiteral("Aardvark"), QStringLiteral("Aardvark"), QStringLiteral("\u65E5"),
            QStringLiteral("From the window") }))
        << changed.Titles.join(QLatin1Char('|')).toStdString();
}

// While the user is in a dialog the scripting interface waits too.
TEST_F(VelAutomation, TheNotesInterfaceWaitsForTheUser)
{
    QDBusPendingReply<> add;
    modal::WhenModal([&](QDialog& dialog) {
        add = Send(NotesBusInterface, "AddNote", { QStringLiteral("Held"), QString() });
        EXPECT_TRUE(WaitUntil([&] { return Transport().HeldCount() == 1; }));
        EXPECT_EQ(Notes("ListTitles", {}).arguments().value(0).toStringList(), QStringList());
        dialog.reject();
    });
    {
        QDialog overView(Docs().GetCurrentView());
        overView.setModal(true);
        overView.exec();
    }
    ASSERT_TRUE(WaitUntil([&] { return add.isFinished(); }));
    EXPECT_EQ(Outcome(add.reply()), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 1u);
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
    ASSERT_EQ(Outcome(Notes("SetNote", { QStringLiteral("x"), QStringLiteral("mine") })), "ok");
    TVelDocument other(&VelTemplate);
    ASSERT_TRUE(other.Open(0, path.toStdString()));
    other.SetNoteText(0, "theirs");
    ASSERT_TRUE(other.Commit());

    ASSERT_EQ(Outcome(Dde("Execute", { conv, QStringLiteral("[FileSave]") })), "ok");
    EXPECT_FALSE(Doc()->IsDirty());
    EXPECT_EQ(Doc()->NoteCount(), 2u);
    QMessageBox* box = App->MergeNotice()->Box();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(Outcome(Notes("AddNote", { QStringLiteral("y"), QStringLiteral("next") })), "ok");
    EXPECT_EQ(Doc()->NoteCount(), 3u);
}

} // namespace

#include "TVelAutomationTest.moc"
