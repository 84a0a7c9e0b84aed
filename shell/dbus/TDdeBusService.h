// The D-Bus transport of the DDE stand-in: the object /Vel with the interface
// org.kestrel.Vel.Dde on the session bus. Every caller's unique bus name is one client of the
// instance; its conversations end when that name leaves the bus, and only it may use them or
// hear their advise data. Calls arrive on the UI thread, text is converted to Windows-1252 here;
// execute strings travel as UTF-8, so their paths keep the file system's bytes. Changes that
// arrive while the user is in a dialog wait in a bounded queue and are served in order once
// the dialog is gone, or answered busy after a time limit.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/TDdeInstance.h"
#include "shell/dbus/DdeBusProtocol.h"

class QDBusServiceWatcher;
class TEditorTopic;
class TKDdeApplication;
class QTimer;

class TDdeBusService : public QObject, protected QDBusContext, public TDdeClientEvents {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrel.Vel.Dde")
    Q_PROPERTY(QString ServiceName READ ServiceName SCRIPTABLE true)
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
        "<property name=\"ServiceName\" type=\"s\" access=\"read\"/>"
        "</interface>")
public:
    // A held call's next try: the reply to send, or nullopt while the program is still busy.
    using TAttempt = std::function<std::optional<QDBusMessage>()>;

    // Changes waiting for the user at most; more are answered busy at once.
    static constexpr size_t MaxHeld = 64;
    enum class TKind { Read, Change };
    // A held call is answered busy after this long, within the callers' usual 30 s time-out.
    static constexpr std::chrono::milliseconds DefaultHoldLimit { 25000 };

    // Serves the instance of topic (which must outlive the service) on bus; baseName is the
    // name asked for first.
    TDdeBusService(QDBusConnection bus, TEditorTopic& topic, QString baseName = DdeBusService);
    // Ends every conversation with a Disconnected signal to its owner.
    ~TDdeBusService() override;

    // Registers the object and a name: baseName, or "baseName._<process id>" when another
    // program holds it; then it waits in the bus's queue for baseName and takes it over when
    // the holder leaves. False when no name could be had.
    bool Start();
    // Called whenever the name answered under changes (the queue handed baseName over).
    std::function<void(const QString&)> OnNameChanged;
    // The name this program answers under; empty before Start or after a failed one.
    QString ServiceName() const { return OwnedName; }
    bool OwnsBaseName() const { return !OwnedName.isEmpty() && OwnedName == BaseName; }
    // Unique bus names with a client of the instance.
    size_t ClientCount() const { return Clients.size(); }
    // Changes queued or waiting for the user.
    size_t HeldCount() const { return QueuedChanges; }
    void SetHoldLimit(std::chrono::milliseconds limit) { HoldLimit = limit; }
    // The application the changes go to (not owned): they are refused once it is closing, and
    // its view keeps the user's place while they run. Null: neither.
    void SetApplication(TKDdeApplication* application) { App = application; }

    // Queues call (its reply delayed) and serves it in turn: each caller's calls in the order
    // they came, the callers round-robin. A change is held while attempt says busy; a read's
    // attempt that answers nothing is not done and runs again after the events that came
    // meanwhile (a search in slices), and reads are served even while a change shows a dialog.
    void Hold(const QDBusMessage& call, TAttempt attempt, TKind kind = TKind::Change);
    // The same-user check of every caller, asked of the bus once per caller; sends the refusal
    // itself when false.
    bool MayCall(const QDBusMessage& call);
    // The callers that passed the check and are still on the bus: the only ones told of notes.
    const std::set<QString>& Callers() const { return Allowed; }
    void Send(const QDBusMessage& message) { Bus.send(message); }
    // Why a change must wait now, as the DDE server tells it; null when it may run.
    const char* BusyReason(const std::function<bool()>& applicationBusy) const;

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
    // The caller's client, or none after an error reply.
    TDdeClient Caller();
    bool IsOwnUser(const QString& name);
    void Forget(const QString& name);
    void WatchName(const QString& name);
    // Windows-1252 bytes of text of at most limit characters, or nullopt after an error reply.
    std::optional<std::string> ToCodePage(const QString& text, size_t limit);
    void NotProcessed();
    // The error reply for a transaction the library did not process, with its reason;
    // NoSuchNote when the note it was made for is gone, Unconvertible for a character.
    QDBusMessage Refusal(
        const QDBusMessage& call, bool noteGone = false, bool unconvertible = false) const;
    void SendToOwner(TDdeClient client, const char* member, const QVariantList& arguments);
    void ServeHeld();
    // One try of a change: refused once the program is closing, else attempt's answer.
    std::optional<QDBusMessage> Try(const QDBusMessage& call, const TAttempt& attempt);
    void HeldChanged();
    void NameAcquired(const QString& name);

    QDBusConnection Bus;
    TEditorTopic& Topic;
    TDdeInstance& Library;
    QString BaseName;
    QString OwnedName;
    QString OwnName; // the "._<pid>" name kept after taking the usual one over
    bool ObjectRegistered = false;
    QDBusServiceWatcher* Watcher;
    std::map<QString, TDdeClient> Clients;
    std::map<TDdeClient, QString> Owners;
    std::set<QString> Allowed;
    struct THeldCall {
        QDBusMessage Call;
        TAttempt Attempt;
        TKind Kind;
        std::chrono::steady_clock::time_point Deadline;
        bool Waited = false; // found the user busy once
    };
    std::optional<QDBusMessage> Serve(THeldCall& held);
    bool UserBusy() const;
    // Calls are served as they come until this, then queued till the event loop turns.
    std::chrono::steady_clock::time_point TurnEnds = std::chrono::steady_clock::now();
    bool TurnStarted = false;
    std::map<QString, std::deque<THeldCall>> Queues; // by sender
    std::deque<QString> Turns; // the senders with calls queued, next first
    size_t QueuedChanges = 0;
    size_t Waiting = 0;
    QTimer* HeldTimer;
    QTimer* ServeTimer;
    std::chrono::milliseconds HoldLimit = DefaultHoldLimit;
    bool Serving = false;
    TKDdeApplication* App = nullptr;
};

// The error reply that says the program is busy.
QDBusMessage BusyReply(const QDBusMessage& call);
// The error reply to a change that came after the user confirmed closing.
QDBusMessage ClosingReply(const QDBusMessage& call);
