#include "shell/dbus/TDdeBusService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "dde/DdeServer.h"
#include "dde/EditorTopic.h"
#include "dde/TKDdeApplication.h"
#include "platform/CodePage.h"
#include "platform/TDdeStringTable.h"

namespace {

QString Unicode(std::string_view bytes)
{
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

// Request picks this for the items IsFileNameItem names, whose bytes are a path and not
// Windows-1252 text.
QString FileNameText(std::string_view bytes)
{
    return QString::fromStdString(FileNameToUtf8(bytes));
}

// QtDBus reads on a thread of its own and hands each message to this one. libdbus stops reading
// once the messages read and not yet freed pass the connection's receive limit (63 MiB), and
// resumes when they are freed; but they are freed here, on another thread than the connection's,
// and the read watch is then never switched on again: one big message or a flood would leave
// the program deaf for good. The bus itself holds each message to its own limit, so the
// connection's is lifted; the library is the one QtDBus loaded, asked for by name.
void LiftReceiveLimit(const QDBusConnection& bus)
{
    void* connection = bus.internalPointer();
    void* library = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD);
    if (!connection || !library)
        return;
    using TSetLimit = void (*)(void*, long);
    if (auto set
        = reinterpret_cast<TSetLimit>(::dlsym(library, "dbus_connection_set_max_received_size")))
        set(connection, 0x7FFFFFFFL);
    ::dlclose(library);
}

} // namespace

TDdeBusService::TDdeBusService(QDBusConnection bus, TEditorTopic& topic, QString baseName)
    : Bus(std::move(bus))
    , Topic(topic)
    , Library(topic.Library())
    , BaseName(std::move(baseName))
    , Watcher(new QDBusServiceWatcher(this))
    , HeldTimer(new QTimer(this))
    , ServeTimer(new QTimer(this))
{
    // Checks whether the user is done; the dialogs themselves say nothing when they close.
    HeldTimer->setInterval(50);
    connect(HeldTimer, &QTimer::timeout, this, [this] { ServeHeld(); });
    ServeTimer->setSingleShot(true);
    ServeTimer->setInterval(0);
    connect(ServeTimer, &QTimer::timeout, this, [this] { ServeHeld(); });
    RegisterDdeBusTypes();
    LiftReceiveLimit(Bus);
    Watcher->setConnection(Bus);
    Watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(Watcher, &QDBusServiceWatcher::serviceUnregistered, this,
        [this](const QString& name) { Forget(name); });
    Library.SetClientEvents(this);
}

TDdeBusService::~TDdeBusService()
{
    for (auto& [sender, calls] : Queues)
        for (THeldCall& held : calls)
            Bus.send(held.Call.createErrorReply(
                QString::fromLatin1(DdeBusNotProcessed), QStringLiteral("Vel is closing.")));
    Queues.clear();
    Turns.clear();
    QueuedChanges = 0;
    HeldChanged();
    // The owners hear of the end while the name still leads to this program.
    bool told = false;
    for (const auto& [client, name] : Owners)
        for (THConv conv : Library.ConversationsOf(client))
            told = Library.Disconnect(conv) || told;
    // A call answered by the bus itself sends what was queued before it, signals included.
    if (told)
        Bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetId")));
    if (!OwnedName.isEmpty())
        Bus.unregisterService(OwnedName);
    if (!OwnName.isEmpty())
        Bus.unregisterService(OwnName);
    if (!BaseName.isEmpty() && OwnedName != BaseName)
        Bus.unregisterService(BaseName); // leaves the queue
    if (ObjectRegistered)
        Bus.unregisterObject(QString::fromLatin1(DdeBusPath));
    Library.SetClientEvents(nullptr);
    const std::map<TDdeClient, QString> owners = std::move(Owners);
    Clients.clear();
    for (const auto& [client, name] : owners)
        Library.CloseClient(client);
}

