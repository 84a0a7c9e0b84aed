// The transport in one process: a server connection serving the Editor topic over a test
// application, and client connections calling it as other programs would.
#include "shell/dbus/TDdeBusService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dde/DdeServer.h"
#include "dde/EditorTopic.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "tests/dde/TTestDdeApplication.h"

namespace {

// One process can hold one QCoreApplication, and Qt D-Bus needs it before a connection is opened.
// The first call reuses an existing instance or makes one; later calls return the same object, so
// every test shares it.
QCoreApplication& TestApplication()
{
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // must be static rather than locals of the first call.
    static int argc = 1;
    static char name[] = "vel-dbus-test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

// The last part of an error name, "ok" for a reply.
QString Outcome(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return QStringLiteral("ok");
    // Index -1 counts sections from the end, so a name ending in ".NoConversation" gives
    // "NoConversation" whatever prefix stands before it.
    return reply.errorName().section(QLatin1Char('.'), -1);
}

// Keeps signals in order of arrival. Q_OBJECT in a .cpp file is why the .moc file is included at
// the very end; without it the slot could not be connected.
class TSignalRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QDBusMessage> Received;
public Q_SLOTS:
    // Taking the whole QDBusMessage lets one slot serve signals with different arguments and
    // leaves the member name for the test to check.
    void Record(const QDBusMessage& message) { Received.push_back(message); }
};

// One program on the bus: its own connection, hence its own unique name.
class TClient {
public:
    // The name is also Qt's key for the connection within the process: a new name opens a new
    // connection, while a name already in use would return the existing one. Clients alive
    // together therefore need different names.
    TClient(const QString& name, const QString& service)
        : Name(name)
        , Service(service)
        , Bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
        // The empty service name matches any sender, so a signal sent to everyone would be
        // recorded here as well as one addressed to this client. The advise test relies on that.
        for (const char* member : { "Advise", "Disconnected" })
            Bus->connect(QString(), QString::fromLatin1(DdeBusPath),
                QString::fromLatin1(DdeBusInterface), QString::fromLatin1(member), &Signals,
                SLOT(Record(QDBusMessage)));
    }
    // The server's own connection calling itself.
    TClient(QDBusConnection own, const QString& service)
        : Service(service)
        , Bus(own)
    {
    }
    ~TClient() { Leave(); }

    // Builds the call without sending it, so that a test can pass it to asyncCall and go on while
    // it is unanswered.
    QDBusMessage Message(const char* method, const QVariantList& arguments) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(DdeBusInterface), QString::fromLatin1(method));
        call.setArguments(arguments);
        return call;
    }
    // Waits with the event loop running, so the server in this thread can answer.
    QDBusMessage Call(const char* method, const QVariantList& arguments)
    {
        return Bus->call(Message(method, arguments), QDBus::BlockWithGui, 20000);
    }
    uint Connect(const char* topic = "Editor")
    {
        // A failed Connect has no number as its first argument, so toUInt gives 0. Tests take 0 to
        // mean that no conversation was opened.
        return Call("Connect", { QString::fromUtf8(topic) }).arguments().value(0).toUInt();
    }
    // The item's text, or the outcome of a failed request.
    QString Request(uint conv, const QString& item)
    {
        const QDBusMessage reply = Call("Request", { conv, item, DdeBusText });
        return reply.type() == QDBusMessage::ErrorMessage ? Outcome(reply)
                                                          : reply.arguments().value(0).toString();
    }
    QString Poke(uint conv, const QString& item, const QString& data)
    {
        return Outcome(Call("Poke", { conv, item, DdeBusText, data }));
    }
    QString Execute(uint conv, const QString& commands)
    {
        return Outcome(Call("Execute", { conv, commands }));
    }
    bool IsConnected() const { return Bus && Bus->isConnected(); }
    void Leave()
    {
        // An empty name marks the client that shares the server's connection, which is the
        // fixture's to close. The check on Bus makes a second call harmless, as when the
        // destructor runs after a test has already called Leave.
        if (Name.isEmpty() || !Bus)
            return;
        // QDBusConnection is a counted handle, and the link closes when the last one is gone. Both
        // this copy and the one Qt holds under the name must be dropped before the bus sees the
        // caller leave.
        Bus.reset();
        QDBusConnection::disconnectFromBus(Name);
    }

    QString Name;
    QString Service;
    // Optional so that Leave can give up the handle while the client object lives on.
    std::optional<QDBusConnection> Bus;
    TSignalRecorder Signals;
};

