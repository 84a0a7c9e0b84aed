#include "dde/EditorTopic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dde/DdeServer.h"
#include "dde/ScriptNotes.h"
#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/TVelDocument.h"
#include "platform/CodePage.h"
#include "platform/OsFile.h"
#include "platform/TDdeInstance.h"
#include "platform/TKDesktop.h"
#include "platform/TKSafeSave.h"
#include "platform/TextScan.h"

using TArgs = std::span<const std::string>;

// The topic's handlers, with the state they share for as long as the topic runs.
class TEditorTopic::TImpl {
public:
    TImpl(TKDdeApplication& application, TKDesktop& user);
    TVelDocument* Document();
    const TVelNote* CurrentNote();

    void RefuseWith(std::string_view reason) { Server.RefuseWith(reason); }
    THData Reply(std::string_view text, THsz item, unsigned format);
    THData NoteReply(std::string_view utf8, THsz item, unsigned format);
    bool Writable();
    int TargetNote();
    void RebindToCurrent();
    uint32_t CurrentSerial();
    bool Fits(size_t size, size_t limit);
    std::optional<std::string> NoteTextArgument(std::string_view utf8);
    bool FitsTitle(std::string_view title);
    bool FitsEditor(size_t inserted, size_t replaced);
    int NotePosition(std::string_view text);
    bool MakeCurrent(std::string_view text);
    THData VersionValue(unsigned format, THsz, THsz item);
    THData FileChangedValue(unsigned format, THsz, THsz item);
    THData FileNameValue(unsigned format, THsz, THsz item);
    THData FileWritableValue(unsigned format, THsz, THsz item);
    THData StatusValue(unsigned format, THsz, THsz item);
    THData NoteCountValue(unsigned format, THsz, THsz item);
    THData NoteTitleValue(unsigned format, THsz, THsz item);
    THData NoteTextValue(unsigned format, THsz, THsz item);
    THData NoteCurrentValue(unsigned format, THsz, THsz item);
    bool PokeNoteTitle(unsigned, THsz, THsz, THData data);
    bool PokeNoteText(unsigned, THsz, THsz, THData data);
    bool PokeNoteCurrent(unsigned, THsz, THsz, THData data);
    bool ReplaceSelection(std::string_view text);
    bool PokePaste(unsigned, THsz, THsz, THData data);
    bool InEditor();
    bool EditCopy(DdeTopic&, std::string&, TArgs);
    bool EditCut(DdeTopic&, std::string&, TArgs);
    bool EditPaste(DdeTopic&, std::string&, TArgs);
    bool Outcome(bool ok, std::string_view reason);
    bool FileNew(DdeTopic&, std::string&, TArgs);
    bool FileAbandon(DdeTopic&, std::string&, TArgs);
    bool Open(std::string_view path, TKDdeApplication::TOpenMode mode);
    bool FileOpen(DdeTopic&, std::string&, TArgs args);
    bool FileView(DdeTopic&, std::string&, TArgs args);
    bool FileWrite(DdeTopic&, std::string&, TArgs args);
    bool FileSave(DdeTopic&, std::string&, TArgs);
    bool FileSaveAs(DdeTopic&, std::string&, TArgs args);
    bool Insert(DdeTopic&, std::string&, TArgs args);
    bool Exit(DdeTopic&, std::string&, TArgs);
    bool NoteAdd(DdeTopic&, std::string&, TArgs args);
    bool NoteSelect(DdeTopic&, std::string&, TArgs args);

    TKDdeApplication* Application;
    TKDesktop& User; // asked the questions of an open run for another program
    uint32_t Busy = 0; // 1 only while Exit runs
    size_t HeldChanges = 0; // changes of other programs waiting for the user
    // The note a held transaction was made for (see BindHeldNote), and whether it was found gone.
    std::optional<uint32_t> Bound;
    bool BoundGone = false;
    bool Unconvertible = false; // the transaction was refused for a character Windows-1252 lacks
    TDdeServer Server;
};

using TImpl = TEditorTopic::TImpl;

// Every answer is a new data handle holding the text and its terminator, for the item asked.
THData TImpl::Reply(std::string_view text, THsz item, unsigned format)
{
    return format == CF_TEXT ? Server.TextData(text, item, format) : THData::None;
}