bool TDdeBusService::Start()
{
    if (!Bus.isConnected())
        return false;
    // The object first: a client that sees the name must find the object behind it.
    if (!ObjectRegistered)
        ObjectRegistered = Bus.registerObject(QString::fromLatin1(DdeBusPath), this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableProperties
                | QDBusConnection::ExportAdaptors);
    if (!ObjectRegistered)
        return false;
    if (!OwnedName.isEmpty())
        return true;
    QDBusConnectionInterface* bus = Bus.interface();
    connect(bus, &QDBusConnectionInterface::serviceRegistered, this,
        [this](const QString& name) { NameAcquired(name); });
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> first
        = bus->registerService(BaseName, QDBusConnectionInterface::QueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (first.isValid() && first.value() == QDBusConnectionInterface::ServiceRegistered) {
        OwnedName = BaseName;
        return true;
    }
    // A bus name element may not begin with a digit; the underscore is the bus's own escape.
    const QString own = BaseName + QLatin1String("._") + QString::number(qint64(getpid()));
    if (!Bus.registerService(own))
        return false;
    OwnedName = own;
    return true;
}

// Hears of each name this connection gains, so it ignores the program's own pid name, and the base
// name too when Start got it at the first try.
void TDdeBusService::NameAcquired(const QString& name)
{
    if (name != BaseName || OwnedName == BaseName)
        return;
    // The first program has gone: answer under the usual name from now on. The name of its
    // own stays, for the clients that found the program by it.
    OwnName = OwnedName;
    OwnedName = BaseName;
    if (OnNameChanged)
        OnNameChanged(OwnedName);
}

QDBusMessage BusyReply(const QDBusMessage& call)
{
    return call.createErrorReply(
        QString::fromLatin1(DdeBusBusy), QStringLiteral("a dialog is open"));
}

QDBusMessage ClosingReply(const QDBusMessage& call)
{
    return call.createErrorReply(QString::fromLatin1(DdeBusClosing),
        QStringLiteral("Vel is closing: the change was not made."));
}

std::optional<QDBusMessage> TDdeBusService::Try(const QDBusMessage& call, const TAttempt& attempt)
{
    if (App && App->IsClosing())
        return ClosingReply(call);
    if (!App)
        return attempt();
    App->BeginOutsideChange();
    std::optional<QDBusMessage> reply = attempt();
    App->EndOutsideChange();
    return reply;
}

void TDdeBusService::HeldChanged()
{
    Topic.SetHeldChanges(QueuedChanges);
}

const char* TDdeBusService::BusyReason(const std::function<bool()>& applicationBusy) const
{
    return Topic.Server().BusyReason(applicationBusy);
}

bool TDdeBusService::MayCall(const QDBusMessage& call)
{
    const QString name = call.service();
    if (name.isEmpty() || name == Bus.baseService() || Allowed.contains(name))
        return true;
    // Asked of the bus once per caller; the answer holds until the name leaves the bus.
    if (Clients.contains(name) || IsOwnUser(name)) {
        Allowed.insert(name);
        if (!Clients.contains(name))
            WatchName(name);
        return true;
    }
    call.setDelayedReply(true);
    Bus.send(call.createErrorReply(QDBusError::AccessDenied,
        QStringLiteral("Only programs of the user running Vel may drive it.")));
    return false;
}

bool TDdeBusService::UserBusy() const
{
    return App && Topic.Server().BusyReason([this] { return App->IsBusy(); });
}

void TDdeBusService::Hold(const QDBusMessage& call, TAttempt attempt, TKind kind)
{
    const QString sender = call.service();
    auto queue = Queues.find(sender);
    const bool first = queue == Queues.end() || queue->second.empty();
    // Served at once while nothing waits and this turn of the event loop has time left (a
    // read even under a change's dialog); the program's own calls always, since it cannot
    // wait for itself.
    const bool timeLeft = !TurnStarted || std::chrono::steady_clock::now() < TurnEnds;
    const bool now = first
        && (sender == Bus.baseService()
            || (timeLeft && (kind == TKind::Read || (Turns.empty() && !Serving))));
    if (now) {
        if (!TurnStarted) {
            TurnStarted = true;
            TurnEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            ServeTimer->start();
        }
        THeldCall held { call, std::move(attempt), kind,
            std::chrono::steady_clock::now() + HoldLimit };
        if (std::optional<QDBusMessage> reply = Serve(held)) {
            if (held.Waited)
                --Waiting;
            Bus.send(*reply);
            return;
        }
        queue = Queues.try_emplace(sender).first;
        Turns.push_back(sender);
        queue->second.push_back(std::move(held));
        if (kind == TKind::Read) { // a read in slices: on after the events
            ServeTimer->start();
            return;
        }
        ++QueuedChanges;
        HeldChanged();
        HeldTimer->start();
        return;
    }
    // A change that would only wait behind a dialog, with no room or time to wait, is busy now.
    if (kind == TKind::Change && UserBusy() && (HoldLimit.count() <= 0 || Waiting >= MaxHeld)) {
        Bus.send(BusyReply(call));
        return;
    }
    // The rest waits its turn: a flood of one caller's is taken off the event queue as it
    // comes and served in turn with the others', each caller's calls in the order they came.
    if (first)
        Turns.push_back(sender);
    queue = Queues.try_emplace(sender).first;
    queue->second.push_back(
        { call, std::move(attempt), kind, std::chrono::steady_clock::now() + HoldLimit });
    if (kind == TKind::Change) {
        ++QueuedChanges;
        HeldChanged();
    }
    ServeTimer->start();
}

std::optional<QDBusMessage> TDdeBusService::Serve(THeldCall& held)
{
    if (held.Kind == TKind::Read)
        return held.Attempt();
    std::optional<QDBusMessage> reply = Try(held.Call, held.Attempt);
    if (reply)
        return reply;
    // The user is busy: the change waits, within the limits.
    if (!held.Waited) {
        held.Waited = true;
        ++Waiting;
        if (HoldLimit.count() <= 0 || Waiting > MaxHeld)
            return BusyReply(held.Call);
    }
    if (std::chrono::steady_clock::now() >= held.Deadline)
        return BusyReply(held.Call);
    return std::nullopt;
}

void TDdeBusService::ServeHeld()
{
    using TClock = std::chrono::steady_clock;
    // A new turn of the event loop: calls may be served at once again for a while.
    TurnStarted = false;
    TurnEnds = TClock::now() + std::chrono::milliseconds(20);
    // A change that opens a dialog itself runs a nested loop: meanwhile only reads are served,
    // and the changes wait for it.
    const bool nested = Serving;
    const bool wasServing = Serving;
    Serving = true;
    const TClock::time_point until = TClock::now() + std::chrono::milliseconds(20);
    bool progressed = true;
    while (progressed && !Turns.empty() && TClock::now() < until) {
        progressed = false;
        for (size_t n = Turns.size(); n > 0 && !Turns.empty(); --n) {
            const QString sender = Turns.front();
            Turns.pop_front();
            auto queue = Queues.find(sender);
            if (queue == Queues.end() || queue->second.empty()) {
                if (queue != Queues.end())
                    Queues.erase(queue);
                continue;
            }
            THeldCall& head = queue->second.front();
            std::optional<QDBusMessage> reply;
            if (!nested || head.Kind == TKind::Read)
                reply = Serve(head);
            // The nested loop may have served this caller's reads; the head is still the same.
            queue = Queues.find(sender);
            if (reply) {
                THeldCall done = std::move(queue->second.front());
                queue->second.pop_front();
                if (done.Kind == TKind::Change) {
                    --QueuedChanges;
                    if (done.Waited)
                        --Waiting;
                    HeldChanged();
                }
                Bus.send(*reply);
                progressed = true;
            } else if (queue->second.front().Kind == TKind::Read) {
                progressed = true; // a read in slices went on
            }
            if (queue->second.empty())
                Queues.erase(queue);
            else
                Turns.push_back(sender);
        }
    }
    Serving = wasServing;
    if (Turns.empty()) {
        HeldTimer->stop();
    } else if (progressed) {
        ServeTimer->start(); // more to do: after the events that came meanwhile
    } else {
        HeldTimer->start(); // every caller waits for the user
    }
}

TDdeClient TDdeBusService::Caller()
{
    if (!calledFromDBus())
        return TDdeClient::None;
    const QString name = message().service();
    if (auto found = Clients.find(name); found != Clients.end())
        return found->second;
    // A peer-to-peer connection has no bus name to own a conversation or to be watched.
    if (name.isEmpty()) {
        NotProcessed();
        return TDdeClient::None;
    }
    const bool self = name == Bus.baseService();
    if (!self && !Allowed.contains(name) && !IsOwnUser(name)) {
        sendErrorReply(QDBusError::AccessDenied,
            QStringLiteral("Only programs of the user running Vel may drive it."));
        return TDdeClient::None;
    }
    const TDdeClient client
        = Library.OpenClient(self ? TDdeClientKind::Self : TDdeClientKind::Other);
    Clients.emplace(name, client);
    Owners.emplace(client, name);
    if (!self && !Allowed.contains(name))
        WatchName(name);
    return client;
}

bool TDdeBusService::IsOwnUser(const QString& name)
{
    // The session bus admits only its user in the usual set-up; a bus configured otherwise
    // still may not hand the notes to someone else. Asked once per caller, of the bus itself.
    const QDBusReply<uint> uid = Bus.interface()->serviceUid(name);
    // A caller that left before the bus could answer gives an invalid reply and is refused like a
    // stranger.
    return uid.isValid() && uid.value() == uint(getuid());
}

void TDdeBusService::WatchName(const QString& name)
{
    Watcher->addWatchedService(name);
    // The name may have left before the watch began; the bus answers in order, so a name that
    // still has an owner now will be reported when it goes.
    QDBusPendingCall pending = Bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), name);
    // Asked without waiting, so the client's first call is not held up by the check.
    auto* call = new QDBusPendingCallWatcher(pending, this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, name](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<bool> reply = *finished;
            // Only a definite "no owner" forgets the client; a failed query leaves it to the
            // watch.
            if (reply.isValid() && !reply.value())
                Forget(name);
            finished->deleteLater();
        });
}

