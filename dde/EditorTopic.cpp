#include "dde/EditorTopic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dde/DdeServer.h"
#include "document/FileSafety.h"
#include "document/TVelDocument.h"
#include "platform/CodePage.h"
#include "platform/TDdeInstance.h"
#include "platform/TextScan.h"

namespace {

// The topic's handlers are plain functions the one server calls back (see DdeServer.h); they
// reach the application lent to StartDdeTopic here, for as long as the topic runs.
uint32_t Instance = 0;
uint32_t Busy = 0; // 1 only while Exit runs
TKDdeApplication* Application = nullptr;

using TArgs = std::span<const std::string>;

// Every answer is a new data handle holding the text and its terminator, for the item asked.
THData Reply(std::string_view text, THsz item, unsigned format)
{
    TDdeInstance* library = TDdeInstance::Find(Instance);
    if (!library || format != CF_TEXT)
        return THData::None;
    std::string bytes(text);
    bytes.push_back('\0');
    return library->CreateDataHandle(bytes, item, format);
}

// A note's title or text: CF_TEXT is Windows-1252 for the clients that read it, and refuses
// by name what that cannot hold.
THData NoteReply(std::string_view utf8, THsz item, unsigned format)
{
    const TCodePageResult converted = Utf8ToCp1252(utf8);
    if (converted.Ok())
        return Reply(converted.Bytes, item, format);
    RefuseWith(
        "Refused: CF_TEXT cannot hold " + CharacterNameList(CharactersOutsideCp1252(utf8), ", "));
    return THData::None;
}

TVelDocument* Document()
{
    return Application ? Application->CurrentDocument() : nullptr;
}

// The current note, or null.
const TVelNote* CurrentNote()
{
    TVelDocument* doc = Document();
    return doc ? doc->GetNote(Application->CurrentNote()) : nullptr;
}

bool Writable()
{
    TVelDocument* doc = Document();
    if (!doc)
        RefuseWith("Refused: no document");
    else if (doc->IsReadOnly())
        RefuseWith("Refused: the document is read-only");
    return doc && !doc->IsReadOnly();
}

// Editing needs a current note: without one the editor is empty and disabled, and text put
// there would reach no note.
bool EditorWritable()
{
    if (!Writable())
        return false;
    if (!CurrentNote()) {
        RefuseWith("Refused: no current note");
        return false;
    }
    return true;
}

bool Fits(size_t size, size_t limit)
{
    if (size > limit)
        RefuseWith("Refused: the text is too long");
    return size <= limit;
}

// Execute strings arrive as UTF-8, as note titles and texts are held.
std::optional<std::string> NoteTextArgument(std::string_view utf8)
{
    if (IsValidUtf8(utf8))
        return std::string(utf8);
    RefuseWith("Refused: the text is not UTF-8");
    return std::nullopt;
}

bool FitsEditor(size_t inserted, size_t replaced)
{
    return Fits(Application->EditorTextLength() - replaced + inserted, EditorTextLimit);
}

// A decimal integer with optional leading white space and sign; trailing white space is
// allowed, anything else makes it no number.
std::optional<long long> ReadDecimal(std::string_view text)
{
    size_t pos = 0;
    const TDecimalDigits number = ScanDecimal(text, pos, true);
    if (number.Digits == 0)
        return std::nullopt;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return std::nullopt;
    const auto value = static_cast<long long>(number.Magnitude);
    return number.Negative ? -value : value;
}

// The position of an existing note named by text, or -1.
int NotePosition(std::string_view text)
{
    const std::optional<long long> value = ReadDecimal(text);
    TVelDocument* doc = Document();
    if (!value || !doc || *value < 0 || *value >= static_cast<long long>(doc->NoteCount())) {
        RefuseWith("Refused: no note at that position");
        return -1;
    }
    return static_cast<int>(*value);
}

bool MakeCurrent(std::string_view text)
{
    const int position = NotePosition(text);
    if (position < 0)
        return false;
    Application->CommitNote(false);
    Application->SelectNote(position);
    return true;
}

THData VersionValue(unsigned format, THsz, THsz item)
{
    return Reply("1.0.0", item, format);
}

THData FileChangedValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc ? (doc->IsDirty() ? "yes" : "no") : "Error", item, format);
}

THData FileNameValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc && !doc->GetDocPath().empty() ? doc->GetDocPath() : "Error", item, format);
}

THData FileWritableValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc ? (doc->IsReadOnly() ? "no" : "yes") : "Error", item, format);
}

