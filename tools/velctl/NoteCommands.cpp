// show, add, set, rm, rename, titles and passwd: the commands that work on single notes or on
// the file's password. Every change is written through the document's safe save, so a refused
// or failed run leaves the file as it was.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordPrompts.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/Json.h"
#include "tools/velctl/NativeScan.h"
#include "tools/velctl/NoteText.h"
#include "tools/velctl/NotesFile.h"

namespace {

constexpr TOption ReadOptions[] = { PasswordStdinOption };
constexpr TOption ChangeOptions[] = { PasswordStdinOption, UpgradeOption };
constexpr TOption TitlesOptions[] = {
    { 0, "json", "", "one JSON object a line: {\"note\":N,\"title\":\"...\"}" },
    PasswordStdinOption,
};
constexpr TOption PasswdOptions[] = {
    { 0, "remove", "", "remove the password: write the file unencrypted" },
    { 0, "upgrade", "", "rewrite a legacy encrypted file with strong protection, same password" },
    PasswordStdinOption,
    NewPasswordStdinOption,
};

constexpr const char* NoteDetails
    = "NOTE is a title (the first note of that title in list order) or #N, the note's number\n"
      "from 1 as the status bar shows it (see 'velctl titles'). Text from standard input is\n"
      "UTF-8; line feeds become the notes' CR LF. A file that stores Windows-1252 (version 5,\n"
      "the legacy cipher) refuses other characters with their names unless --upgrade lets it\n"
      "become a Unicode notes file. With --password-stdin the first line of standard input is\n"
      "the password and the rest the text.\n";

// The document of a command that changes a file; null after the failure was reported.
std::unique_ptr<TVelDocument> OpenForChange(
    const TCommand& command, const std::string& file, int& status, TDocumentWiring& wiring)
{
    if (file == "-") {
        status = UsageError(command, std::string(command.Name) + " changes a file; '-' is not one");
        return nullptr;
    }
    PrepareSaving(wiring);
    auto doc = OpenNotesFile(file, status, wiring);
    if (doc && doc->IsReadOnly()) {
        ReportError(Utf8Text(IdsReadOnly, file));
        status = 1;
        return nullptr;
    }
    return doc;
}

// Parses and checks the operand count; none to go on, else the status to end with.
std::optional<int> Parse(const TCommand& command, int argc, char** argv, TArguments& args,
    size_t minimum, size_t maximum)
{
    if (const std::optional<int> done = ParseArguments(command, argc, argv, args))
        return done;
    const size_t n = args.Operands.size();
    if (n < minimum || n > maximum)
        return UsageError(
            command, std::string("wrong number of operands for ") + std::string(command.Name));
    if (const int usage = CheckStdinUse(command, args, args.Operands[0]))
        return usage;
    return std::nullopt;
}

std::optional<std::string> TextFromStandardInput()
{
    const std::optional<std::string> utf8 = ReadStandardInput();
    return utf8 ? NoteTextFromUtf8(*utf8) : std::nullopt;
}

} // namespace

const TCommand ShowUsage { "show", "FILE NOTE",
    "Print the text of one note in UTF-8 as stored (CR LF line ends). FILE '-' reads standard\n"
    "input.",
    ReadOptions, NoteDetails };
const TCommand AddUsage { "add", "FILE TITLE",
    "Add a note titled TITLE with the text read from standard input. A FILE that does not\n"
    "exist is created in the format of its name.",
    ChangeOptions, NoteDetails };
const TCommand SetUsage { "set", "FILE NOTE",
    "Replace the text of a note with the text read from standard input.", ChangeOptions,
    NoteDetails };
const TCommand RmUsage { "rm", "FILE NOTE...",
    "Remove notes. Nothing is removed when any NOTE is not found.", ReadOptions, NoteDetails };
const TCommand RenameUsage { "rename", "FILE NOTE NEW",
    "Give a note the title NEW (one line, at most 127 characters); it moves to its place in\n"
    "the list order.",
    ChangeOptions, NoteDetails };