void TDdeBusService::Forget(const QString& name)
{
    const bool allowed = Allowed.erase(name) > 0;
    auto found = Clients.find(name);
    if (found == Clients.end()) {
        if (allowed)
            Watcher->removeWatchedService(name);
        return;
    }
    const TDdeClient client = found->second;
    Clients.erase(found);
    Owners.erase(client);
    Watcher->removeWatchedService(name);
    // A transaction of the client still running (a question on screen) ends first; the
    // library disconnects its conversations once it returns.
    Library.CloseClient(client);
}

std::optional<std::string> TDdeBusService::ToCodePage(const QString& text, size_t limit)
{
    // Every Windows-1252 character is one UTF-16 unit, so the length is known before converting.
    if (size_t(text.size()) > limit) {
        sendErrorReply(QString::fromLatin1(DdeBusTooLarge),
            QStringLiteral("The text is longer than %1 characters.").arg(qulonglong(limit)));
        return std::nullopt;
    }
    TCodePageResult converted = Utf8ToCp1252(text.toStdString());
    if (!converted.Ok()) {
        sendErrorReply(QString::fromLatin1(DdeBusUnconvertible),
            QStringLiteral("The character %1 cannot be held in Windows-1252.")
                .arg(QString::fromStdString(CodePointAndName(converted.Unrepresentable.front()))));
        return std::nullopt;
    }
    return std::move(converted.Bytes);
}