// Gives each test a running service over a test application with three notes, the first selected.
// The service works on the topic and the topic on the application, so tests can act through the
// bus and then look at App or Topic directly for the effect.
class DdeBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        Topic = std::make_unique<TEditorTopic>(App, Desktop());
        App.AddNotes({ "one", "two", "three" });
        App.SelectNote(0);
        Server.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ServerName));
        // A skip returns from SetUp and passes over the test body, but TearDown still runs, with
        // Service never created. Resetting the empty pointer there does nothing.
        if (!Server->isConnected())
            GTEST_SKIP() << "no session bus (run inside dbus-run-session)";
        Service = std::make_unique<TDdeBusService>(*Server, *Topic, BaseName());
        ASSERT_TRUE(Service->Start());
    }
    void TearDown() override
    {
        // The service was given the topic and the connection, so it goes first, while both are
        // still there. Dropping the name comes last, after the fixture's own handle, so that the
        // next test opens a fresh connection.
        Service.reset();
        Topic.reset();
        Server.reset();
        QDBusConnection::disconnectFromBus(ServerName);
    }
    // Each test process serves under names of its own, so tests may run side by side.
    static QString BaseName()
    {
        // The underscore is needed because a part of a bus name may not begin with a digit.
        // Process 4321 serves under "org.kestrel.VelTest._4321".
        return QStringLiteral("org.kestrel.VelTest._%1").arg(qint64(getpid()));
    }
    // Reads the service name at the moment of the call, so the service must exist, and a client
    // made before the service is replaced keeps the old name.
    std::unique_ptr<TClient> Client(const char* name)
    {
        return std::make_unique<TClient>(QString::fromLatin1(name), Service->ServiceName());
    }

    static inline const QString ServerName = QStringLiteral("vel-server");
    TTestDdeApplication App;
    std::unique_ptr<TEditorTopic> Topic;
    std::optional<QDBusConnection> Server;
    std::unique_ptr<TDdeBusService> Service;
};

TEST_F(DdeBus, ConversationsBelongToTheCallerThatOpenedThem)
{
    auto a = Client("a");
    auto b = Client("b");
    const uint conv = a->Connect();
    ASSERT_NE(conv, 0u);
    EXPECT_EQ(a->Request(conv, "NoteCount"), "3");

    // The number is a live one, so what fails here is the caller and not the conversation. Each
    // method that takes a conversation has to make this check for itself, hence one line for each.
    EXPECT_EQ(b->Request(conv, "NoteCount"), "NoConversation");
    EXPECT_EQ(b->Poke(conv, "NoteText", "stolen"), "NoConversation");
    EXPECT_EQ(b->Execute(conv, "[NoteAdd(stolen)]"), "NoConversation");
    EXPECT_EQ(Outcome(b->Call("StartAdvise", { conv, QStringLiteral("NoteText"), DdeBusText })),
        "NoConversation");
    EXPECT_EQ(Outcome(b->Call("Disconnect", { conv })), "NoConversation");
    // A poke let through would have replaced this text, and an Execute let through would have made
    // a fourth note.
    EXPECT_EQ(App.Editor, "text of one");
    EXPECT_EQ(App.Doc->NoteCount(), 3u);

    // The conversation still answers its owner, so the refused Disconnect from b did not close it.
    EXPECT_EQ(a->Request(conv, "NoteTitle"), "one");
    EXPECT_EQ(Outcome(a->Call("Disconnect", { conv })), "ok");
    EXPECT_EQ(a->Request(conv, "NoteTitle"), "NoConversation");
}