// A note's title or text: CF_TEXT is Windows-1252 for the clients that read it, and refuses
// by name what that cannot hold.
THData TImpl::NoteReply(std::string_view utf8, THsz item, unsigned format)
{
    const TCodePageResult converted = Utf8ToCp1252(utf8);
    if (converted.Ok())
        return Reply(converted.Bytes, item, format);
    Unconvertible = true;
    std::string names;
    for (const char32_t c : CharactersOutsideCp1252(utf8))
        names += (names.empty() ? "" : ", ") + CodePointAndName(c);
    RefuseWith("The character " + names + " cannot be held in Windows-1252.");
    return THData::None;
}

TVelDocument* TImpl::Document()
{
    return Application ? Application->CurrentDocument() : nullptr;
}

// The current note, or null.
const TVelNote* TImpl::CurrentNote()
{
    TVelDocument* doc = Document();
    return doc ? doc->GetNote(Application->CurrentNote()) : nullptr;
}

bool TImpl::Writable()
{
    TVelDocument* doc = Document();
    if (!doc)
        RefuseWith("Refused: no document");
    else if (doc->IsReadOnly())
        RefuseWith("Refused: the document is read-only");
    return doc && !doc->IsReadOnly();
}

// The position of the note an item or command about the current note acts on: the note the
// transaction was made for while one is bound, else the current note; -1 when refused.
int TImpl::TargetNote()
{
    if (!Writable())
        return -1;
    if (Bound && *Bound != 0) {
        const int position = FindNoteId(*Document(), *Bound);
        if (position < 0) {
            BoundGone = true;
            RefuseWith("No such note: the note this call was made for is gone");
        }
        return position;
    }
    if (!CurrentNote()) {
        RefuseWith("Refused: no current note");
        return -1;
    }
    return Application->CurrentNote();
}

// The note now current is the one later commands of the transaction are about.
void TImpl::RebindToCurrent()
{
    if (Bound)
        Bound = CurrentSerial();
}

uint32_t TImpl::CurrentSerial()
{
    const TVelNote* note = CurrentNote();
    return note ? note->Serial() : 0;
}

bool TImpl::Fits(size_t size, size_t limit)
{
    if (size > limit)
        RefuseWith("Refused: the text is too long");
    return size <= limit;
}

// Execute strings arrive as UTF-8, as note titles and texts are held.
std::optional<std::string> TImpl::NoteTextArgument(std::string_view utf8)
{
    if (IsUtf8(utf8))
        return std::string(utf8);
    Unconvertible = true;
    RefuseWith("Refused: the text is not UTF-8");
    return std::nullopt;
}

// Titles from automation are held to what the dialogs let the user type.
bool TImpl::FitsTitle(std::string_view title)
{
    const std::string problem = TitleProblem(title);
    if (!problem.empty())
        RefuseWith(problem);
    return problem.empty();
}

bool TImpl::FitsEditor(size_t inserted, size_t replaced)
{
    return Fits(Application->EditorTextLength() - replaced + inserted, EditorTextLimit);
}

namespace {

// A decimal integer with optional leading white space and sign; trailing white space is
// allowed, anything else makes it no number.
std::optional<long long> ReadDecimal(std::string_view text)
{
    size_t pos = 0;
    const TDecimalDigits number = ScanDecimal(text, pos, true);
    // An empty text or a lone sign has no digits and is no number. " -12 " gives -12, while "12a"
    // fails at the end test because the a is left over.
    if (number.Digits == 0)
        return std::nullopt;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return std::nullopt;
    const auto value = static_cast<long long>(number.Magnitude);
    return number.Negative ? -value : value;
}

} // namespace

// The position of an existing note named by text, or -1.
int TImpl::NotePosition(std::string_view text)
{
    const std::optional<long long> value = ReadDecimal(text);
    TVelDocument* doc = Document();
    if (!value || !doc || *value < 0 || *value >= static_cast<long long>(doc->NoteCount())) {
        RefuseWith("Refused: no note at that position");
        return -1;
    }
    return static_cast<int>(*value);
}

