/*
 * Serves the notes over D-Bus. A slot checks its caller with MayCall, converts its arguments to
 * UTF-8 and hands Service.Hold a closure that builds the reply later, so the value the slot itself
 * returns is only a placeholder. Reads, changes and searches share that queue; a closure that
 * yields nullopt is not finished and is tried again. Present alone acts directly. Apart from the
 * calls, a watcher on the current document turns its events into signals, which Announce sends to
 * each peer listed by Service.Callers().
 */
#include "shell/dbus/TNotesBusAdaptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <functional>
#include <unordered_map>
#include <vector>

#include "dde/DdeServer.h"
#include "dde/EditorTopic.h"
#include "dde/ScriptNotes.h"
#include "document/TVelDocument.h"
#include "document/TView.h"
#include "platform/CodePage.h"
#include "shell/dbus/DdeBusProtocol.h"
#include "shell/dbus/TDdeBusService.h"

// The order of the fields is the wire format: int, int, string, the (iis) of the introspection
// text. A change here must be made in the reading operator and in that text too.
QDBusArgument& operator<<(QDBusArgument& out, const TNotesBusMatch& match)
{
    // Without the structure around them, the three fields would be written as separate values and
    // not as one element of the array.
    out.beginStructure();
    out << match.Note << match.Position << match.Title;
    out.endStructure();
    return out;
}

// Reads the fields in the order they were written; QDBusArgument takes them by position, not by
// name.
const QDBusArgument& operator>>(const QDBusArgument& in, TNotesBusMatch& match)
{
    in.beginStructure();
    in >> match.Note >> match.Position >> match.Title;
    in.endStructure();
    return in;
}

// Written as (us), the element type ListNotes declares; Id must stay unsigned to match the u.
QDBusArgument& operator<<(QDBusArgument& out, const TNotesBusNote& note)
{
    out.beginStructure();
    out << note.Id << note.Title;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TNotesBusNote& note)
{
    in.beginStructure();
    in >> note.Id >> note.Title;
    in.endStructure();
    return in;
}

