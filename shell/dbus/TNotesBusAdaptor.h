// The interface org.kestrel.Vel.Notes on /Vel: whole notes by id or by title, one stateless
// call each, for scripts that have no conversation to keep (gdbus call). Reads are answered at
// once; changes wait for the user like the Editor topic's, through the transport's queue, bound
// to the note they named when they came. The signals NoteAdded, NoteRemoved and NoteChanged
// carry a note's id and title, never its text, once per change by the window, a client or a
// reload; they go only to the peers that called the interface and passed its same-user check.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "dde/TNotesScripting.h"

class TDdeBusService;
class TNoteChangeWatcher;
class TVelDocument;

struct TNotesBusMatch {
    int Note = 0;
    int Position = 0;
    QString Title;
};
using TNotesBusMatches = QList<TNotesBusMatch>;
Q_DECLARE_METATYPE(TNotesBusMatch)
Q_DECLARE_METATYPE(TNotesBusMatches)
QDBusArgument& operator<<(QDBusArgument& out, const TNotesBusMatch& match);
const QDBusArgument& operator>>(const QDBusArgument& in, TNotesBusMatch& match);

struct TNotesBusNote {
    uint Id = 0;
    QString Title;
};
using TNotesBusNotes = QList<TNotesBusNote>;
Q_DECLARE_METATYPE(TNotesBusNote)
Q_DECLARE_METATYPE(TNotesBusNotes)
QDBusArgument& operator<<(QDBusArgument& out, const TNotesBusNote& note);
const QDBusArgument& operator>>(const QDBusArgument& in, TNotesBusNote& note);

// The interface as it is introspected; resources/dbus/org.kestrel.Vel.Notes.xml holds the same.
#define VEL_NOTES_INTROSPECTION                                                                    \
    "<interface name=\"org.kestrel.Vel.Notes\">"                                                   \
    "<method name=\"ListTitles\"><arg name=\"titles\" type=\"as\" direction=\"out\"/></method>"    \
    "<method name=\"ListNotes\"><arg name=\"notes\" type=\"a(us)\" direction=\"out\"/></method>"   \
    "<method name=\"GetNote\"><arg name=\"title\" type=\"s\" direction=\"in\"/>"                   \
    "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"                                   \
    "<method name=\"GetNoteById\"><arg name=\"id\" type=\"u\" direction=\"in\"/>"                  \
    "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"                                   \
    "<method name=\"SetNote\"><arg name=\"title\" type=\"s\" direction=\"in\"/>"                   \
    "<arg name=\"text\" type=\"s\" direction=\"in\"/></method>"                                    \
    "<method name=\"SetNoteById\"><arg name=\"id\" type=\"u\" direction=\"in\"/>"                  \
    "<arg name=\"text\" type=\"s\" direction=\"in\"/></method>"                                    \
    "<method name=\"AddNote\"><arg name=\"title\" type=\"s\" direction=\"in\"/>"                   \
    "<arg name=\"text\" type=\"s\" direction=\"in\"/>"                                             \
    "<arg name=\"position\" type=\"i\" direction=\"out\"/></method>"                               \
    "<method name=\"DeleteNote\"><arg name=\"title\" type=\"s\" direction=\"in\"/></method>"       \
    "<method name=\"DeleteNoteById\"><arg name=\"id\" type=\"u\" direction=\"in\"/></method>"      \
    "<method name=\"RenameNote\"><arg name=\"oldTitle\" type=\"s\" direction=\"in\"/>"             \
    "<arg name=\"newTitle\" type=\"s\" direction=\"in\"/></method>"                                \
    "<method name=\"RenameNoteById\"><arg name=\"id\" type=\"u\" direction=\"in\"/>"               \
    "<arg name=\"newTitle\" type=\"s\" direction=\"in\"/></method>"                                \
    "<method name=\"Search\"><arg name=\"pattern\" type=\"s\" direction=\"in\"/>"                  \
    "<arg name=\"regex\" type=\"b\" direction=\"in\"/>"                                            \
    "<arg name=\"ignoreCase\" type=\"b\" direction=\"in\"/>"                                       \
    "<arg name=\"matches\" type=\"a(iis)\" direction=\"out\"/></method>"                           \
    "<method name=\"SearchPage\"><arg name=\"pattern\" type=\"s\" direction=\"in\"/>"              \
    "<arg name=\"regex\" type=\"b\" direction=\"in\"/>"                                            \
    "<arg name=\"ignoreCase\" type=\"b\" direction=\"in\"/>"                                       \
    "<arg name=\"skip\" type=\"u\" direction=\"in\"/>"                                             \
    "<arg name=\"matches\" type=\"a(iis)\" direction=\"out\"/>"                                    \
    "<arg name=\"truncated\" type=\"b\" direction=\"out\"/></method>"                              \
    "<method name=\"Present\"/>"                                                                   \
    "<method name=\"DocumentPath\"><arg name=\"path\" type=\"s\" direction=\"out\"/></method>"     \
    "<signal name=\"NoteAdded\"><arg name=\"id\" type=\"u\"/><arg name=\"title\" type=\"s\"/>"     \
    "</signal>"                                                                                    \
    "<signal name=\"NoteRemoved\"><arg name=\"id\" type=\"u\"/><arg name=\"title\" type=\"s\"/>"   \
    "</signal>"                                                                                    \
    "<signal name=\"NoteChanged\"><arg name=\"id\" type=\"u\"/><arg name=\"title\" type=\"s\"/>"   \
    "</signal>"                                                                                    \
    "</interface>"

class TNotesBusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrel.Vel.Notes")
    // Stated here: the signals are sent to the callers alone, and the answers have names.
    Q_CLASSINFO("D-Bus Introspection", VEL_NOTES_INTROSPECTION)
public:
    // Lives as a child of service, whose object it adds the interface to; present raises the
    // main window.
    TNotesBusAdaptor(
        TDdeBusService& service, TKDdeApplication& application, std::function<void()> present = {});
    ~TNotesBusAdaptor() override;

    // Follows the open document for the signals; called whenever a new one is shown.
    void WatchDocument(TVelDocument* document);

    // Each slot takes the call last, so a change can be answered once it has been made.
public Q_SLOTS:
    QStringList ListTitles(const QDBusMessage& call);
    TNotesBusNotes ListNotes(const QDBusMessage& call);
    QString GetNote(const QString& title, const QDBusMessage& call);
    QString GetNoteById(uint id, const QDBusMessage& call);
    void SetNote(const QString& title, const QString& text, const QDBusMessage& call);
    void SetNoteById(uint id, const QString& text, const QDBusMessage& call);
    int AddNote(const QString& title, const QString& text, const QDBusMessage& call);
    void DeleteNote(const QString& title, const QDBusMessage& call);
    void DeleteNoteById(uint id, const QDBusMessage& call);
    void RenameNote(const QString& oldTitle, const QString& newTitle, const QDBusMessage& call);
    void RenameNoteById(uint id, const QString& newTitle, const QDBusMessage& call);
    TNotesBusMatches Search(
        const QString& pattern, bool regex, bool ignoreCase, const QDBusMessage& call);
    TNotesBusMatches SearchPage(
        const QString& pattern, bool regex, bool ignoreCase, uint skip, const QDBusMessage& call);
    void Present(const QDBusMessage& call);
    // The open document's file as the file system names it; empty while it has none.
    QString DocumentPath(const QDBusMessage& call);

private:
    using TChange = std::function<TNotesScripting::TOutcome()>;
    // The UTF-8 of text a note takes, or nullopt after the error reply.
    std::optional<std::string> ToNoteText(const QString& text, const QDBusMessage& call);
    // True when text is within what a note holds, else false after the TooLarge reply.
    bool Fits(const QString& text, const QDBusMessage& call);
    // Runs change once the user is done, then answers with its outcome.
    void Change(const QDBusMessage& call, TChange change, bool answerPosition = false);
    void Refuse(const QDBusMessage& call, const QString& name, const QString& reason);
    // A note named by title: bound by its id at arrival when it exists then.
    TChange ByTitle(std::string title, std::function<TNotesScripting::TOutcome(uint32_t)> byId,
        std::function<TNotesScripting::TOutcome(const std::string&)> byTitle);
    void Announce(const char* member, uint32_t id, const std::string& title);
    // Answers with the matches; with skip, also whether more follow (SearchPage).
    void Matches(const QString& pattern, bool regex, bool ignoreCase, std::optional<size_t> skip,
        const QDBusMessage& call);
    // How long a search runs before the events that came meanwhile are served.
    static constexpr std::chrono::milliseconds SearchSlice { 10 };
    // Answers call in turn with the caller's changes.
    void Read(const QDBusMessage& call, std::function<QDBusMessage()> answer);

    TDdeBusService& Service;
    TKDdeApplication& App;
    TNotesScripting Notes;
    std::function<void()> PresentWindow;
    std::unique_ptr<TNoteChangeWatcher> Watcher;
};
