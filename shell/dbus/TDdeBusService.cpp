#include "shell/dbus/TDdeBusService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/TDdeStringTable.h"

namespace {

QString Unicode(std::string_view bytes)
{
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

QString CodePointName(char32_t u)
{
    return QStringLiteral("U+%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TDdeBusService::TDdeBusService(QDBusConnection bus, uint32_t instance, QString baseName)
    : Bus(std::move(bus))
    , Instance(instance)
    , BaseName(std::move(baseName))
    , Watcher(new QDBusServiceWatcher(this))
{
    RegisterDdeBusTypes();
    Watcher->setConnection(Bus);
    Watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(Watcher, &QDBusServiceWatcher::serviceUnregistered, this,
        [this](const QString& name) { Forget(name); });
    if (TDdeInstance* library = TDdeInstance::Find(Instance))
        library->SetClientEvents(this);
}

TDdeBusService::~TDdeBusService()
{
    if (!OwnedName.isEmpty())
        Bus.unregisterService(OwnedName);
    if (ObjectRegistered)
        Bus.unregisterObject(QString::fromLatin1(DdeBusPath));
    TDdeInstance* library = TDdeInstance::Find(Instance);
    if (!library)
        return;
    library->SetClientEvents(nullptr);
    const std::map<TDdeClient, QString> owners = std::move(Owners);
    Clients.clear();
    for (const auto& [client, name] : owners)
        library->CloseClient(client);
}

bool TDdeBusService::Start()
{
    if (!Bus.isConnected() || !TDdeInstance::Find(Instance))
        return false;
    // The object first: a client that sees the name must find the object behind it.
    if (!ObjectRegistered)
        ObjectRegistered = Bus.registerObject(
            QString::fromLatin1(DdeBusPath), this, QDBusConnection::ExportScriptableSlots);
    if (!ObjectRegistered)
        return false;
    if (!OwnedName.isEmpty())
        return true;
    // A bus name element may not begin with a digit; the underscore is the bus's own escape.
    const QString names[]
        = { BaseName, BaseName + QLatin1String("._") + QString::number(qint64(getpid())) };
    for (const QString& name : names) {
        if (Bus.registerService(name)) {
            OwnedName = name;
            return true;
        }
    }
    return false;
}

TDdeInstance* TDdeBusService::Library()
{
    TDdeInstance* library = TDdeInstance::Find(Instance);
    if (!library)
        NotProcessed();
    return library;
}

TDdeClient TDdeBusService::Caller()
{
    if (!calledFromDBus())
        return TDdeClient::None;
    TDdeInstance* library = Library();
    if (!library)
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
    if (!self && !IsOwnUser(name)) {
        sendErrorReply(QDBusError::AccessDenied,
            QStringLiteral("Only programs of the user running Vel may drive it."));
        return TDdeClient::None;
    }
    const TDdeClient client
        = library->OpenClient(self ? TDdeClientKind::Self : TDdeClientKind::Other);
    Clients.emplace(name, client);
    Owners.emplace(client, name);
    if (!self)
        WatchName(name);
    return client;
}

bool TDdeBusService::IsOwnUser(const QString& name)
{
    // The session bus admits only its user in the usual set-up; a bus configured otherwise
    // still may not hand the notes to someone else. Asked once per caller, of the bus itself.
    const QDBusReply<uint> uid = Bus.interface()->serviceUid(name);
    return uid.isValid() && uid.value() == uint(getuid());
}

void TDdeBusService::WatchName(const QString& name)
{
    Watcher->addWatchedService(name);
    // The name may have left before the watch began; the bus answers in order, so a name that
    // still has an owner now will be reported when it goes.
    QDBusPendingCall pending = Bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), name);
    auto* call = new QDBusPendingCallWatcher(pending, this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, name](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<bool> reply = *finished;
            if (reply.isValid() && !reply.value())
                Forget(name);
            finished->deleteLater();
        });
}

void TDdeBusService::Forget(const QString& name)
{
    auto found = Clients.find(name);
    if (found == Clients.end())
        return;
    const TDdeClient client = found->second;
    Clients.erase(found);
    Owners.erase(client);
    Watcher->removeWatchedService(name);
    // A transaction of the client still running (a question on screen) ends first; the
    // library disconnects its conversations once it returns.
    if (TDdeInstance* library = TDdeInstance::Find(Instance))
        library->CloseClient(client);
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
                .arg(CodePointName(converted.Unrepresentable.front())));
        return std::nullopt;
    }
    return std::move(converted.Bytes);
}