namespace {

// The length is passed along because a string_view need not end in a null byte. Bytes that are not
// valid UTF-8 come out as replacement characters, not as a failure.
QString Unicode(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Tells the adaptor of every change to the notes, by id and title. It keeps the ids and titles
// in list order, so a deleted or renamed note is named as it was, and a reload is told as the
// notes that went and came.
class TNoteChangeWatcher : public TView {
public:
    using TAnnounce = std::function<void(const char*, uint32_t, const std::string&)>;

    TNoteChangeWatcher(TVelDocument& document, TAnnounce announce)
        : TView(document)
        , Doc(document)
        , Announce(std::move(announce))
    {
        // Taken on attaching, so the notes already there are not announced, yet a later deletion
        // can still name them.
        Known = Current();
    }

    // What item holds depends on the event: a list index for an added, deleted or changed note, a
    // pointer to a TNoteMove for a moved one. A reload does not use it.
    bool Notify(int event, std::intptr_t item) override
    {
        switch (event) {
        case TVelDocument::vnNoteAdded:
            // The note is already in the document at this index. Inserting at the same index keeps
            // Known parallel to the list: A, B with a note N added at 1 becomes A, N, B.
            if (const TVelNote* note = Doc.GetNote(int(item))) {
                Known.insert(Known.begin() + item, { note->Serial(), note->Title() });
                Announce("NoteAdded", note->Serial(), note->Title());
            }
            break;
        case TVelDocument::vnNoteDeleted:
            // The title comes from Known and not from the document, which need not hold the note
            // any longer. An index outside Known is ignored.
            if (item >= 0 && size_t(item) < Known.size()) {
                // Moved out before the erase, which would otherwise destroy the title that is
                // still to be announced.
                const TEntry gone = std::move(Known[item]);
                Known.erase(Known.begin() + item);
                Announce("NoteRemoved", gone.Id, gone.Title);
            }
            break;
        case TVelDocument::vnNoteMoved: {
            const auto* move = reinterpret_cast<const TVelDocument::TNoteMove*>(item);
            // Looked up at New, so the move has already been made in the document when this event
            // comes.
            const TVelNote* note = Doc.GetNote(move->New);
            if (!note || move->Old < 0 || size_t(move->Old) >= Known.size())
                break;
            // New counts positions after the note has been taken out, so the erase must come
            // first. With A, B, C and a move from 0 to 2, the erase leaves B, C and the insert
            // gives B, C, A. The title is read afresh from the note, so one that changed with the
            // move is stored too.
            Known.erase(Known.begin() + move->Old);
            Known.insert(Known.begin() + move->New, { note->Serial(), note->Title() });
            Announce("NoteChanged", note->Serial(), note->Title());
            break;
        }
        case TVelDocument::vnNoteChanged:
            if (const TVelNote* note = Doc.GetNote(int(item)))
                Announce("NoteChanged", note->Serial(), note->Title());
            break;
        case TVelDocument::vnNotesReloaded:
            Reloaded();
            break;
        default:
            break;
        }
        // The watcher holds no edits of its own.
        return event != vnIsDirty;
    }

private:
    // A copy of what a signal needs, independent of the note's lifetime.
    struct TEntry {
        uint32_t Id;
        std::string Title;
    };

    // Lists the entries in the document's order, since Notify finds them by index.
    std::vector<TEntry> Current() const
    {
        std::vector<TEntry> entries;
        entries.reserve(Doc.NoteCount());
        for (const TVelNote* note : Doc.GetNotes())
            entries.push_back({ note->Serial(), note->Title() });
        return entries;
    }

    // The notes kept through a reload are silent; the rest went or came.
    void Reloaded()
    {
        // Compares by id, not by index. With Known holding 1 "A", 2 "B" and the document now 2
        // "C", 3 "D", it announces 1 "A" removed, then 2 "C" changed, then 3 "D" added.
        std::vector<TEntry> now = Current();
        // The values point at the titles inside Known, so Known must stay untouched until the last
        // comparison is done.
        std::unordered_map<uint32_t, const std::string*> before;
        for (const TEntry& entry : Known)
            before.emplace(entry.Id, &entry.Title);
        std::unordered_map<uint32_t, bool> after;
        for (const TEntry& entry : now)
            after.emplace(entry.Id, true);
        // Removals are told first, in the old order, with the titles the notes had before the
        // reload.
        for (const TEntry& entry : Known)
            if (!after.contains(entry.Id))
                Announce("NoteRemoved", entry.Id, entry.Title);
        // A note with a known id is announced only when its title differs; its text is not
        // compared.
        for (const TEntry& entry : now) {
            const auto old = before.find(entry.Id);
            if (old == before.end())
                Announce("NoteAdded", entry.Id, entry.Title);
            else if (*old->second != entry.Title)
                Announce("NoteChanged", entry.Id, entry.Title);
        }
        // Replaced last, because before points into the old entries.
        Known = std::move(now);
    }

    // Held by reference: the document must outlive each use the watcher makes of it.
    TVelDocument& Doc;
    TAnnounce Announce;
    // Parallel to the document's list, index for index; the add, delete and move events rely on
    // it.
    std::vector<TEntry> Known;
};

TNotesBusAdaptor::TNotesBusAdaptor(
    TDdeBusService& service, TKDdeApplication& application, std::function<void()> present)
    : QDBusAbstractAdaptor(&service)
    , Service(service)
    , App(application)
    , Notes(application)
    , PresentWindow(std::move(present))
{
    // QtDBus can marshal a custom type only once it is registered, so this comes before any reply.
    // The lists need their own registration, as the replies carry them whole.
    qDBusRegisterMetaType<TNotesBusMatch>();
    qDBusRegisterMetaType<TNotesBusMatches>();
    qDBusRegisterMetaType<TNotesBusNote>();
    qDBusRegisterMetaType<TNotesBusNotes>();
    // A document already open at this point is followed from the start; without one, this leaves
    // no watcher.
    WatchDocument(App.CurrentDocument());
}

// Defined here because the unique_ptr needs the complete TNoteChangeWatcher to delete it, and the
// header only declares that class.
TNotesBusAdaptor::~TNotesBusAdaptor() = default;

void TNotesBusAdaptor::WatchDocument(TVelDocument* document)
{
    // The old watcher goes before a new one is attached, so at most one announces at a time. With
    // a null document there is none, and no signals go out.
    Watcher.reset();
    if (document)
        Watcher = std::make_unique<TNoteChangeWatcher>(
            *document, [this](const char* member, uint32_t id, const std::string& title) {
                Announce(member, id, title);
            });
}

// Sends a separate targeted signal to each caller in place of a broadcast, so other peers on the
// bus do not receive the titles. With no callers nothing is sent.
void TNotesBusAdaptor::Announce(const char* member, uint32_t id, const std::string& title)
{
    const QString shown = Unicode(title);
    for (const QString& peer : Service.Callers()) {
        QDBusMessage signal
            = QDBusMessage::createTargetedSignal(peer, QString::fromLatin1(DdeBusPath),
                QString::fromLatin1(NotesBusInterface), QString::fromLatin1(member));
        // The id and title must keep this order and these types, u and s, to match the declared
        // signals.
        signal.setArguments({ QVariant::fromValue(uint(id)), shown });
        Service.Send(signal);
    }
}

void TNotesBusAdaptor::Refuse(const QDBusMessage& call, const QString& name, const QString& reason)
{
    // Tells QtDBus not to reply by itself when the slot returns; otherwise the caller would get
    // the slot's placeholder besides this error.
    call.setDelayedReply(true);
    Service.Send(call.createErrorReply(name, reason));
}

// Gives a value for any text. The callers still test for nullopt, and on it they return without
// queuing anything.
std::optional<std::string> TNotesBusAdaptor::ToNoteText(
    const QString& text, const QDBusMessage& call)
{
    (void)call; // notes hold any text the bus carries
    return text.toStdString();
}

// The limit counts UTF-8 bytes, and a text of exactly that size fits. A text of 1000 units takes
// at most 3000 bytes; a surrogate pair takes four bytes for its two units, so the bound holds
// there too. Only a text that might exceed the limit is converted and measured.
bool TNotesBusAdaptor::Fits(const QString& text, const QDBusMessage& call)
{
    // A UTF-16 unit takes at most three UTF-8 bytes: most texts need no converting to tell.
    if (size_t(text.size()) * 3 <= EditorTextLimit
        || size_t(text.toUtf8().size()) <= EditorTextLimit)
        return true;
    Refuse(call, QString::fromLatin1(DdeBusTooLarge),
        QStringLiteral("The text is longer than %1 characters.").arg(qulonglong(EditorTextLimit)));
    return false;
}

void TNotesBusAdaptor::Read(const QDBusMessage& call, std::function<QDBusMessage()> answer)
{
    // In turn with the caller's changes, so a read after a change sees it.
    call.setDelayedReply(true);
    // The answer is always wrapped as a finished reply, so a read completes at its first attempt.
    // Unlike Change, it does not ask whether the user is busy.
    Service.Hold(
        call, [answer = std::move(answer)] { return std::optional<QDBusMessage>(answer()); },
        TDdeBusService::TKind::Read);
}

QStringList TNotesBusAdaptor::ListTitles(const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    // The call is captured by value, since the slot's reference does not last until the closure
    // runs.
    Read(call, [this, call] {
        QStringList titles;
        for (const std::string& title : Notes.ListTitles())
            titles.push_back(Unicode(title));
        return call.createReply(titles);
    });
    return {};
}

TNotesBusNotes TNotesBusAdaptor::ListNotes(const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    Read(call, [this, call] {
        TNotesBusNotes notes;
        for (const TNotesScripting::TListed& note : Notes.ListNotes())
            notes.push_back({ uint(note.Id), Unicode(note.Title) });
        // Wrapped in a QVariant so that the list travels as one a(us) argument.
        return call.createReply(QVariant::fromValue(notes));
    });
    return {};
}

QString TNotesBusAdaptor::GetNote(const QString& title, const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    std::optional<std::string> bytes = ToNoteText(title, call);
    if (!bytes)
        return {};
    // The title is looked up when the read's turn comes, not on arrival, so a change queued
    // earlier by the caller counts. The QString is kept beside the bytes for the error message.
    Read(call, [this, call, title, bytes = std::move(*bytes)] {
        const std::optional<std::string> text = Notes.GetNote(bytes);
        // A missing note is an error reply, while a note with empty text answers with an empty
        // string.
        if (!text)
            return call.createErrorReply(QString::fromLatin1(DdeBusNoSuchNote),
                QStringLiteral("No note is titled %1.").arg(title));
        return call.createReply(Unicode(*text));
    });
    return {};
}

QString TNotesBusAdaptor::GetNoteById(uint id, const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    Read(call, [this, call, id] {
        const std::optional<std::string> text = Notes.GetNoteById(id);
        if (!text)
            return call.createErrorReply(QString::fromLatin1(DdeBusNoSuchNote),
                QStringLiteral("No note has the id %1.").arg(id));
        return call.createReply(Unicode(*text));
    });
    return {};
}

// Queues a closure that may be tried many times but runs change only in the attempt that finds
// nobody busy, and that attempt always replies.
void TNotesBusAdaptor::Change(const QDBusMessage& call, TChange change, bool answerPosition)
{
    call.setDelayedReply(true);
    Service.Hold(call,
        [this, call, change = std::move(change), answerPosition]() -> std::optional<QDBusMessage> {
            // Must come before change(): a nullopt returned after it would have the same edit made
            // again at the next attempt.
            if (Service.BusyReason([this] { return App.IsBusy(); }))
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
                // Leaves the switch for the general refusal below, which passes on the reason
                // given by Notes.
                break;
            }
            return call.createErrorReply(
                QString::fromLatin1(DdeBusRefused), QString::fromStdString(outcome.Reason));
        });
}

TNotesBusAdaptor::TChange TNotesBusAdaptor::ByTitle(std::string title,
    std::function<TNotesScripting::TOutcome(uint32_t)> byId,
    std::function<TNotesScripting::TOutcome(const std::string&)> byTitle)
{
    // A note there at arrival is the one meant, even when the user renamed it meanwhile; one
    // not there yet may be added by a change queued before this one.
    const uint32_t id = Notes.IdOf(title);
    // If "A" is note 7 on arrival and is renamed "B" while the call waits, byId(7) still reaches
    // it. If "A" does not exist yet, id is 0 and byTitle("A") looks for it when the change runs.
    return [id, title = std::move(title), byId = std::move(byId), byTitle = std::move(byTitle)] {
        return id != 0 ? byId(id) : byTitle(title);
    };
}

void TNotesBusAdaptor::SetNote(const QString& title, const QString& text, const QDBusMessage& call)
{
    // The size is checked only for a caller that passed MayCall, so one turned away gets no size
    // error.
    if (!Service.MayCall(call) || !Fits(text, call))
        return;
    std::optional<std::string> name = ToNoteText(title, call);
    std::optional<std::string> bytes = name ? ToNoteText(text, call) : std::nullopt;
    // The text is converted only if the title was, so this one test covers both.
    if (!bytes)
        return;
    // Both closures get their own copy of the text, because which one will run is settled inside
    // ByTitle.
    Change(call,
        ByTitle(
            std::move(*name),
            [this, bytes = *bytes](uint32_t id) { return Notes.SetNoteById(id, bytes); },
            [this, bytes = *bytes](
                const std::string& name) { return Notes.SetNote(name, bytes); }));
}

void TNotesBusAdaptor::SetNoteById(uint id, const QString& text, const QDBusMessage& call)
{
    if (!Service.MayCall(call) || !Fits(text, call))
        return;
    std::optional<std::string> bytes = ToNoteText(text, call);
    if (bytes)
        Change(
            call, [this, id, bytes = std::move(*bytes)] { return Notes.SetNoteById(id, bytes); });
}

int TNotesBusAdaptor::AddNote(const QString& title, const QString& text, const QDBusMessage& call)
{
    if (!Service.MayCall(call) || !Fits(text, call))
        return -1;
    std::optional<std::string> name = ToNoteText(title, call);
    std::optional<std::string> bytes = name ? ToNoteText(text, call) : std::nullopt;
    if (!bytes)
        return -1;
    // Not bound through ByTitle, as no existing note is meant. The true makes Change answer with
    // the new note's position.
    Change(
        call,
        [this, name = std::move(*name), bytes = std::move(*bytes)] {
            return Notes.AddNote(name, bytes);
        },
        true);
    // The caller does not see this -1: Change has marked the reply as delayed.
    return -1;
}

void TNotesBusAdaptor::DeleteNote(const QString& title, const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return;
    std::optional<std::string> name = ToNoteText(title, call);
    // Bound to the id, so if the note is renamed while the call waits and another takes its old
    // title, the other is left alone.
    if (name)
        Change(call,
            ByTitle(
                std::move(*name), [this](uint32_t id) { return Notes.DeleteNoteById(id); },
                [this](const std::string& name) { return Notes.DeleteNote(name); }));
}

void TNotesBusAdaptor::DeleteNoteById(uint id, const QDBusMessage& call)
{
    if (Service.MayCall(call))
        Change(call, [this, id] { return Notes.DeleteNoteById(id); });
}

void TNotesBusAdaptor::RenameNote(
    const QString& oldTitle, const QString& newTitle, const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return;
    std::optional<std::string> from = ToNoteText(oldTitle, call);
    std::optional<std::string> to = from ? ToNoteText(newTitle, call) : std::nullopt;
    // Only the old title is bound on arrival; the new one is handed to Notes unchecked and judged
    // when the rename runs.
    if (to)
        Change(call,
            ByTitle(
                std::move(*from),
                [this, to = *to](uint32_t id) { return Notes.RenameNoteById(id, to); },
                [this, to = *to](const std::string& from) { return Notes.RenameNote(from, to); }));
}

void TNotesBusAdaptor::RenameNoteById(uint id, const QString& newTitle, const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return;
    std::optional<std::string> to = ToNoteText(newTitle, call);
    if (to)
        Change(call, [this, id, to = std::move(*to)] { return Notes.RenameNoteById(id, to); });
}

// Serves both search slots. An absent skip and a skip of 0 both start at the first match, but only
// the latter adds the truncated flag to the reply.
void TNotesBusAdaptor::Matches(const QString& pattern, bool regex, bool ignoreCase,
    std::optional<size_t> skip, const QDBusMessage& call)
{
    if (!Service.MayCall(call) || !Fits(pattern, call))
        return;
    std::optional<std::string> bytes = ToNoteText(pattern, call);
    if (!bytes)
        return;
    // Searched in slices between the user's events; the attempt is called again until done.
    std::shared_ptr<TNotesScripting::TSearchProgress> progress;
    call.setDelayedReply(true);
    // The closure is mutable and owns progress, so the search's state lasts from one attempt to
    // the next. Being a shared_ptr, it also keeps copies of the closure on the same search.
    Service.Hold(
        call,
        [this, call, regex, ignoreCase, skip, bytes = std::move(*bytes),
            progress]() mutable -> std::optional<QDBusMessage> {
            // Null only until the search has started, so this runs on the first attempt, when the
            // call's turn comes. If StartSearch returns null, its refusal text is the answer.
            if (!progress) {
                std::string refusal;
                progress = Notes.StartSearch(bytes, regex, ignoreCase, &refusal, skip.value_or(0));
                if (!progress)
                    return call.createErrorReply(
                        QString::fromLatin1(DdeBusRefused), QString::fromStdString(refusal));
            }
            // Each attempt gets a slice of SearchSlice, 10 ms: a search needing about 35 ms
            // returns nullopt three times and replies on the fourth.
            if (!Notes.ContinueSearch(*progress, SearchSlice))
                return std::nullopt;
            TNotesBusMatches matches;
            matches.reserve(qsizetype(progress->Result.Matches.size()));
            for (const TNotesScripting::TMatch& match : progress->Result.Matches)
                matches.push_back({ match.Note, match.Position, Unicode(match.Title) });
            // The matches are the first output argument; the flag, when wanted, is appended as the
            // second, as SearchPage declares them.
            QDBusMessage reply = call.createReply(QVariant::fromValue(matches));
            // Search answers the first MaxMatches; SearchPage says whether more follow.
            if (skip)
                reply << progress->Result.Truncated;
            return reply;
        },
        TDdeBusService::TKind::Read);
}

TNotesBusMatches TNotesBusAdaptor::Search(
    const QString& pattern, bool regex, bool ignoreCase, const QDBusMessage& call)
{
    Matches(pattern, regex, ignoreCase, std::nullopt, call);
    return {};
}

TNotesBusMatches TNotesBusAdaptor::SearchPage(
    const QString& pattern, bool regex, bool ignoreCase, uint skip, const QDBusMessage& call)
{
    // Always passes a value, even for 0, which is what asks for the flag. The slot returns one
    // value only, so the second output exists just in the delayed reply.
    Matches(pattern, regex, ignoreCase, size_t(skip), call);
    return {};
}

QString TNotesBusAdaptor::DocumentPath(const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return {};
    // The document is fetched when the read runs, so the path is that of the one open then; with
    // none open the reply is an empty string.
    Read(call, [this, call] {
        // As the Editor topic's FileName: the file system's bytes, an odd byte as \xNN.
        const TVelDocument* doc = App.CurrentDocument();
        return call.createReply(
            doc ? QString::fromStdString(FileNameToUtf8(doc->GetDocPath())) : QString());
    });
    return {};
}

// Makes no use of the queue and sets no delayed reply, so QtDBus sends the empty reply itself once
// the slot returns.
void TNotesBusAdaptor::Present(const QDBusMessage& call)
{
    if (!Service.MayCall(call))
        return;
    // The callback is optional in the constructor, and calling an empty std::function would throw.
    if (PresentWindow)
        PresentWindow();
}