bool TImpl::MakeCurrent(std::string_view text)
{
    const int position = NotePosition(text);
    if (position < 0)
        return false;
    Application->CommitNote(false);
    Application->SelectNote(position);
    RebindToCurrent();
    return true;
}

THData TImpl::VersionValue(unsigned format, THsz, THsz item)
{
    return Reply("1.0.0", item, format);
}

THData TImpl::FileChangedValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc ? (doc->IsDirty() ? "yes" : "no") : "Error", item, format);
}

THData TImpl::FileNameValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc && !doc->GetDocPath().empty() ? doc->GetDocPath() : "Error", item, format);
}

THData TImpl::FileWritableValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc ? (doc->IsReadOnly() ? "no" : "yes") : "Error", item, format);
}

THData TImpl::StatusValue(unsigned format, THsz, THsz item)
{
    return Reply(Busy || HeldChanges > 0 ? "Busy" : "Ready", item, format);
}

THData TImpl::NoteCountValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc ? std::to_string(doc->NoteCount()) : "Error", item, format);
}

THData TImpl::NoteTitleValue(unsigned format, THsz, THsz item)
{
    const TVelNote* note = CurrentNote();
    return note ? NoteReply(note->Title(), item, format) : Reply("Error", item, format);
}

THData TImpl::NoteTextValue(unsigned format, THsz, THsz item)
{
    if (!CurrentNote())
        return Reply("Error", item, format);
    Application->CommitNote(false);
    const TVelNote* note = CurrentNote();
    return note ? NoteReply(note->Text(), item, format) : Reply("Error", item, format);
}

THData TImpl::NoteCurrentValue(unsigned format, THsz, THsz item)
{
    const bool current = CurrentNote() != nullptr;
    return Reply(current ? std::to_string(Application->CurrentNote()) : "Error", item, format);
}

bool TImpl::PokeNoteTitle(unsigned, THsz, THsz, THData data)
{
    const std::string title = Cp1252ToUtf8(Server.DataText(data)); // CF_TEXT
    const int position = TargetNote();
    if (position < 0 || !FitsTitle(title))
        return false;
    Application->CommitNote(false);
    return Document()->RenameNote(position, title) >= 0;
}

bool TImpl::PokeNoteText(unsigned, THsz, THsz, THData data)
{
    const std::string text = Cp1252ToUtf8(Server.DataText(data)); // CF_TEXT
    const int position = TargetNote();
    if (position < 0 || !Fits(text.size(), EditorTextLimit))
        return false;
    if (position != Application->CurrentNote()) {
        Document()->SetNoteText(position, WithCrLf(text));
        return true;
    }
    return Application->SetEditorText(text);
}

bool TImpl::PokeNoteCurrent(unsigned, THsz, THsz, THData data)
{
    return Application && MakeCurrent(Server.DataText(data));
}

bool TImpl::ReplaceSelection(std::string_view text)
{
    const int position = TargetNote();
    if (position < 0)
        return false;
    if (position != Application->CurrentNote()) {
        // The note left the editor while the call waited: the text goes in at its caret.
        TVelDocument* doc = Document();
        const TVelNote* note = doc->GetNote(position);
        std::string body = note->Text();
        const size_t caret = std::min<size_t>(note->Caret(), body.size());
        const std::string inserted = WithCrLf(text);
        if (!Fits(body.size() + inserted.size(), EditorTextLimit))
            return false;
        body.insert(caret, inserted);
        doc->SetNoteText(position, std::move(body));
        doc->SetNoteCaret(position, static_cast<uint32_t>(caret + inserted.size()));
        return true;
    }
    if (!FitsEditor(text.size(), Application->EditorSelectionLength()))
        return false;
    return Application->ReplaceSelection(text);
}

bool TImpl::PokePaste(unsigned, THsz, THsz, THData data)
{
    return ReplaceSelection(Server.DataText(data));
}

// The clipboard commands work in the editor, so their note must still be the one shown.
bool TImpl::InEditor()
{
    const int position = TargetNote();
    if (position >= 0 && position != Application->CurrentNote()) {
        RefuseWith("Refused: the note this call was made for is no longer current");
        return false;
    }
    return position >= 0;
}

