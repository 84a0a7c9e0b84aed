// The D-Bus transport of the DDE stand-in: the object /Vel with the interface
// org.kestrel.Vel.Dde on the session bus. Every caller's unique bus name is one client of the
// instance; its conversations end when that name leaves the bus, and only it may use them or
// hear their advise data. Calls arrive on the UI thread, text is converted to Windows-1252 here.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/TDdeInstance.h"
#include "shell/dbus/DdeBusProtocol.h"

class QDBusServiceWatcher;

class TDdeBusService : public QObject, protected QDBusContext, public TDdeClientEvents {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrel.Vel.Dde")
    // The signals are sent to the conversation's owner alone, so they are stated here rather
    // than declared as Qt signals, which would be broadcast.
    Q_CLASSINFO("D-Bus Introspection",
        "<interface name=\"org.kestrel.Vel.Dde\">"
        "<method name=\"Connect\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"conversation\" type=\"u\" direction=\"out\"/></method>"
        "<method name=\"Disconnect\"><arg name=\"conversation\" type=\"u\" direction=\"in\"/>"
        "</method>"
        "<method name=\"Request\"><arg name=\"conversation\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"item\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"format\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"data\" type=\"s\" direction=\"out\"/></method>"
        "<method name=\"Poke\"><arg name=\"conversation\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"item\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"format\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"data\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"Execute\"><arg name=\"conversation\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"command\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"StartAdvise\"><arg name=\"conversation\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"item\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"format\" type=\"u\" direction=\"in\"/></method>"
        "<method name=\"StopAdvise\"><arg name=\"conversation\" type=\"u\" direction=\"in\"/>"
        "<arg name=\"item\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"format\" type=\"u\" direction=\"in\"/></method>"
        "<method name=\"WildConnect\"><arg name=\"topic\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"pairs\" type=\"a(ss)\" direction=\"out\"/></method>"
        "<signal name=\"Advise\"><arg name=\"conversation\" type=\"u\"/>"
        "<arg name=\"topic\" type=\"s\"/><arg name=\"item\" type=\"s\"/>"
        "<arg name=\"format\" type=\"u\"/><arg name=\"data\" type=\"s\"/></signal>"
        "<signal name=\"Disconnected\"><arg name=\"conversation\" type=\"u\"/></signal>"
        "</interface>")
public:
    // Serves the DDE instance instance on bus; baseName is the name asked for first.
    TDdeBusService(QDBusConnection bus, uint32_t instance, QString baseName = DdeBusService);
    ~TDdeBusService() override;

    // Registers the object and a name: baseName, or "baseName._<process id>" when another
    // program holds it. False when neither could be had.
    bool Start();
    // The name this program answers under; empty before Start or after a failed one.
    QString ServiceName() const { return OwnedName; }
    bool OwnsBaseName() const { return !OwnedName.isEmpty() && OwnedName == BaseName; }
    // Unique bus names with a client of the instance.
    size_t ClientCount() const { return Clients.size(); }

    // TDdeClientEvents
    void Advise(TDdeClient client, const TDdeAdvise& advise) override;
    void Disconnected(TDdeClient client, THConv conv) override;

public Q_SLOTS:
    Q_SCRIPTABLE uint Connect(const QString& topic);
    Q_SCRIPTABLE void Disconnect(uint conversation);
    Q_SCRIPTABLE QString Request(uint conversation, const QString& item, uint format);
    Q_SCRIPTABLE void Poke(
        uint conversation, const QString& item, uint format, const QString& data);
    Q_SCRIPTABLE void Execute(uint conversation, const QString& command);
    Q_SCRIPTABLE void StartAdvise(uint conversation, const QString& item, uint format);
    Q_SCRIPTABLE void StopAdvise(uint conversation, const QString& item, uint format);
    Q_SCRIPTABLE TDdeBusTopics WildConnect(const QString& topic);

private:
    // The instance and the caller's client, or null after an error reply.
    TDdeInstance* Library();
    TDdeClient Caller();
    bool IsOwnUser(const QString& name);
    void Forget(const QString& name);
    void WatchName(const QString& name);
    // Windows-1252 bytes of text of at most limit characters, or nullopt after an error reply.
    std::optional<std::string> ToCodePage(const QString& text, size_t limit);
    void NotProcessed();
    void SendToOwner(TDdeClient client, const char* member, const QVariantList& arguments);

    QDBusConnection Bus;
    uint32_t Instance;
    QString BaseName;
    QString OwnedName;
    bool ObjectRegistered = false;
    QDBusServiceWatcher* Watcher;
    std::map<QString, TDdeClient> Clients;
    std::map<TDdeClient, QString> Owners;
};
