// The names and types of the automation interface on the session bus, shared by the program's
// transport and velctl: the service, the object, the interface, its error names and the
// (service, topic) pairs a wild connection answers. Text on the bus is always Unicode.
#pragma once

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QList>
#include <QMetaType>
#include <QString>

inline constexpr const char* DdeBusService = "org.kestrel.Vel";
inline constexpr const char* DdeBusPath = "/Vel";
inline constexpr const char* DdeBusInterface = "org.kestrel.Vel.Dde";

// The server did not process the transaction (unknown topic or item, refused, not the caller's
// conversation).
inline constexpr const char* DdeBusNotProcessed = "org.kestrel.Vel.Dde.Error.NotProcessed";
// Text with a character that Windows-1252 cannot hold; nothing was sent to the server.
inline constexpr const char* DdeBusUnconvertible = "org.kestrel.Vel.Dde.Error.Unconvertible";
// Text longer than a transaction may carry.
inline constexpr const char* DdeBusTooLarge = "org.kestrel.Vel.Dde.Error.TooLarge";
// The user is in a dialog of the program and did not finish in time; try again later.
inline constexpr const char* DdeBusBusy = "org.kestrel.Vel.Error.Busy";
// The conversation is not the caller's, or it has ended.
inline constexpr const char* DdeBusNoConversation = "org.kestrel.Vel.Error.NoConversation";
// The program refused the change; the message says why ("Refused: no current note").
inline constexpr const char* DdeBusRefused = "org.kestrel.Vel.Error.Refused";
// The user confirmed closing Vel (or the document is being replaced): the change was not made.
inline constexpr const char* DdeBusClosing = "org.kestrel.Vel.Error.Closing";
// A note title of the scripting interface that no note has.
inline constexpr const char* DdeBusNoSuchNote = "org.kestrel.Vel.Error.NoSuchNote";

// The stateless scripting interface on the same object.
inline constexpr const char* NotesBusInterface = "org.kestrel.Vel.Notes";

// The CF_TEXT clipboard format, the only one the program's items have.
inline constexpr unsigned DdeBusText = 1;

struct TDdeBusTopic {
    QString Service;
    QString Topic;
};
using TDdeBusTopics = QList<TDdeBusTopic>;
Q_DECLARE_METATYPE(TDdeBusTopic)
Q_DECLARE_METATYPE(TDdeBusTopics)

inline QDBusArgument& operator<<(QDBusArgument& out, const TDdeBusTopic& pair)
{
    out.beginStructure();
    out << pair.Service << pair.Topic;
    out.endStructure();
    return out;
}

inline const QDBusArgument& operator>>(const QDBusArgument& in, TDdeBusTopic& pair)
{
    in.beginStructure();
    in >> pair.Service >> pair.Topic;
    in.endStructure();
    return in;
}

// Once per process before the first call that carries the pairs.
inline void RegisterDdeBusTypes()
{
    qDBusRegisterMetaType<TDdeBusTopic>();
    qDBusRegisterMetaType<TDdeBusTopics>();
}