bool TImpl::EditCopy(DdeTopic&, std::string&, TArgs)
{
    if (Bound && *Bound != 0 && !InEditor())
        return false;
    Application->CopySelection();
    return true;
}

bool TImpl::EditCut(DdeTopic&, std::string&, TArgs)
{
    if (!InEditor())
        return false;
    Application->CutSelection();
    return true;
}

bool TImpl::EditPaste(DdeTopic&, std::string&, TArgs)
{
    if (!InEditor())
        return false;
    Application->PasteText();
    return true;
}

// ok, or a refusal with reason.
bool TImpl::Outcome(bool ok, std::string_view reason)
{
    if (!ok)
        RefuseWith(reason);
    return ok;
}

bool TImpl::FileNew(DdeTopic&, std::string&, TArgs)
{
    Application->CommitNote(false);
    const bool replaced = Application->FileNew();
    RebindToCurrent();
    return Outcome(replaced, "Refused: the document was not replaced");
}

// The changes are discarded only when the new document really takes the place of the old one.
bool TImpl::FileAbandon(DdeTopic&, std::string&, TArgs)
{
    Application->CommitNote(false);
    TVelDocument* doc = Document();
    const bool wasDirty = doc && doc->IsDirty();
    if (doc)
        doc->SetDirty(false);
    if (Application->FileNew()) {
        RebindToCurrent();
        return true;
    }
    if (doc && doc == Document() && wasDirty)
        doc->SetDirty(true);
    RefuseWith("Refused: the document was not replaced");
    return false;
}

namespace {

// The messages of an open run for another program: questions (the one about unsaved changes)
// still reach the user; plain messages are kept for the script's answer, and the first is
// shown to the user once, without making the script wait.
class TOpenMessages : public TKDesktop {
public:
    explicit TOpenMessages(TKDesktop& user)
        : User(user)
    {
    }
    TOpenMessages(const TOpenMessages&) = delete;
    TOpenMessages& operator=(const TOpenMessages&) = delete;

    int MessageBox(std::string_view text, std::string_view caption, int flags) override
    {
        if ((flags & MB_BUTTONMASK) != MB_OK)
            return User.MessageBox(text, caption, flags);
        Keep(Cp1252ToUtf8(text));
        return IDOK;
    }
    int MessageBox(const TUtf8Text& text, std::string_view caption, int flags) override
    {
        if ((flags & MB_BUTTONMASK) != MB_OK)
            return User.MessageBox(text, caption, flags);
        Keep(text.Bytes);
        return IDOK;
    }
    void Beep(int) override { }
    void SetWaitCursor(bool busy) override { User.SetWaitCursor(busy); }
    void SetStatusText(std::string_view text) override { User.SetStatusText(text); }

    std::string First; // UTF-8

private:
    void Keep(std::string text)
    {
        if (First.empty())
            First = std::move(text);
    }

    TKDesktop& User;
};

} // namespace

bool TImpl::Open(std::string_view path, TKDdeApplication::TOpenMode mode)
{
    std::string message;
    bool opened;
    {
        TOpenMessages messages(User);
        opened = Application->OpenPath(path, mode, messages);
        message = std::move(messages.First);
    }
    RebindToCurrent();
    if (opened)
        return true;
    std::string reason = "Refused: the file was not opened";
    if (!message.empty()) {
        // One line for the script; a reason with a character Windows-1252 lacks stays short.
        std::string line = message;
        std::replace(line.begin(), line.end(), '\n', ' ');
        if (TCodePageResult converted = Utf8ToCp1252(line); converted.Ok())
            reason += ": " + converted.Bytes;
        Application->ShowNotice(message);
    }
    RefuseWith(reason);
    return false;
}

bool TImpl::FileOpen(DdeTopic&, std::string&, TArgs args)
{
    return Open(args[0], TKDdeApplication::TOpenMode::Edit);
}

bool TImpl::FileView(DdeTopic&, std::string&, TArgs args)
{
    return Open(args[0], TKDdeApplication::TOpenMode::ViewOnly);
}

namespace {

// Whether a document saved at path takes the native format, as Save As by name chooses it.
bool NativeTypePath(const std::string& path)
{
    for (const TDocTemplate* t : DocTemplates())
        if (t->MatchesPath(path))
            return t == &VelTemplate;
    return true;
}

} // namespace

