#include "shell/dbus/TNotesBusAdaptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <functional>
#include <vector>

#include "dde/DdeServer.h"
#include "document/TVelDocument.h"
#include "document/TView.h"
#include "platform/CodePage.h"
#include "shell/dbus/DdeBusProtocol.h"
#include "shell/dbus/TDdeBusService.h"

QDBusArgument& operator<<(QDBusArgument& out, const TNotesBusMatch& match)
{
    out.beginStructure();
    out << match.Note << match.Position << match.Title;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TNotesBusMatch& match)
{
    in.beginStructure();
    in >> match.Note >> match.Position >> match.Title;
    in.endStructure();
    return in;
}

namespace {

QString Unicode(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Tells the adaptor which notes changed. It keeps the titles in list order, so a deleted or
// renamed note is named by the title it had, and the text of the note in the editor, so a
// commit of typed text is seen.
class TNoteChangeWatcher : public TView {
public:
    TNoteChangeWatcher(TVelDocument& document, TKDdeApplication& app,
        std::function<void(const std::string&)> changed)
        : TView(document)
        , Doc(document)
        , App(app)
        , Changed(std::move(changed))
    {
        Reload();
    }

    bool Notify(int event, std::intptr_t item) override
    {
        switch (event) {
        case TVelDocument::vnNoteAdded:
            if (const TVelNote* note = Doc.GetNote(int(item))) {
                Titles.insert(Titles.begin() + item, note->Title());
                Changed(note->Title());
            }
            break;
        case TVelDocument::vnNoteDeleted:
            if (item >= 0 && size_t(item) < Titles.size()) {
                const std::string title = std::move(Titles[item]);
                Titles.erase(Titles.begin() + item);
                Changed(title);
            }
            break;
        case TVelDocument::vnNoteMoved: {
            const auto* move = reinterpret_cast<const TVelDocument::TNoteMove*>(item);
            const TVelNote* note = Doc.GetNote(move->New);
            if (!note || move->Old < 0 || size_t(move->Old) >= Titles.size())
                break;
            const std::string old = std::move(Titles[move->Old]);
            Titles.erase(Titles.begin() + move->Old);
            Titles.insert(Titles.begin() + move->New, note->Title());
            if (old != note->Title())
                Changed(old);
            Changed(note->Title());
            break;
        }
        case TVelDocument::vnNotesReloaded:
            Reload();
            break;
        case TVelDocument::vnDirtyChanged:
            TextOfCurrent();
            break;
        default:
            break;
        }
        // The watcher holds no edits of its own.
        return event != vnIsDirty;
    }

    // A note whose text was set without passing through the editor.
    void Refresh() { Watched = nullptr; }

private:
    void Reload()
    {
        Titles.clear();
        for (const TVelNote* note : Doc.GetNotes())
            Titles.push_back(note->Title());
        Watched = nullptr;
    }

    void TextOfCurrent()
    {
        const TVelNote* note
            = App.CurrentDocument() == &Doc ? Doc.GetNote(App.CurrentNote()) : nullptr;
        const size_t hash = note ? std::hash<std::string>()(note->Text()) : 0;
        if (note && note == Watched && hash != WatchedHash)
            Changed(note->Title());
        Watched = note;
        WatchedHash = hash;
    }

    TVelDocument& Doc;
    TKDdeApplication& App;
    std::function<void(const std::string&)> Changed;
    std::vector<std::string> Titles;
    const TVelNote* Watched = nullptr;
    size_t WatchedHash = 0;
};

TNotesBusAdaptor::TNotesBusAdaptor(
    TDdeBusService& service, TKDdeApplication& application, std::function<void()> present)
    : QDBusAbstractAdaptor(&service)
    , Service(service)
    , App(application)
    , Notes(application)
    , PresentWindow(std::move(present))
{
    qDBusRegisterMetaType<TNotesBusMatch>();
    qDBusRegisterMetaType<TNotesBusMatches>();
    WatchDocument(App.CurrentDocument());
}

TNotesBusAdaptor::~TNotesBusAdaptor() = default;

void TNotesBusAdaptor::WatchDocument(TVelDocument* document)
{
    Watcher.reset();
    if (document)
        Watcher = std::make_unique<TNoteChangeWatcher>(
            *document, App, [this](const std::string& title) { emit NoteChanged(Unicode(title)); });
}

void TNotesBusAdaptor::Refuse(const QDBusMessage& call, const QString& name, const QString& reason)
{
    call.setDelayedReply(true);
    Service.Send(call.createErrorReply(name, reason));
}

std::optional<std::string> TNotesBusAdaptor::ToCodePage(
    const QString& text, const QDBusMessage& call)
{
    (void)call; // notes hold any text the bus carries
    return text.toStdString();
}

QStringList TNotesBusAdaptor::ListTitles(const QDBusMessage& call)
{
    QStringList titles;
    if (!Service.MayCall(call))
        return titles;
    for (const std::string& title : Notes.ListTitles())
        titles.push_back(Unicode(title));
    return titles;
}

QString TNotesBusAdaptor::GetNote(const QString& title, const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    const std::optional<std::string> bytes = ToCodePage(title, call);
    if (!bytes)
        return {};
    const std::optional<std::string> text = Notes.GetNote(*bytes);
    if (!text) {
        Refuse(call, QString::fromLatin1(DdeBusNoSuchNote),
            QStringLiteral("No note is titled %1.").arg(title));
        return {};
    }
    return Unicode(*text);
}

void TNotesBusAdaptor::Change(const QDBusMessage& call, TChange change, bool answerPosition)
{
    if (!Service.MayCall(call))
        return;
    call.setDelayedReply(true);
    Service.Hold(call,
        [this, call, change = std::move(change), answerPosition]() -> std::optional<QDBusMessage> {
            if (BusyReason([this] { return App.IsBusy(); }))
                return std::nullopt;
            const TNotesScripting::TOutcome outcome = change();
            switch (outcome.Refusal) {
            case TNotesScripting::TRefusal::None:
                return answerPosition ? call.createReply(QVariant(outcome.Position))
                                      : call.createReply();
            case TNotesScripting::TRefusal::NoSuchNote:
                return call.createErrorReply(
                    QString::fromLatin1(DdeBusNoSuchNote), QString::fromStdString(outcome.Reason));
            case TNotesScripting::TRefusal::Refused:
                break;
            }
            return call.createErrorReply(
                QString::fromLatin1(DdeBusRefused), QString::fromStdString(outcome.Reason));
        });
}

void TNotesBusAdaptor::SetNote(const QString& title, const QString& text, const QDBusMessage& call)
{
    std::optional<std::string> name = ToCodePage(title, call);
    std::optional<std::string> bytes = name ? ToCodePage(text, call) : std::nullopt;
    if (!bytes)
        return;
    Change(call, [this, name = std::move(*name), bytes = std::move(*bytes)] {
        TNotesScripting::TOutcome outcome = Notes.SetNote(name, bytes);
        // The text did not pass through the editor, so it is announced here.
        if (outcome.Ok() && outcome.Position >= 0) {
            if (Watcher)
                Watcher->Refresh();
            emit NoteChanged(Unicode(name));
        }
        return outcome;
    });
}

int TNotesBusAdaptor::AddNote(const QString& title, const QString& text, const QDBusMessage& call)
{
    std::optional<std::string> name = ToCodePage(title, call);
    std::optional<std::string> bytes = name ? ToCodePage(text, call) : std::nullopt;
    if (!bytes)
        return -1;
    Change(
        call,
        [this, name = std::move(*name), bytes = std::move(*bytes)] {
            return Notes.AddNote(name, bytes);
        },
        true);
    return -1;
}

void TNotesBusAdaptor::DeleteNote(const QString& title, const QDBusMessage& call)
{
    std::optional<std::string> name = ToCodePage(title, call);
    if (name)
        Change(call, [this, name = std::move(*name)] { return Notes.DeleteNote(name); });
}

void TNotesBusAdaptor::RenameNote(
    const QString& oldTitle, const QString& newTitle, const QDBusMessage& call)
{
    std::optional<std::string> from = ToCodePage(oldTitle, call);
    std::optional<std::string> to = from ? ToCodePage(newTitle, call) : std::nullopt;
    if (to)
        Change(call, [this, from = std::move(*from), to = std::move(*to)] {
            return Notes.RenameNote(from, to);
        });
}

TNotesBusMatches TNotesBusAdaptor::Search(
    const QString& pattern, bool regex, bool ignoreCase, const QDBusMessage& call)
{
    TNotesBusMatches matches;
    if (!Service.MayCall(call))
        return matches;
    const std::optional<std::string> bytes = ToCodePage(pattern, call);
    if (!bytes)
        return matches;
    const auto found = Notes.Search(*bytes, regex, ignoreCase);
    if (!found) {
        Refuse(call, QString::fromLatin1(DdeBusRefused),
            QStringLiteral("Refused: the regular expression does not compile"));
        return matches;
    }
    for (const TNotesScripting::TMatch& match : *found)
        matches.push_back({ match.Note, match.Position, Unicode(match.Title) });
    return matches;
}

QString TNotesBusAdaptor::DocumentPath(const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    const TVelDocument* doc = App.CurrentDocument();
    return doc ? QFile::decodeName(QByteArray::fromStdString(doc->GetDocPath())) : QString();
}

void TNotesBusAdaptor::Present(const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return;
    if (PresentWindow)
        PresentWindow();
}