TEST_F(DdeBus, ACallerLeavingTheBusEndsItsConversationsEvenInTheMiddleOfACommand)
{
    auto a = Client("a");
    // This first conversation stays idle, so the caller has two when it leaves: one at rest and
    // one in the middle of a command.
    ASSERT_NE(a->Connect(), 0u);
    const uint conv = a->Connect();
    ASSERT_EQ(Topic->Server().Conversations().size(), 2u);

    // The caller goes while its FileNew waits in a nested event loop, as behind a question.
    bool ran = false;
    // Runs inside the Execute call, on the server's stack. The nested wait lets the news of the
    // caller's departure arrive while the command is unfinished, which is the case where ending a
    // conversation at once could pull it from under the running code.
    App.OnFileNew = [&] {
        ran = true;
        a->Leave();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Service->ClientCount() == 0; }, 10000));
    };
    // Sent without waiting, because the handler closes this very connection before an answer can
    // come.
    QDBusPendingCall pending
        = a->Bus->asyncCall(a->Message("Execute", { conv, QStringLiteral("[FileNew]") }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    // The handler checked just the client count. The conversations are checked here, once the
    // command has had the chance to return.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Topic->Server().Conversations().empty(); }, 10000));
    EXPECT_EQ(App.Calls, std::vector<std::string> { "FileNew" });

    auto b = Client("b");
    const uint later = b->Connect();
    EXPECT_NE(later, 0u);
    // The count is 0 and not 3: the FileNew took effect although its caller was gone, and the
    // server still serves newcomers.
    EXPECT_EQ(b->Request(later, "NoteCount"), "0");
}

TEST_F(DdeBus, AdviseGoesToTheOwnerAndNotForTheProgramsOwnPokes)
{
    auto watcher = Client("watcher");
    auto other = Client("other");
    // Calls made here carry the server's own unique name, which is how the service can tell the
    // program's own pokes from those of others.
    TClient self(*Server, Service->ServiceName());
    const uint watched = watcher->Connect();
    ASSERT_EQ(
        Outcome(watcher->Call("StartAdvise", { watched, QStringLiteral("NoteText"), DdeBusText })),
        "ok");

    // This poke comes first on purpose. If it sent an Advise, that one would be at the front of
    // the watcher's list and the check on "from other" below would fail.
    EXPECT_EQ(self.Poke(self.Connect(), "NoteText", "from self"), "ok");
    EXPECT_EQ(other->Poke(other->Connect(), "NoteText", QStringLiteral("from other \u20AC")), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Signals.Received.empty(); }, 10000));
    const QDBusMessage advise = watcher->Signals.Received.front();
    EXPECT_EQ(advise.member(), "Advise");
    EXPECT_EQ(advise.arguments(),
        (QVariantList { watched, QStringLiteral("Editor"), QStringLiteral("NoteText"), DdeBusText,
            QStringLiteral("from other \u20AC") }));

    // Anything broadcast would have reached the other caller before this answer.
    EXPECT_EQ(other->Request(other->Connect(), "NoteCount"), "3");
    // Delivers whatever has already arrived but still waits in the event queue, so that the empty
    // list means nothing came rather than nothing was handled yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(other->Signals.Received.empty());
    EXPECT_EQ(watcher->Signals.Received.size(), 1u);
}