// Write puts the bytes straight into the file, so the document's own file is left to Save,
// which goes through a temporary file.
bool TImpl::FileWrite(DdeTopic&, std::string&, TArgs args)
{
    TVelDocument* doc = Document();
    if (!doc)
        return Outcome(false, "Refused: no document");
    if (args[0].empty())
        return Outcome(false, "Refused: no path given");
    if (!doc->GetDocPath().empty() && SameFile(args[0], doc->GetDocPath()))
        return Outcome(false, "Refused: not a path other than the document's");
    if (const std::string kind = SpecialFileKind(args[0]); !kind.empty())
        return Outcome(false, "Refused: the path is " + kind + ", not a file");
    Application->CommitNote(false);
    if (doc->Write(args[0], TVelDocument::TWriteMode::Document))
        return true;
    // The system's reason, as the user would read it in the message.
    const TSaveError& error = doc->LastSaveError();
    std::string reason = "Refused: the file was not written";
    if (error.Refusal == TSaveError::TRefusal::NotRegularFile)
        reason += ": not a regular file";
    else if (error.Refusal == TSaveError::TRefusal::WriteProtected)
        reason += ": the file is write-protected";
    else if (error.Errno != 0)
        reason += std::string(": ") + std::strerror(error.Errno);
    return Outcome(false, reason);
}

bool TImpl::FileSave(DdeTopic&, std::string&, TArgs)
{
    TVelDocument* doc = Document();
    if (!doc)
        return false;
    Application->CommitNote(false);
    return Outcome(doc->Commit(false), "Refused: the document was not saved");
}

// An encrypted document stays encrypted under its password; no one is there to agree to a
// plain copy, so a format that cannot be encrypted is refused.
bool TImpl::FileSaveAs(DdeTopic&, std::string&, TArgs args)
{
    const TVelDocument* doc = Document();
    const bool encrypted = doc && doc->IsEncrypted();
    if (encrypted && !args[0].empty() && !NativeTypePath(args[0]))
        return Outcome(false, "Refused: the copy would not be encrypted");
    return Outcome(
        doc && Application->SaveDocAs(args[0], encrypted), "Refused: the document was not saved");
}

bool TImpl::Insert(DdeTopic&, std::string&, TArgs args)
{
    const std::optional<std::string> text = NoteTextArgument(args[0]);
    return text && ReplaceSelection(*text);
}

bool TImpl::Exit(DdeTopic&, std::string&, TArgs)
{
    const TScopedValue<uint32_t> exiting(Busy, 1);
    Application->PostExit();
    return true;
}

bool TImpl::NoteAdd(DdeTopic&, std::string&, TArgs args)
{
    const std::optional<std::string> title = NoteTextArgument(args[0]);
    if (!title || !Writable() || !FitsTitle(*title))
        return false;
    Application->CommitNote(false);
    return Document()->AddNote(std::make_unique<TVelNote>(*title, std::string())) >= 0;
}

bool TImpl::NoteSelect(DdeTopic&, std::string&, TArgs args)
{
    return MakeCurrent(args[0]);
}

