#include "shell/dbus/OtherVels.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <functional>

#include "document/FileSafety.h"
#include "shell/dbus/DdeBusProtocol.h"

namespace {

// A Vel busy in a dialog answers later or not at all; opening must not hang on it.
constexpr int AskTimeoutMs = 1500;

bool IsVelName(const QString& name, const QString& base)
{
    return name == base || name.startsWith(base + QLatin1String("._"));
}

QDBusMessage NotesCall(const QString& name, const char* method)
{
    return QDBusMessage::createMethodCall(name, QString::fromLatin1(DdeBusPath),
        QString::fromLatin1(NotesBusInterface), QString::fromLatin1(method));
}

// The bus name of the first other Vel whose document's path (empty when untitled) satisfies
// found; empty when none does.
QString FirstOtherVel(
    QDBusConnection bus, const std::function<bool(const std::string& theirs)>& found)
{
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return {};
    const QDBusReply<QStringList> listed = names->registeredServiceNames();
    if (!listed.isValid())
        return {};
    const QString base = QString::fromLatin1(DdeBusService);
    const QString self = bus.baseService();
    for (const QString& name : listed.value()) {
        if (!IsVelName(name, base))
            continue;
        // One's own names lead back to oneself.
        const QDBusReply<QString> owner = names->serviceOwner(name);
        if (!owner.isValid() || owner.value() == self)
            continue;
        const QDBusReply<QString> open
            = bus.call(NotesCall(name, "DocumentPath"), QDBus::Block, AskTimeoutMs);
        if (open.isValid() && found(QFile::encodeName(open.value()).toStdString()))
            return name;
    }
    return {};
}

} // namespace

QString OtherVelHolding(QDBusConnection bus, const std::string& path)
{
    if (path.empty())
        return {};
    return FirstOtherVel(bus, [&](const std::string& theirs) {
        return !theirs.empty() && (theirs == path || SameFile(theirs, path));
    });
}

bool OtherVelMayWrite(QDBusConnection bus, const std::string& copy)
{
    // A titled document's copy is named from its path; an untitled one's holds the writer's
    // process number, which FindLeftCopies checks itself.
    return !FirstOtherVel(bus, [&](const std::string& theirs) {
        return !theirs.empty() && AutosaveName(theirs) == copy;
    }).isEmpty();
}

bool PresentOtherVel(QDBusConnection bus, const QString& name)
{
    const QDBusMessage reply = bus.call(NotesCall(name, "Present"), QDBus::Block, AskTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