THData StatusValue(unsigned format, THsz, THsz item)
{
    return Reply(Busy ? "Busy" : "Ready", item, format);
}

THData NoteCountValue(unsigned format, THsz, THsz item)
{
    TVelDocument* doc = Document();
    return Reply(doc ? std::to_string(doc->NoteCount()) : "Error", item, format);
}

THData NoteTitleValue(unsigned format, THsz, THsz item)
{
    const TVelNote* note = CurrentNote();
    return note ? NoteReply(note->Title(), item, format) : Reply("Error", item, format);
}

THData NoteTextValue(unsigned format, THsz, THsz item)
{
    if (!CurrentNote())
        return Reply("Error", item, format);
    Application->CommitNote(false);
    const TVelNote* note = CurrentNote();
    return note ? NoteReply(note->Text(), item, format) : Reply("Error", item, format);
}

THData NoteCurrentValue(unsigned format, THsz, THsz item)
{
    const bool current = CurrentNote() != nullptr;
    return Reply(current ? std::to_string(Application->CurrentNote()) : "Error", item, format);
}

bool PokeNoteTitle(unsigned, THsz, THsz, THData data)
{
    const std::string title = Cp1252ToUtf8(ServerDataText(data)); // CF_TEXT
    if (!EditorWritable() || !Fits(title.size(), NoteTitleLimit))
        return false;
    Application->CommitNote(false);
    return Document()->RenameNote(Application->CurrentNote(), title) >= 0;
}

bool PokeNoteText(unsigned, THsz, THsz, THData data)
{
    const std::string text = Cp1252ToUtf8(ServerDataText(data)); // CF_TEXT
    if (!EditorWritable() || !Fits(text.size(), EditorTextLimit))
        return false;
    return Application->SetEditorText(text);
}

bool PokeNoteCurrent(unsigned, THsz, THsz, THData data)
{
    return Application && MakeCurrent(ServerDataText(data));
}

bool ReplaceSelection(std::string_view text)
{
    if (!EditorWritable() || !FitsEditor(text.size(), Application->EditorSelectionLength()))
        return false;
    return Application->ReplaceSelection(text);
}

bool PokePaste(unsigned, THsz, THsz, THData data)
{
    return ReplaceSelection(ServerDataText(data));
}

bool EditCopy(DdeTopic&, std::string&, TArgs)
{
    Application->CopySelection();
    return true;
}

bool EditCut(DdeTopic&, std::string&, TArgs)
{
    if (!EditorWritable())
        return false;
    Application->CutSelection();
    return true;
}

bool EditPaste(DdeTopic&, std::string&, TArgs)
{
    if (!EditorWritable())
        return false;
    Application->PasteText();
    return true;
}

// ok, or a refusal with reason.
bool Outcome(bool ok, std::string_view reason)
{
    if (!ok)
        RefuseWith(reason);
    return ok;
}

bool FileNew(DdeTopic&, std::string&, TArgs)
{
    Application->CommitNote(false);
    return Outcome(Application->FileNew(), "Refused: the document was not replaced");
}

// The changes are discarded only when the new document really takes the place of the old one.
bool FileAbandon(DdeTopic&, std::string&, TArgs)
{
    Application->CommitNote(false);
    TVelDocument* doc = Document();
    const bool wasDirty = doc && doc->IsDirty();
    if (doc)
        doc->SetDirty(false);
    if (Application->FileNew())
        return true;
    if (doc && doc == Document() && wasDirty)
        doc->SetDirty(true);
    RefuseWith("Refused: the document was not replaced");
    return false;
}

bool FileOpen(DdeTopic&, std::string&, TArgs args)
{
    return Outcome(Application->OpenPath(args[0], TKDdeApplication::TOpenMode::Edit),
        "Refused: the file was not opened");
}

bool FileView(DdeTopic&, std::string&, TArgs args)
{
    return Outcome(Application->OpenPath(args[0], TKDdeApplication::TOpenMode::ViewOnly),
        "Refused: the file was not opened");
}

// Write puts the bytes straight into the file, so the document's own file is left to Save,
// which goes through a temporary file.
bool FileWrite(DdeTopic&, std::string&, TArgs args)
{
    TVelDocument* doc = Document();
    if (!doc || args[0].empty()
        || (!doc->GetDocPath().empty() && SameFile(args[0], doc->GetDocPath())))
        return Outcome(false, "Refused: not a path other than the document's");
    Application->CommitNote(false);
    return Outcome(doc->Write(args[0], TVelDocument::TWriteMode::Document),
        "Refused: the file was not written");
}