namespace {

struct TItemDef {
    const char* Name;
    THData (TImpl::*Request)(unsigned, THsz, THsz);
    bool (TImpl::*Poke)(unsigned, THsz, THsz, THData);
};

struct TCommandDef {
    const char* Name;
    bool (TImpl::*Handler)(DdeTopic&, std::string&, TArgs);
    unsigned MinArgs;
    unsigned MaxArgs;
};

// In definition order; the lists keep the newest first, so TopicItemList answers in reverse.
// clang-format off
constexpr TItemDef EditorItems[] = {
    { "FileChanged", &TImpl::FileChangedValue, nullptr },
    { "FileName", &TImpl::FileNameValue, nullptr },
    { "FileWritable", &TImpl::FileWritableValue, nullptr },
    { "Status", &TImpl::StatusValue, nullptr },
    { "NoteCount", &TImpl::NoteCountValue, nullptr },
    { "NoteTitle", &TImpl::NoteTitleValue, &TImpl::PokeNoteTitle },
    { "NoteText", &TImpl::NoteTextValue, &TImpl::PokeNoteText },
    { "NoteCurrent", &TImpl::NoteCurrentValue, &TImpl::PokeNoteCurrent },
    { "Paste", nullptr, &TImpl::PokePaste },
};

constexpr TCommandDef EditorCommands[] = {
    { "EditCopy", &TImpl::EditCopy, 0, 0 },
    { "EditCut", &TImpl::EditCut, 0, 0 },
    { "EditPaste", &TImpl::EditPaste, 0, 0 },
    { "FileNew", &TImpl::FileNew, 0, 0 },
    { "FileAbandon", &TImpl::FileAbandon, 0, 0 },
    { "FileOpen", &TImpl::FileOpen, 1, 1 },
    { "FileView", &TImpl::FileView, 1, 1 },
    { "FileWrite", &TImpl::FileWrite, 1, 1 },
    { "FileSave", &TImpl::FileSave, 0, 0 },
    { "FileSaveAs", &TImpl::FileSaveAs, 1, 1 },
    { "Insert", &TImpl::Insert, 1, 1 },
    { "Exit", &TImpl::Exit, 0, 0 },
    { "NoteAdd", &TImpl::NoteAdd, 1, 1 },
    { "NoteSelect", &TImpl::NoteSelect, 1, 1 },
};
// clang-format on

} // namespace

TImpl::TImpl(TKDdeApplication& application, TKDesktop& user)
    : Application(&application)
    , User(user)
    , Server(DdeServiceName)
{
    const auto value = [this](THData (TImpl::*get)(unsigned, THsz, THsz)) {
        return TDdeRequestHandler([this, get](unsigned format, THsz topic, THsz item) {
            return (this->*get)(format, topic, item);
        });
    };
    Server.DefineItem("System", "Version", { CF_TEXT }, value(&TImpl::VersionValue), {});
    for (const TItemDef& item : EditorItems) {
        TDdePokeHandler poke;
        if (item.Poke)
            poke = [this, store = item.Poke](unsigned format, THsz topic, THsz name, THData data) {
                return (this->*store)(format, topic, name, data);
            };
        Server.DefineItem(DdeEditorTopic, item.Name, { CF_TEXT },
            item.Request ? value(item.Request) : TDdeRequestHandler(), poke);
    }
    for (const TCommandDef& command : EditorCommands)
        Server.DefineCommand(
            DdeEditorTopic, command.Name,
            [this, run = command.Handler](DdeTopic& topic, std::string& result, TArgs args) {
                return (this->*run)(topic, result, args);
            },
            command.MinArgs, command.MaxArgs);
    if (DdeTopic* topic = Server.FindTopic(std::string_view(DdeEditorTopic)))
        topic->Busy = [this] { return Application->IsBusy(); };
}

TEditorTopic::TEditorTopic(TKDdeApplication& application, TKDesktop& user)
    : Impl(std::make_unique<TImpl>(application, user))
{
}

TEditorTopic::~TEditorTopic() = default;

TDdeServer& TEditorTopic::Server()
{
    return Impl->Server;
}

TDdeInstance& TEditorTopic::Library()
{
    return Impl->Server.Library();
}

uint32_t TEditorTopic::HeldNoteId() const
{
    return Impl->CurrentSerial();
}

void TEditorTopic::BindHeldNote(std::optional<uint32_t> id)
{
    Impl->Bound = id;
    Impl->Unconvertible = false; // read, for the transaction before, ahead of this call
    if (id)
        Impl->BoundGone = false;
}

bool TEditorTopic::HeldNoteGone() const
{
    return Impl->BoundGone;
}

bool TEditorTopic::RefusedUnconvertible() const
{
    return Impl->Unconvertible;
}

void TEditorTopic::SetHeldChanges(size_t count)
{
    Impl->HeldChanges = count;
}

bool IsFileNameItem(std::string_view item)
{
    constexpr std::string_view name = "FileName";
    // The lengths are compared first, because std::equal takes the length of the first range and
    // would read past a shorter name. "filename" matches, while "FileNames" fails with 9 against
    // 8.
    return item.size() == name.size()
        && std::equal(item.begin(), item.end(), name.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // above 127 may be negative, hence the casts.
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}