// CF_TEXT items carry Windows-1252 for the clients that read it; Execute strings carry UTF-8,
// which notes hold whole.
TEST_F(DdeBus, TextCrossesAsUnicodeAndWhatWindows1252CannotHoldIsRefused)
{
    auto a = Client("a");
    const uint conv = a->Connect();
    EXPECT_EQ(a->Poke(conv, "NoteText", QStringLiteral("Caf\u00E9 \u20AC\r\nline")), "ok");
    // The editor holds UTF-8: the accented e is C3 A9 and the euro sign E2 82 AC. Windows-1252 has
    // both, so the text comes back unchanged, with its CR LF intact.
    EXPECT_EQ(App.Editor, "Caf\xC3\xA9 \xE2\x82\xAC\r\nline");
    EXPECT_EQ(a->Request(conv, "NoteText"), QStringLiteral("Caf\u00E9 \u20AC\r\nline"));

    struct TCase {
        const char* Method;
        QVariantList Arguments;
        const char* Outcome;
    };
    const QString japanese = QStringLiteral("\u65E5\u672C");
    // One byte per character, so this is exactly MaxDataBytes long, and the table expects that
    // length to be refused already. The Execute case is longer still by its "[NoteAdd()]".
    const QString huge(int(TDdeInstance::MaxDataBytes), QLatin1Char('x'));
    // clang-format off
    const TCase cases[] = {
        { "Poke", { conv, QStringLiteral("NoteText"), DdeBusText, japanese }, "Unconvertible" },
        { "Poke", { conv, QStringLiteral("NoteTitle"), DdeBusText, QStringLiteral("a\U0001F600") }, "Unconvertible" },
        { "Poke", { conv, japanese, DdeBusText, QStringLiteral("x") }, "Unconvertible" },
        { "Connect", { japanese }, "Unconvertible" },
        { "Poke", { conv, QStringLiteral("NoteText"), DdeBusText, huge }, "TooLarge" },
        { "Execute", { conv, QStringLiteral("[NoteAdd(%1)]").arg(huge) }, "TooLarge" },
        { "Request", { conv, QString(300, QLatin1Char('n')), DdeBusText }, "TooLarge" },
        { "Connect", { QString(256, QLatin1Char('t')) }, "TooLarge" },
        // Within the transport's limit, over the editor's: the topic refuses it.
        { "Poke", { conv, QStringLiteral("NoteText"), DdeBusText, QString(64000, QLatin1Char('x')) }, "Refused" },
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(Outcome(a->Call(c.Method, c.Arguments)), c.Outcome)
            << c.Method << " "
            << c.Arguments.value(c.Arguments.size() - 1).toString().left(40).toStdString();
    // The refusals must leave no partial change. The title "a" followed by an emoji is the telling
    // case: storing just the part that converts would have renamed the first note.
    EXPECT_EQ(App.Editor, "Caf\xC3\xA9 \xE2\x82\xAC\r\nline");
    EXPECT_EQ(App.Doc->NoteCount(), 3u);
    EXPECT_EQ(App.Doc->GetNote(0)->Title(), "one");

    // A note's text beyond Windows-1252 comes in by Execute, and CF_TEXT refuses it by name.
    EXPECT_EQ(
        Outcome(a->Call("Execute", { conv, QStringLiteral("[NoteAdd(\"%1\")]").arg(japanese) })),
        "ok");
    EXPECT_EQ(App.Doc->NoteCount(), 4u);
    // No note is selected in between, so this reads the title of the note just added, which has
    // become the current one.
    const QDBusMessage asText
        = a->Call("Request", { conv, QStringLiteral("NoteTitle"), DdeBusText });
    EXPECT_EQ(Outcome(asText), "Unconvertible");
    // The message names the first character that does not fit, U+65E5, and not the second, U+672C.
    EXPECT_TRUE(asText.errorMessage().contains(QStringLiteral("U+65E5 CJK UNIFIED IDEOGRAPH-65E5")))
        << asText.errorMessage().toStdString();
}

TEST_F(DdeBus, MalformedCallsAndCommandStringsAreAnsweredAndChangeNothing)
{
    auto a = Client("a");
    const uint conv = a->Connect();
    // Sets up an item named Why, under which the conversation can read the reason for a later
    // failure. The refused command that follows fills it with the parser's message.
    EXPECT_EQ(a->Execute(conv, "[Result(Why)]"), "ok");
    EXPECT_EQ(a->Execute(conv, "[NoteAdd(a ,b)]"), "Refused");
    EXPECT_EQ(a->Request(conv, "Why"), "Missing ')'");

    // clang-format off
    const std::pair<const char*, QVariantList> calls[] = {
        { "Connect", { 7u } },
        { "Request", { QStringLiteral("1"), QStringLiteral("NoteCount"), DdeBusText } },
        { "Poke", { conv, QStringLiteral("NoteText") } },
        { "Execute", {} },
        { "NoSuchMethod", { conv } },
    };
    // clang-format on
    for (const auto& [method, arguments] : calls)
        EXPECT_NE(Outcome(a->Call(method, arguments)), "ok") << method;
    // Tries 0, which stands for a failed Connect, a number well past the one handed out, and the
    // largest a uint can hold.
    for (uint bogus : { 0u, conv + 1000u, 0xFFFFFFFFu })
        EXPECT_EQ(a->Request(bogus, "NoteCount"), "NoConversation") << bogus;
    // These break off inside a bracket, a quote or an escape, or hold control characters. The
    // twenty nines exceed 64 bits, so the number must be rejected and not wrapped round to some
    // valid note.
    const char* strings[] = { "", "[", "[[[[[[", "]]]", "[NoteAdd(\"", "[NoteAdd(\"\\", "\x01\x02",
        "[NoteSelect(99999999999999999999)]", "[NoteAdd(x)", "(((((" };
    // The outcomes are not compared, since the strings may fail in different ways. What counts is
    // that the notes are unchanged afterwards and the same conversation still answers.
    for (const char* text : strings)
        a->Execute(conv, QString::fromLatin1(text));
    EXPECT_EQ(App.Doc->NoteCount(), 3u);
    EXPECT_EQ(a->Request(conv, "NoteCount"), "3");
    EXPECT_EQ(a->Request(conv, "Status"), "Ready");
}

TEST_F(DdeBus, AFloodOfCallsIsServedWithoutStarvingOtherCallers)
{
    auto flood = Client("flood");
    const uint conv = flood->Connect();
    // Keeps every call so that its reply can be checked one by one after the wait.
    std::vector<QDBusPendingCall> pending;
    constexpr int Calls = 3000;
    for (int i = 0; i < Calls; ++i)
        pending.push_back(flood->Bus->asyncCall(
            flood->Message("Request", { conv, QStringLiteral("NoteTitle"), DdeBusText })));

    // The second caller arrives with the flood already sent and must be answered within the 20
    // seconds that Call allows.
    auto other = Client("other");
    const uint mine = other->Connect();
    EXPECT_EQ(other->Request(mine, "NoteCount"), "3");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(pending.begin(), pending.end(),
                [](const QDBusPendingCall& call) { return call.isFinished(); });
        },
        30000));
    int answered = 0;
    // Adds 1 for each correct title. An error reply carries other text and adds nothing, so a
    // single dropped or refused call makes the total fall short.
    for (QDBusPendingCall& call : pending)
        answered += call.reply().arguments().value(0).toString() == QLatin1String("one");
    EXPECT_EQ(answered, Calls);

    // Conversations a caller may open are capped, however many it asks for.
    for (size_t i = 0; i < 3 * TDdeInstance::MaxClientConversations; ++i)
        flood->Call("Connect", { QStringLiteral("Editor") });
    // The cap is per caller. The flood's first conversation counts towards its own limit, and the
    // one added is the conversation that the other caller holds.
    EXPECT_EQ(Topic->Server().Conversations().size(), TDdeInstance::MaxClientConversations + 1);
}

