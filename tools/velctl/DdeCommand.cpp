/*
 * Sends one command to a running Vel as blocking D-Bus calls and prints the answer, or reports why
 * there was none. RunDdeCommand checks the command and its operands before it starts Qt or touches
 * the bus, then hands a TSession to the function for that command. Except for topics, a command
 * first opens a conversation with Connect and passes its number to the later calls; request, poke
 * and execute close it again whether they succeed or fail. watch instead stays in Qt's event loop,
 * where TAdviseSink prints changes until the conversation or the service ends or output fails.
 */
#include "tools/velctl/DdeCommand.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "shell/dbus/DdeBusProtocol.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"

namespace {

// Commands may wait for the user to answer a question in the program, but not for ever.
constexpr int DefaultTimeoutSeconds = 30;
// ParseDdeArguments changes this before the first call. As the default argument of TSession::Call
// it is read anew at each call, so --timeout takes effect there too.
int TimeoutMs = DefaultTimeoutSeconds * 1000;

int UsageError(const std::string& what)
{
    return ::UsageError(DdeUsage, what);
}

void Print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    TConsoleStream& out = StandardOutput();
    out.Write(std::string_view(bytes.constData(), size_t(bytes.size())));
    out.Put('\n');
    out.Flush(); // watch prints as the changes come
    // In watch this ends the event loop with status 1. Without a running loop exit does nothing,
    // and the failure just stays recorded in the stream.
    if (out.Failed())
        QCoreApplication::exit(1);
}

void Report(const QString& text)
{
    ReportError(text.toStdString());
}

void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) { }

// One line per value: backslashes and line breaks are escaped.
QString OneLine(const QString& text)
{
    QString line;
    for (QChar c : text) {
        // Backslashes are doubled so that the output can be read back without doubt: a line feed
        // prints as \n, while a backslash followed by the letter n in the data prints as \\n.
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else
            line += c;
    }
    return line;
}

// The busy and time-out answers in words a user can act on; others as given.
QString Explained(const QDBusMessage& reply, const QString& text)
{
    const QString name = reply.errorName();
    if (name == QLatin1String(DdeBusBusy))
        return QStringLiteral("Vel is busy: %1").arg(reply.errorMessage());
    // TimeoutMs is a whole number of seconds, so the division below loses nothing: 30000 gives 30.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("Vel did not answer within %1 seconds").arg(TimeoutMs / 1000);
    return text;
}

// A bus connection and the name its calls go to. Call reports failures by itself; Execute uses Bus
// directly for calls whose failures it words or ignores, and Watch replaces Service by the owner's
// unique name.
class TSession {
public:
    TSession(QDBusConnection bus, QString service)
        : Bus(std::move(bus))
        , Service(std::move(service))
    {
    }

    // The reply, or nullopt after the failure was reported.
    std::optional<QDBusMessage> Call(
        const char* method, const QVariantList& arguments, int timeoutMs = TimeoutMs)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(DdeBusInterface), QString::fromLatin1(method));
        call.setArguments(arguments);
        QDBusMessage reply = Bus.call(call, QDBus::Block, timeoutMs);
        // Bus.call hands back a time-out or a missing service as an error message too, so this
        // branch covers those as well as the server's own refusals.
        if (reply.type() == QDBusMessage::ErrorMessage) {
            Report(reply);
            return std::nullopt;
        }
        return reply;
    }

    // The conversation on topic, or 0 after the failure was reported.
    uint Connect(const QString& topic)
    {
        const std::optional<QDBusMessage> reply = Call("Connect", { topic });
        // Callers take 0 as no conversation and return without calling Disconnect.
        return reply ? reply->arguments().value(0).toUInt() : 0;
    }

    // The reply is not looked at: the command's outcome is settled by then, and a failed
    // Disconnect should not change it or add a message.
    void Disconnect(uint conversation)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(DdeBusInterface), QStringLiteral("Disconnect"));
        call.setArguments({ conversation });
        Bus.call(call, QDBus::Block, TimeoutMs);
    }

    QDBusConnection Bus;
    QString Service;

private:
    // Puts the service name into the errors for a name nobody owns and for a transaction not
    // processed. Explained then rewords only the busy and time-out errors, so the texts chosen
    // here pass through it unchanged.
    void Report(const QDBusMessage& reply) const
    {
        const QString name = reply.errorName();
        QString text = reply.errorMessage();
        if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            text = QStringLiteral("no Vel is running as %1").arg(Service);
        else if (name == QLatin1String(DdeBusNotProcessed))
            text = QStringLiteral("%1 did not process the transaction").arg(Service);
        ReportError(Explained(reply, text).toStdString());
    }
};

int Topics(TSession& session)
{
    const std::optional<QDBusMessage> reply = session.Call("WildConnect", { QString() });
    if (!reply)
        return 1;
    const TDdeBusTopics pairs = qdbus_cast<TDdeBusTopics>(reply->arguments().value(0));
    // An empty list prints nothing and still gives status 0.
    for (const TDdeBusTopic& pair : pairs)
        Print(pair.Topic);
    return 0;
}