const TCommand TitlesUsage { "titles", "FILE",
    "Print the titles of FILE ('-' for standard input) in list order, one a line (UTF-8).",
    TitlesOptions };
const TCommand PasswdUsage { "passwd", "FILE",
    "Set, change or remove the password of a native notes file. The file's password is asked\n"
    "when it has one, then the new password (twice on a terminal). --upgrade keeps the\n"
    "password and rewrites a legacy file with strong protection.",
    PasswdOptions,
    "From standard input: --password-stdin gives the file's password, --new-password-stdin\n"
    "the new one; with both, the first line is the file's password and the second the new.\n" };

int RunShow(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(ShowUsage, argc, argv, args, 2, 2))
        return *done;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    int status = 0;
    const auto doc = OpenNotesFile(args.Operands[0], status, wiring);
    if (!doc)
        return status;
    const int position = FindNote(*doc, args.Operands[1], args.Operands[0]);
    if (position < 0)
        return 1;
    StandardOutput().Pending() += doc->GetNote(position)->Text();
    StandardOutput().Drain();
    return 0;
}

int RunAdd(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(AddUsage, argc, argv, args, 2, 2))
        return *done;
    const std::string& file = args.Operands[0];
    const std::optional<std::string> title = TitleFromUtf8(args.Operands[1]);
    if (!title)
        return 1;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    AnswerUpgrade(wiring, args.Has("upgrade"));
    int status = 0;
    std::unique_ptr<TVelDocument> doc;
    if (!file.empty() && file != "-" && !FileExists(file)) {
        TDocTemplate* docTemplate = TemplateForName(file);
        if (!docTemplate || docTemplate == &AutosaveTemplate) {
            ReportError(Utf8Text(IdsNoFormatForNew, file));
            return 1;
        }
        PrepareSaving(wiring);
        doc = NewNotesFile(file, *docTemplate, wiring);
    } else {
        doc = OpenForChange(AddUsage, file, status, wiring);
        if (!doc)
            return status;
    }
    std::optional<std::string> text = TextFromStandardInput();
    if (!text)
        return 1;
    if (doc->AddNote(std::make_unique<TVelNote>(*title, std::move(*text))) < 0) {
        ReportError(Utf8Text(IdsCannotGrow, file));
        return 1;
    }
    return SaveNotesFile(*doc) ? 0 : 1;
}

int RunSet(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(SetUsage, argc, argv, args, 2, 2))
        return *done;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    AnswerUpgrade(wiring, args.Has("upgrade"));
    int status = 0;
    const auto doc = OpenForChange(SetUsage, args.Operands[0], status, wiring);
    if (!doc)
        return status;
    const int position = FindNote(*doc, args.Operands[1], args.Operands[0]);
    if (position < 0)
        return 1;
    std::optional<std::string> text = TextFromStandardInput();
    if (!text)
        return 1;
    doc->SetNoteText(position, std::move(*text));
    return SaveNotesFile(*doc) ? 0 : 1;
}

int RunRm(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(RmUsage, argc, argv, args, 2, SIZE_MAX))
        return *done;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    int status = 0;
    const auto doc = OpenForChange(RmUsage, args.Operands[0], status, wiring);
    if (!doc)
        return status;
    // Every note is found before any goes, so that positions stay valid and a miss changes
    // nothing.
    std::vector<const TVelNote*> doomed;
    for (size_t i = 1; i < args.Operands.size(); ++i) {
        const int position = FindNote(*doc, args.Operands[i], args.Operands[0]);
        if (position < 0)
            return 1;
        const TVelNote* note = doc->GetNote(position);
        if (std::find(doomed.begin(), doomed.end(), note) == doomed.end())
            doomed.push_back(note);
    }
    for (const TVelNote* note : doomed)
        doc->DeleteNote(doc->Locate(*note)); // the notes not deleted yet are all still there
    return SaveNotesFile(*doc) ? 0 : 1;
}