TEST_F(DdeBus, ALaterInstanceServesUnderItsProcessId)
{
    // Releases the base name, which the holder could not otherwise register.
    Service.reset();
    TClient holder(QStringLiteral("holder"), QString());
    ASSERT_TRUE(holder.Bus->registerService(BaseName()));
    Service = std::make_unique<TDdeBusService>(*Server, *Topic, BaseName());
    ASSERT_TRUE(Service->Start());
    EXPECT_FALSE(Service->OwnsBaseName());
    // The process id is added to a base that already ends in it, so process 4321 gets
    // "org.kestrel.VelTest._4321._4321".
    EXPECT_EQ(Service->ServiceName(), BaseName() + QStringLiteral("._%1").arg(qint64(getpid())));

    auto a = Client("a");
    const uint conv = a->Connect("System");
    EXPECT_EQ(a->Request(conv, "Topics"), "Editor\tSystem");
}

// While the user is in a dialog, changes from every caller wait and are served in the order
// they came once the dialog is gone; reads are answered at once; the queue has a time limit.
TEST_F(DdeBus, ChangesWaitForTheUserInOrderAndReadsDoNot)
{
    auto a = Client("a");
    auto b = Client("b");
    const uint convA = a->Connect();
    const uint convB = b->Connect();
    // Stands in for an open dialog. While it is set, calls that change something are held and
    // calls that read are not.
    App.Busy = true;
    // Each waits until the one before has arrived: calls on different connections have no
    // order of their own.
    const auto held = [&](size_t count) {
        // Polls with the event loop running, since the service shares this thread. At 2000 rounds
        // of 5 ms it gives up after about ten seconds and returns the count it reached, which the
        // assertion then reports.
        for (int i = 0; i < 2000 && Service->HeldCount() < count; ++i)
            QTest::qWait(5);
        return Service->HeldCount();
    };
    // Must not block: no answer comes until Busy is cleared further down. The 60 second timeout
    // outlasts the waits in between.
    QDBusPendingCall first = a->Bus->asyncCall(
        a->Message("Execute", { convA, QStringLiteral("[NoteAdd(zulu)]") }), 60000);
    ASSERT_EQ(held(1), 1u);
    // Notes are numbered from 0, so note 3 does not exist until the held NoteAdd has run. An "ok"
    // for this call therefore proves the order.
    QDBusPendingCall second = b->Bus->asyncCall(
        b->Message("Execute", { convB, QStringLiteral("[NoteSelect(3)]") }), 60000);
    ASSERT_EQ(held(2), 2u);
    // Note 0 is current when this arrives. The service has to remember that, because by the time
    // the poke is served the selection has moved to note 3.
    QDBusPendingCall third = a->Bus->asyncCall(
        a->Message(
            "Poke", { convA, QStringLiteral("NoteTitle"), DdeBusText, QStringLiteral("renamed") }),
        60000);
    ASSERT_EQ(held(3), 3u);
    EXPECT_EQ(b->Request(convB, "NoteCount"), "3");
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(App.Doc->NoteCount(), 3u);

    App.Busy = false;
    // Clearing the flag is all the test does. The service has to find out for itself that the user
    // is free and then serve the queue.
    for (int i = 0; i < 2000 && !(first.isFinished() && second.isFinished() && third.isFinished());
         ++i)
        QTest::qWait(5);
    EXPECT_EQ(Outcome(first.reply()), "ok");
    EXPECT_EQ(Outcome(second.reply()), "ok");
    EXPECT_EQ(Outcome(third.reply()), "ok");
    // In order: the added note was there to be selected; the poke renamed the note that was
    // current when it came, not the one b selected before it was served.
    EXPECT_EQ(App.Doc->NoteCount(), 4u);
    EXPECT_EQ(App.Doc->GetNote(0)->Title(), "renamed") << "was one";
    EXPECT_EQ(App.Doc->GetNote(3)->Title(), "zulu");

    App.Busy = true;
    // With a limit of zero a held call expires at once, so the blocking call below gets its Busy
    // answer although the dialog is still open.
    Service->SetHoldLimit(std::chrono::milliseconds(0));
    const QDBusMessage busy = a->Call("Execute", { convA, QStringLiteral("[NoteAdd(late)]") });
    EXPECT_EQ(Outcome(busy), "Busy");
    EXPECT_EQ(busy.errorName(), QString::fromLatin1(DdeBusBusy));
    // A call answered with Busy is dropped from the queue, not applied later, so "late" must not
    // appear among the notes.
    EXPECT_EQ(App.Doc->NoteCount(), 4u);
    App.Busy = false;
}