bool FileSave(DdeTopic&, std::string&, TArgs)
{
    TVelDocument* doc = Document();
    if (!doc)
        return false;
    Application->CommitNote(false);
    return Outcome(doc->Commit(false), "Refused: the document was not saved");
}

bool FileSaveAs(DdeTopic&, std::string&, TArgs args)
{
    return Outcome(Document() && Application->SaveDocAs(args[0], false),
        "Refused: the document was not saved");
}

bool Insert(DdeTopic&, std::string&, TArgs args)
{
    const std::optional<std::string> text = NoteTextArgument(args[0]);
    return text && ReplaceSelection(*text);
}

bool Exit(DdeTopic&, std::string&, TArgs)
{
    const TScopedValue<uint32_t> exiting(Busy, 1);
    Application->PostExit();
    return true;
}

bool NoteAdd(DdeTopic&, std::string&, TArgs args)
{
    const std::optional<std::string> title = NoteTextArgument(args[0]);
    if (!title || !Writable() || !Fits(title->size(), NoteTitleLimit))
        return false;
    Application->CommitNote(false);
    return Document()->AddNote(std::make_unique<TVelNote>(*title, std::string())) >= 0;
}

bool NoteSelect(DdeTopic&, std::string&, TArgs args)
{
    return MakeCurrent(args[0]);
}

struct TItemDef {
    const char* Name;
    THData (*Request)(unsigned, THsz, THsz);
    bool (*Poke)(unsigned, THsz, THsz, THData);
};

struct TCommandDef {
    const char* Name;
    bool (*Handler)(DdeTopic&, std::string&, TArgs);
    unsigned MinArgs;
    unsigned MaxArgs;
};

// In definition order; the lists keep the newest first, so TopicItemList answers in reverse.
// clang-format off
constexpr TItemDef EditorItems[] = {
    { "FileChanged", FileChangedValue, nullptr },
    { "FileName", FileNameValue, nullptr },
    { "FileWritable", FileWritableValue, nullptr },
    { "Status", StatusValue, nullptr },
    { "NoteCount", NoteCountValue, nullptr },
    { "NoteTitle", NoteTitleValue, PokeNoteTitle },
    { "NoteText", NoteTextValue, PokeNoteText },
    { "NoteCurrent", NoteCurrentValue, PokeNoteCurrent },
    { "Paste", nullptr, PokePaste },
};

constexpr TCommandDef EditorCommands[] = {
    { "EditCopy", EditCopy, 0, 0 },
    { "EditCut", EditCut, 0, 0 },
    { "EditPaste", EditPaste, 0, 0 },
    { "FileNew", FileNew, 0, 0 },
    { "FileAbandon", FileAbandon, 0, 0 },
    { "FileOpen", FileOpen, 1, 1 },
    { "FileView", FileView, 1, 1 },
    { "FileWrite", FileWrite, 1, 1 },
    { "FileSave", FileSave, 0, 0 },
    { "FileSaveAs", FileSaveAs, 1, 1 },
    { "Insert", Insert, 1, 1 },
    { "Exit", Exit, 0, 0 },
    { "NoteAdd", NoteAdd, 1, 1 },
    { "NoteSelect", NoteSelect, 1, 1 },
};
// clang-format on

} // namespace

bool StartDdeTopic(TKDdeApplication& application)
{
    if (!ServerStart(DdeServiceName, &Instance, nullptr))
        return false;
    Application = &application;
    DefineItem("System", "Version", { CF_TEXT }, VersionValue, {});
    for (const TItemDef& item : EditorItems)
        DefineItem(DdeEditorTopic, item.Name, { CF_TEXT },
            item.Request ? TDdeRequestHandler(item.Request) : TDdeRequestHandler(),
            item.Poke ? TDdePokeHandler(item.Poke) : TDdePokeHandler());
    for (const TCommandDef& command : EditorCommands)
        DefineCommand(
            DdeEditorTopic, command.Name, command.Handler, command.MinArgs, command.MaxArgs);
    if (DdeTopic* topic = FindTopic(std::string_view(DdeEditorTopic)))
        topic->Busy = [] { return Application && Application->IsBusy(); };
    return true;
}

void StopDdeTopic()
{
    ServerStop();
    Application = nullptr;
    Instance = 0;
    Busy = 0;
}

bool IsFileNameItem(std::string_view item)
{
    constexpr std::string_view name = "FileName";
    return item.size() == name.size()
        && std::equal(item.begin(), item.end(), name.begin(), [](char a, char b) {
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}

uint32_t DdeInstanceId()
{
    return Instance;
}