int RunRename(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(RenameUsage, argc, argv, args, 3, 3))
        return *done;
    const std::optional<std::string> title = TitleFromUtf8(args.Operands[2]);
    if (!title)
        return 1;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    AnswerUpgrade(wiring, args.Has("upgrade"));
    int status = 0;
    const auto doc = OpenForChange(RenameUsage, args.Operands[0], status, wiring);
    if (!doc)
        return status;
    const int position = FindNote(*doc, args.Operands[1], args.Operands[0]);
    if (position < 0)
        return 1;
    doc->RenameNote(position, *title);
    return SaveNotesFile(*doc) ? 0 : 1;
}

int RunTitles(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(TitlesUsage, argc, argv, args, 1, 1))
        return *done;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    // A plain native file is read in place, as the document would list it.
    const std::string& file = args.Operands[0];
    TNativeScan scan;
    std::unique_ptr<TVelDocument> doc;
    std::vector<TNoteView> notes;
    if (ReadsAsNative(file) && scan.Open(file)) {
        notes = scan.Notes();
    } else {
        int status = 0;
        doc = OpenNotesFile(file, status, wiring);
        if (!doc)
            return status;
        notes = NoteViews(doc->GetNotes());
    }
    TConsoleStream& out = StandardOutput();
    std::string& buffer = out.Pending();
    const bool json = args.Has("json");
    int number = 0;
    for (const TNoteView& note : notes) {
        ++number;
        if (json) {
            buffer += "{\"note\":" + std::to_string(number) + ",\"title\":";
            AppendJsonString(buffer, note.Title);
            buffer += '}';
        } else {
            buffer += note.Title;
        }
        buffer += '\n';
        out.Drain();
        if (out.Failed())
            break;
    }
    return 0;
}

namespace {

// What passwd does to the file's encryption; a new kind of change is one more case here.
enum class TPasswordChange { Set, Remove, Upgrade };

// Applies change to doc; false after a refused or missing new password was reported.
bool ApplyPasswordChange(TVelDocument& doc, TPasswordChange change, const TPasswordPrompts& prompts)
{
    switch (change) {
    case TPasswordChange::Remove:
        doc.SetEncrypted(false);
        return true;
    case TPasswordChange::Upgrade:
        doc.SetProtection(TProtection::Strong); // the password stays
        return true;
    case TPasswordChange::Set:
        break;
    }
    std::string password;
    if (!AskThrough(prompts.NewPassword, password))
        return false;
    doc.SetEncrypted(true);
    doc.SetPassword(password);
    return true;
}

} // namespace

int RunPasswd(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(PasswdUsage, argc, argv, args, 1, 1))
        return *done;
    const std::string& file = args.Operands[0];
    if (args.Has("remove") && args.Has("upgrade"))
        return UsageError(PasswdUsage, Utf8Text(IdsUpgradeOrRemove));
    TConsolePasswordForms passwords(
        PasswordSource(args.Has("password-stdin")), PasswordSource(args.Has("new-password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    int status = 0;
    const auto doc = OpenForChange(PasswdUsage, file, status, wiring);
    if (!doc)
        return status;
    if (doc->GetTemplate() != &VelTemplate) {
        ReportError(Utf8Text(IdsNotNative, file));
        return 1;
    }
    const TPasswordChange change = args.Has("remove") ? TPasswordChange::Remove
        : args.Has("upgrade")                         ? TPasswordChange::Upgrade
                                                      : TPasswordChange::Set;
    if (change == TPasswordChange::Remove && !doc->IsEncrypted())
        return 0; // nothing to remove; the file stays as it is
    if (change == TPasswordChange::Upgrade && !doc->IsEncrypted()) {
        ReportError(Utf8Text(IdsNothingToUpgrade, file));
        return 1;
    }
    if (change == TPasswordChange::Upgrade && doc->GetProtection() == TProtection::Strong)
        return 0; // already strong; the file stays as it is
    if (!ApplyPasswordChange(*doc, change, wiring.Passwords))
        return 1;
    return SaveNotesFile(*doc) ? 0 : 1;
}