TEST_F(DdeBus, OwnersHearOfTheEndAndPropertiesAnswer)
{
    auto a = Client("a");
    const uint conv = a->Connect();
    // Built by hand because Message addresses the service's own interface, while properties are
    // read through the standard D-Bus one.
    QDBusMessage getAll
        = QDBusMessage::createMethodCall(Service->ServiceName(), QString::fromLatin1(DdeBusPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll.setArguments({ QString::fromLatin1(DdeBusInterface) });
    const QDBusMessage properties = a->Bus->call(getAll, QDBus::BlockWithGui, 20000);
    ASSERT_EQ(properties.type(), QDBusMessage::ReplyMessage)
        << properties.errorMessage().toStdString();
    // The map arrives still packed in a QDBusArgument, which a plain toMap would not unpack, hence
    // qdbus_cast.
    EXPECT_EQ(qdbus_cast<QVariantMap>(properties.arguments().value(0))
                  .value(QStringLiteral("ServiceName")),
        Service->ServiceName());

    // Destroying the service is the end that owners must hear of. The client's own connection
    // stays open to receive the signal.
    Service.reset();
    for (int i = 0; i < 2000 && a->Signals.Received.empty(); ++i)
        QTest::qWait(5);
    // One conversation was open, so exactly one signal is due, carrying that conversation's
    // number.
    ASSERT_EQ(a->Signals.Received.size(), 1u);
    EXPECT_EQ(a->Signals.Received[0].member(), QStringLiteral("Disconnected"));
    EXPECT_EQ(a->Signals.Received[0].arguments().value(0).toUInt(), conv);
}

// A later program waits in the bus's queue for the usual name and takes it when it is free.
TEST_F(DdeBus, ALaterServerTakesTheNameOverWhenTheFirstLeaves)
{
    QDBusConnection first
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first"));
    // A different base name, since the fixture's own service already holds BaseName() throughout
    // the test.
    const QString base = BaseName() + QStringLiteral(".queued");
    ASSERT_TRUE(first.registerService(base));
    {
        // A connection of its own, as a second program has.
        TDdeBusService later(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("later")),
            *Topic, base);
        QString told;
        later.OnNameChanged = [&](const QString& name) { told = name; };
        // Starting succeeds although the name is taken: the service runs under its own name and
        // waits for the base name.
        ASSERT_TRUE(later.Start());
        EXPECT_FALSE(later.OwnsBaseName());
        first.unregisterService(base);
        // The change of owner reaches the service as a message from the bus, so the event loop has
        // to run before it can show.
        for (int i = 0; i < 2000 && !later.OwnsBaseName(); ++i)
            QTest::qWait(5);
        EXPECT_TRUE(later.OwnsBaseName());
        EXPECT_EQ(later.ServiceName(), base);
        EXPECT_EQ(told, base);
        // Clients that found it by its own name still reach it.
        EXPECT_TRUE(first.interface()
                        ->isServiceRegistered(base + QStringLiteral("._%1").arg(qint64(getpid())))
                        .value());
    }
    // Done after the block, when the service using this connection is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("later"));
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
}

} // namespace

#include "TDdeBusServiceTest.moc"