void TDdeBusService::NotProcessed()
{
    if (calledFromDBus())
        Bus.send(Refusal(message()));
}

QDBusMessage TDdeBusService::Refusal(
    const QDBusMessage& call, bool noteGone, bool unconvertible) const
{
    const QString reason = QString::fromStdString(Cp1252ToUtf8(Library.LastReason()));
    if (noteGone)
        return call.createErrorReply(QString::fromLatin1(DdeBusNoSuchNote), reason);
    if (unconvertible)
        return call.createErrorReply(QString::fromLatin1(DdeBusUnconvertible), reason);
    switch (Library.GetLastError()) {
    case DMLERR_BUSY:
        return call.createErrorReply(QString::fromLatin1(DdeBusBusy),
            reason.isEmpty() ? QStringLiteral("a dialog is open") : reason);
    case DMLERR_NO_CONV_ESTABLISHED:
        return call.createErrorReply(QString::fromLatin1(DdeBusNoConversation),
            QStringLiteral("No conversation of the caller has this number."));
    default:
        if (!reason.isEmpty())
            return call.createErrorReply(QString::fromLatin1(DdeBusRefused), reason);
        return call.createErrorReply(QString::fromLatin1(DdeBusNotProcessed),
            QStringLiteral("The transaction was not processed: no such topic, item or format."));
    }
}

void TDdeBusService::SendToOwner(
    TDdeClient client, const char* member, const QVariantList& arguments)
{
    auto owner = Owners.find(client);
    if (owner == Owners.end())
        return;
    // A targeted signal reaches this one bus name only; a broadcast would show the note texts to
    // every listener on the bus.
    QDBusMessage signal
        = QDBusMessage::createTargetedSignal(owner->second, QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(DdeBusInterface), QString::fromLatin1(member));
    signal.setArguments(arguments);
    Bus.send(signal);
}

void TDdeBusService::Advise(TDdeClient client, const TDdeAdvise& advise)
{
    // The casts to uint fix the signal's D-Bus signature as ussus: conversation, topic, item,
    // format, data. A receiver matching on the signature depends on these types and their order.
    SendToOwner(client, "Advise",
        { QVariant::fromValue(uint(advise.Conversation)), Unicode(advise.Topic),
            Unicode(advise.Item), QVariant::fromValue(uint(advise.Format)),
            Unicode(CfTextOf(advise.Data)) });
}

void TDdeBusService::Disconnected(TDdeClient client, THConv conv)
{
    SendToOwner(client, "Disconnected", { QVariant::fromValue(uint(conv)) });
}