int Request(TSession& session, const QString& topic, const QString& item)
{
    const uint conv = session.Connect(topic);
    if (!conv)
        return 1;
    const std::optional<QDBusMessage> reply = session.Call("Request", { conv, item, DdeBusText });
    if (reply)
        Print(reply->arguments().value(0).toString());
    // Reached after a failed request too, which Call has already reported, so the conversation is
    // not left open.
    session.Disconnect(conv);
    return reply ? 0 : 1;
}

int Poke(TSession& session, const QString& topic, const QString& item, const QString& data)
{
    const uint conv = session.Connect(topic);
    if (!conv)
        return 1;
    // Call has reported any failure, so just whether a reply came is kept, to give the status
    // after the conversation is closed.
    const bool done = session.Call("Poke", { conv, item, DdeBusText, data }).has_value();
    session.Disconnect(conv);
    return done ? 0 : 1;
}

// A result item of our own: the server refuses a name that another conversation holds.
QString ResultItemName()
{
    // The process id keeps velctl runs at the same time apart: process 4711 uses VelctlResult4711.
    return QStringLiteral("VelctlResult%1").arg(qint64(getpid()));
}

// Sends two Execute calls in one conversation: a Result command naming an item for the explanation
// of a failure, then the user's commands. If these are refused or not processed, the item is
// requested and its text reported.
int Execute(TSession& session, const QString& topic, const QString& commands)
{
    const uint conv = session.Connect(topic);
    if (!conv)
        return 1;
    // Topics without commands have no Result command either; failures then go unexplained.
    const QString result = ResultItemName();
    QDBusMessage call
        = QDBusMessage::createMethodCall(session.Service, QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(DdeBusInterface), QStringLiteral("Execute"));
    call.setArguments({ conv, QStringLiteral("[Result(%1)]").arg(result) });
    // An error here just means there is no item to ask later; the user's commands are sent all the
    // same.
    const bool hasResult
        = session.Bus.call(call, QDBus::Block, TimeoutMs).type() == QDBusMessage::ReplyMessage;

    call.setArguments({ conv, commands });
    const QDBusMessage reply = session.Bus.call(call, QDBus::Block, TimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        session.Disconnect(conv);
        return 0;
    }
    QString text;
    // For other errors, such as busy or a time-out, the error itself is the explanation and the
    // Result item is not requested.
    if (reply.errorName() != QLatin1String(DdeBusNotProcessed)
        && reply.errorName() != QLatin1String(DdeBusRefused))
        text = Explained(reply, reply.errorMessage());
    else if (hasResult) {
        QDBusMessage request
            = QDBusMessage::createMethodCall(session.Service, QString::fromLatin1(DdeBusPath),
                QString::fromLatin1(DdeBusInterface), QStringLiteral("Request"));
        request.setArguments({ conv, result, DdeBusText });
        const QDBusMessage answer = session.Bus.call(request, QDBus::Block, TimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            text = answer.arguments().value(0).toString();
    }
    // Still empty when the Result command failed, when the request for the item failed or when the
    // item held no text. The error's own message is tried next, then a fixed sentence, so the
    // report always says something.
    if (text.isEmpty())
        text = reply.errorMessage();
    if (text.isEmpty())
        text = QStringLiteral("%1 did not process the commands").arg(topic);
    Report(text);
    session.Disconnect(conv);
    return 1;
}

// Prints the advise data of one conversation and ends the run when the conversation ends.
class TAdviseSink : public QObject {
    Q_OBJECT
public:
    // Stays 0 until Watch has the number from Connect; both slots compare against it.
    uint Conversation = 0;

public Q_SLOTS:
    // Watch connects this slot by its signature as text, so the parameter types must stay in step
    // with the SLOT line there; a mismatch shows up only at run time. The subscription does not
    // select by conversation, hence the test on the number.
    void Advise(uint conversation, const QString&, const QString&, uint, const QString& data)
    {
        if (conversation == Conversation)
            Print(OneLine(data));
    }
    void Disconnected(uint conversation)
    {
        if (conversation == Conversation)
            QCoreApplication::exit(0);
    }
};

int Watch(TSession& session, const QString& topic, const QString& item)
{
    QDBusConnectionInterface* bus = session.Bus.interface();
    const QDBusReply<QString> owner = bus->serviceOwner(session.Service);
    if (!owner.isValid()) {
        Report(QStringLiteral("no Vel is running as %1").arg(session.Service));
        return 1;
    }
    // Signals are matched on the owner's unique name, which is what their sender field holds.
    TAdviseSink sink;
    const QString path = QString::fromLatin1(DdeBusPath);
    const QString iface = QString::fromLatin1(DdeBusInterface);
    // Subscribed before the conversation is opened, so that a change sent right after StartAdvise
    // is not missed.
    session.Bus.connect(owner.value(), path, iface, QStringLiteral("Advise"), &sink,
        SLOT(Advise(uint, QString, QString, uint, QString)));
    session.Bus.connect(owner.value(), path, iface, QStringLiteral("Disconnected"), &sink,
        SLOT(Disconnected(uint)));
    // Ends the watch when the program goes away without sending Disconnected. The unique name is
    // watched, so a Vel started later under the same service name does not carry the watch on.
    QDBusServiceWatcher gone(
        owner.value(), session.Bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(
        &gone, &QDBusServiceWatcher::serviceUnregistered, [] { QCoreApplication::exit(0); });

    // From here the calls go to the very process whose signals are subscribed, even if the service
    // name changes hands meanwhile.
    session.Service = owner.value();
    sink.Conversation = session.Connect(topic);
    if (!sink.Conversation)
        return 1;
    if (!session.Call("StartAdvise", { sink.Conversation, item, DdeBusText })) {
        session.Disconnect(sink.Conversation);
        return 1;
    }
    // Gives the status passed to exit: 0 from the sink or the watcher, 1 from Print when output
    // failed.
    return QCoreApplication::exec();
}

// The parsed words; Operands[0] is the dde command and its own operands follow.
struct TDdeArguments {
    QString Service = QString::fromLatin1(DdeBusService);
    std::vector<QString> Operands;
};

// None to go on, else the status to end with (help printed or usage error reported).
std::optional<int> ParseDdeArguments(int argc, char** argv, TDdeArguments& a)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(DdeUsage, argc, argv, args))
        return done;
    if (const std::optional<std::string> service = args.Value("service")) {
        if (service->empty())
            return UsageError("--service needs a name");
        a.Service = QString::fromUtf8(service->data(), qsizetype(service->size()));
    }
    if (const std::optional<std::string> timeout = args.Value("timeout")) {
        char* end = nullptr;
        const long seconds = std::strtol(timeout->c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "5s" is refused through *end,
        // while an empty text needs its own test. The upper bound, 2147483 seconds for a 32-bit
        // int, keeps the product below from overflowing and also catches the value strtol returns
        // for a number out of range.
        if (timeout->empty() || *end != '\0' || seconds <= 0 || seconds > INT_MAX / 1000)
            return UsageError("--timeout needs a number of seconds above 0");
        TimeoutMs = int(seconds * 1000);
    }
    for (const std::string& operand : args.Operands)
        a.Operands.push_back(QString::fromUtf8(operand.data(), qsizetype(operand.size())));
    return std::nullopt;
}

} // namespace