void TDdeBusService::NotProcessed()
{
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(DdeBusNotProcessed),
            QStringLiteral("The transaction was not processed."));
}

void TDdeBusService::SendToOwner(
    TDdeClient client, const char* member, const QVariantList& arguments)
{
    auto owner = Owners.find(client);
    if (owner == Owners.end())
        return;
    QDBusMessage signal
        = QDBusMessage::createTargetedSignal(owner->second, QString::fromLatin1(DdeBusPath),
            QString::fromLatin1(DdeBusInterface), QString::fromLatin1(member));
    signal.setArguments(arguments);
    Bus.send(signal);
}

void TDdeBusService::Advise(TDdeClient client, const TDdeAdvise& advise)
{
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
    const THConv conv = TDdeInstance::Find(Instance)->Connect(client, {}, *name);
    if (conv == THConv::None)
        NotProcessed();
    return uint(conv);
}

void TDdeBusService::Disconnect(uint conversation)
{
    const TDdeClient client = Caller();
    if (client != TDdeClient::None
        && !TDdeInstance::Find(Instance)->Disconnect(client, THConv { conversation }))
        NotProcessed();
}

QString TDdeBusService::Request(uint conversation, const QString& item, uint format)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client == TDdeClient::None)
        return {};
    const std::optional<std::string> bytes
        = TDdeInstance::Find(Instance)->Request(client, THConv { conversation }, *name, format);
    if (!bytes) {
        NotProcessed();
        return {};
    }
    return Unicode(CfTextOf(*bytes));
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
    if (!TDdeInstance::Find(Instance)->Poke(client, THConv { conversation }, *name, format, *bytes))
        NotProcessed();
}

void TDdeBusService::Execute(uint conversation, const QString& command)
{
    const std::optional<std::string> bytes = ToCodePage(command, TDdeInstance::MaxDataBytes - 1);
    const TDdeClient client = bytes ? Caller() : TDdeClient::None;
    if (client != TDdeClient::None
        && !TDdeInstance::Find(Instance)->Execute(client, THConv { conversation }, *bytes))
        NotProcessed();
}

void TDdeBusService::StartAdvise(uint conversation, const QString& item, uint format)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client != TDdeClient::None
        && !TDdeInstance::Find(Instance)->StartAdvise(
            client, THConv { conversation }, *name, format))
        NotProcessed();
}

void TDdeBusService::StopAdvise(uint conversation, const QString& item, uint format)
{
    const std::optional<std::string> name = ToCodePage(item, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client != TDdeClient::None
        && !TDdeInstance::Find(Instance)->StopAdvise(
            client, THConv { conversation }, *name, format))
        NotProcessed();
}

TDdeBusTopics TDdeBusService::WildConnect(const QString& topic)
{
    TDdeBusTopics pairs;
    const std::optional<std::string> name = ToCodePage(topic, TDdeStringTable::MaxLength);
    const TDdeClient client = name ? Caller() : TDdeClient::None;
    if (client == TDdeClient::None)
        return pairs;
    for (const TDdeServiceTopic& each :
        TDdeInstance::Find(Instance)->WildConnect(client, {}, *name))
        pairs.push_back({ Unicode(each.Service), Unicode(each.Topic) });
    return pairs;
}
