// The interface org.kestrel.Vel.Notes on /Vel: whole notes by title, one stateless call each,
// for scripts that have no conversation to keep (gdbus call). Reads are answered at once;
// changes wait for the user like the Editor topic's, through the transport's queue. The signal
// NoteChanged names every note added, deleted, renamed or given new text, by the window or by
// any client. Titles that occur twice name the first in list order.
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

class TNotesBusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrel.Vel.Notes")
public:
    // Lives as a child of service, whose object it adds the interface to; present raises the
    // main window.
    TNotesBusAdaptor(
        TDdeBusService& service, TKDdeApplication& application, std::function<void()> present = {});
    ~TNotesBusAdaptor() override;

    // Follows the open document for NoteChanged; called whenever a new one is shown.
    void WatchDocument(TVelDocument* document);

    // Each slot takes the call last, so a change can be answered once it has been made.
public Q_SLOTS:
    QStringList ListTitles(const QDBusMessage& call);
    QString GetNote(const QString& title, const QDBusMessage& call);
    void SetNote(const QString& title, const QString& text, const QDBusMessage& call);
    int AddNote(const QString& title, const QString& text, const QDBusMessage& call);
    void DeleteNote(const QString& title, const QDBusMessage& call);
    void RenameNote(const QString& oldTitle, const QString& newTitle, const QDBusMessage& call);
    TNotesBusMatches Search(
        const QString& pattern, bool regex, bool ignoreCase, const QDBusMessage& call);
    void Present(const QDBusMessage& call);
    // The open document's file as the file system names it; empty while it has none.
    QString DocumentPath(const QDBusMessage& call);

Q_SIGNALS:
    void NoteChanged(const QString& title);

private:
    using TChange = std::function<TNotesScripting::TOutcome()>;
    // Windows-1252 bytes of text, or nullopt after the error reply.
    std::optional<std::string> ToCodePage(const QString& text, const QDBusMessage& call);
    // Runs change once the user is done, then answers with its outcome.
    void Change(const QDBusMessage& call, TChange change, bool answerPosition = false);
    void Refuse(const QDBusMessage& call, const QString& name, const QString& reason);

    TDdeBusService& Service;
    TKDdeApplication& App;
    TNotesScripting Notes;
    std::function<void()> PresentWindow;
    std::unique_ptr<TNoteChangeWatcher> Watcher;
};