uint TDdeBusService::Connect(const QString& topic)
{
    const std::optional<std::string> name = ToCodePage(topic, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client == TDdeClient::None)
        return 0;
    // The bus name has already chosen the program; any service it registered will do.
    const THConv conv = Library.Connect(client, {}, *name);
    if (conv == THConv::None)
        NotProcessed();
    return uint(conv);
}

void TDdeBusService::Disconnect(uint conversation)
{
    const TDdeClient client = Caller();
    if (client != TDdeClient::None && !Library.Disconnect(client, THConv { conversation }))
        NotProcessed();
}

QString TDdeBusService::Request(uint conversation, const QString& item, uint format)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client == TDdeClient::None)
        return {};
    Topic.BindHeldNote(std::nullopt); // clears what an earlier transaction was refused for
    const std::optional<std::string> bytes
        = Library.Request(client, THConv { conversation }, *name, format);
    if (!bytes) {
        // A note's text beyond Windows-1252 is refused as Unconvertible, with its characters.
        if (calledFromDBus())
            Bus.send(Refusal(message(), false, Topic.RefusedUnconvertible()));
        return {};
    }
    return IsFileNameItem(*name) ? FileNameText(CfTextOf(*bytes)) : Unicode(CfTextOf(*bytes));
}

void TDdeBusService::Poke(uint conversation, const QString& item, uint format, const QString& data)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    std::optional<std::string> bytes;
    if (name)
        bytes = ToCodePage(data, TDdeInstance::MaxDataBytes - 1);
    const TDdeClient client = bytes ? Caller() : TDdeClient::None;
    if (client == TDdeClient::None)
        return;
    bytes->push_back('\0');
    setDelayedReply(true);
    Hold(message(),
        [this, call = message(), client, conv = THConv { conversation }, item = *name, format,
            data = std::move(*bytes), note = Topic.HeldNoteId()]() -> std::optional<QDBusMessage> {
            Topic.BindHeldNote(note);
            const bool poked = Library.Poke(client, conv, item, format, data);
            const bool gone = Topic.HeldNoteGone();
            const bool unconvertible = Topic.RefusedUnconvertible();
            Topic.BindHeldNote(std::nullopt);
            if (poked)
                return call.createReply();
            if (Library.GetLastError() == DMLERR_BUSY)
                return std::nullopt;
            return Refusal(call, gone, unconvertible);
        });
}

void TDdeBusService::Execute(uint conversation, const QString& command)
{
    // UTF-8: the paths in it are file names; the Editor topic converts its note texts.
    std::string bytes = command.toStdString();
    if (bytes.size() >= TDdeInstance::MaxDataBytes) {
        sendErrorReply(QString::fromLatin1(DdeBusTooLarge),
            QStringLiteral("The command string is longer than %1 bytes.")
                .arg(qulonglong(TDdeInstance::MaxDataBytes - 1)));
        return;
    }
    const TDdeClient client = Caller();
    if (client == TDdeClient::None)
        return;
    setDelayedReply(true);
    Hold(message(),
        [this, call = message(), client, conv = THConv { conversation }, text = std::move(bytes),
            note = Topic.HeldNoteId()]() -> std::optional<QDBusMessage> {
            Topic.BindHeldNote(note);
            const bool executed = Library.Execute(client, conv, text);
            const bool gone = Topic.HeldNoteGone();
            const bool unconvertible = Topic.RefusedUnconvertible();
            Topic.BindHeldNote(std::nullopt);
            if (executed)
                return call.createReply();
            if (Library.GetLastError() == DMLERR_BUSY)
                return std::nullopt;
            return Refusal(call, gone, unconvertible);
        });
}

void TDdeBusService::StartAdvise(uint conversation, const QString& item, uint format)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client != TDdeClient::None
        && !Library.StartAdvise(client, THConv { conversation }, *name, format))
        NotProcessed();
}

void TDdeBusService::StopAdvise(uint conversation, const QString& item, uint format)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client != TDdeClient::None
        && !Library.StopAdvise(client, THConv { conversation }, *name, format))
        NotProcessed();
}

TDdeBusTopics TDdeBusService::WildConnect(const QString& topic)
{
    TDdeBusTopics pairs;
    const std::optional<std::string> name = ToCodePage(topic, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client == TDdeClient::None)
        return pairs;
    for (const TDdeServiceTopic& each : Library.WildConnect(client, {}, *name))
        pairs.push_back({ Unicode(each.Service), Unicode(each.Topic) });
    return pairs;
}