int RunDdeCommand(int argc, char** argv)
{
    TDdeArguments args;
    if (const std::optional<int> done = ParseDdeArguments(argc, argv, args))
        return *done;
    if (args.Operands.empty())
        return UsageError("dde needs a command");
    const QString command = args.Operands[0];
    const size_t operands = args.Operands.size() - 1;
    // Operand counts without the command's name. The check makes the op[1] to op[3] used below
    // exist: poke with its 3 operands has 4 words.
    const std::pair<const char*, size_t> shapes[]
        = { { "topics", 0 }, { "request", 2 }, { "poke", 3 }, { "execute", 2 }, { "watch", 2 } };
    bool known = false;
    for (const auto& [name, count] : shapes) {
        if (command == QLatin1String(name)) {
            known = true;
            if (operands != count)
                return UsageError("dde " + std::string(name) + " takes "
                    + (count ? std::to_string(count) + " operands" : "no operands"));
        }
    }
    if (!known)
        return UsageError("unknown dde command: " + command.toStdString());
    qInstallMessageHandler(DropQtMessage); // Qt's warnings are not velctl's to show
    // QCoreApplication keeps referring to the count and the array, so they must outlive it. It
    // gets a fixed name instead of the user's words, so Qt cannot take options out of them.
    static int qargc = 1;
    static char name[] = "velctl";
    static char* qargv[] = { name, nullptr };
    QCoreApplication core(qargc, qargv);
    RegisterDdeBusTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Report(QStringLiteral("no session bus: %1").arg(bus.lastError().message()));
        return 1;
    }
    TSession session(bus, args.Service);
    const std::vector<QString>& op = args.Operands;
    if (command == QLatin1String("topics"))
        return Topics(session);
    if (command == QLatin1String("request"))
        return Request(session, op[1], op[2]);
    if (command == QLatin1String("poke"))
        return Poke(session, op[1], op[2], op[3]);
    if (command == QLatin1String("execute"))
        return Execute(session, op[1], op[2]);
    // The table above let five names through and four are handled, so this is watch. A new row
    // there needs its own branch before this line.
    return Watch(session, op[1], op[2]);
}

#include "DdeCommand.moc"
