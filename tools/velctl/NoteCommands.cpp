// show, add, set, edit, rm, rename, titles, import and passwd: the commands that work on single
// notes, on many at once or on the file's password. Every change is written through the document's
// safe save, so a refused or failed run leaves the file as it was.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordPrompts.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "tools/velctl/CommandProcess.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/Json.h"
#include "tools/velctl/LineEscape.h"
#include "tools/velctl/NativeScan.h"
#include "tools/velctl/NoteText.h"
#include "tools/velctl/NotesFile.h"

namespace {

// rm shares this list with show although it changes the file, so it accepts no --upgrade and RunRm
// never answers the upgrade question.
constexpr TOption ReadOptions[] = { PasswordStdinOption };
constexpr TOption ChangeOptions[] = { PasswordStdinOption, UpgradeOption };
constexpr TOption TitlesOptions[] = {
    { 0, "json", "", "one JSON object a line: {\"note\":N,\"title\":\"...\"}" },
    PasswordStdinOption,
};
// --upgrade has its own entry here instead of UpgradeOption because it means something else:
// stronger protection under the same password, not permission to turn the file into a Unicode one.
constexpr TOption PasswdOptions[] = {
    { 0, "remove", "", "remove the password: write the file unencrypted" },
    { 0, "upgrade", "", "rewrite a legacy encrypted file with strong protection, same password" },
    PasswordStdinOption,
    NewPasswordStdinOption,
};

constexpr const char* NoteDetails
    = "NOTE is a title (the first note of that title in list order) or #N, the note's number\n"
      "from 1 as the status bar shows it (see 'velctl titles').\n";
constexpr const char* TextDetails
    = "Text from standard input is UTF-8; line feeds become the notes' CR LF. A file that\n"
      "stores Windows-1252 (version 5, the legacy cipher) refuses other characters with their\n"
      "names unless --upgrade lets it become a Unicode notes file. With --password-stdin the\n"
      "first line of standard input is the password and the rest the text.\n";
// set names a note and reads its text.
const std::string SetDetails = std::string(NoteDetails) + TextDetails;

// The document of a command that changes a file; null after the failure was reported.
std::unique_ptr<TVelDocument> OpenForChange(
    const TCommand& command, const std::string& file, int& status, TDocumentWiring& wiring)
{
    // Refused before anything is opened, so no password is asked for a run that could not save its
    // result.
    if (file == "-") {
        status = UsageError(command, std::string(command.Name) + " changes a file; '-' is not one");
        return nullptr;
    }
    // wiring has to be complete before the document is opened with it. The callers declare it
    // ahead of doc, so it is destroyed after the document.
    PrepareSaving(wiring);
    auto doc = OpenNotesFile(file, status, wiring);
    // The open itself succeeded, so status must be set here. Refusing now also spares the user
    // from typing a text or editing a note that could not be saved.
    if (doc && doc->IsReadOnly()) {
        ReportError(Utf8Text(IdsReadOnly, file));
        status = 1;
        return nullptr;
    }
    return doc;
}

// The document of a command that adds notes: FILE opened for a change, or a new document in
// the format of its name when there is no such file; null after the failure was reported.
std::unique_ptr<TVelDocument> OpenOrCreate(
    const TCommand& command, const std::string& file, int& status, TDocumentWiring& wiring)
{
    // An empty name and '-' go the same way as an existing file, so that OpenForChange reports
    // them. Only a real name with no file behind it goes on to the creation below.
    if (file.empty() || file == "-" || FileExists(file))
        return OpenForChange(command, file, status, wiring);
    // The name alone picks the format of a new file. The autosave format is refused like an
    // unknown one, although a template exists for it.
    TDocTemplate* docTemplate = TemplateForName(file);
    if (!docTemplate || docTemplate == &AutosaveTemplate) {
        ReportError(Utf8Text(IdsNoFormatForNew, file));
        status = 1;
        return nullptr;
    }
    PrepareSaving(wiring);
    return NewNotesFile(file, *docTemplate, wiring);
}

// Parses and checks the operand count; none to go on, else the status to end with.
std::optional<int> Parse(const TCommand& command, int argc, char** argv, TArguments& args,
    size_t minimum, size_t maximum)
{
    // A value in done ends the command with that status; an empty one means the arguments were
    // parsed and the operands can be counted.
    if (const std::optional<int> done = ParseArguments(command, argc, argv, args))
        return done;
    const size_t n = args.Operands.size();
    // This check has to come before the use of Operands[0] below. The callers pass a minimum of at
    // least 1, so the first operand exists once the count is accepted. For example 'velctl rm
    // notes.vel' has n = 1 against a minimum of 2 and ends here as a usage error.
    if (n < minimum || n > maximum)
        return UsageError(
            command, std::string("wrong number of operands for ") + std::string(command.Name));
    if (const int usage = CheckStdinUse(command, args, args.Operands[0]))
        return usage;
    return std::nullopt;
}

// Call this after the document is opened: with --password-stdin the first line of standard input
// belongs to the password and only what follows is the text. The result is empty when either the
// read or the conversion fails, and the callers then return 1 without a message of their own.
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
    ChangeOptions, TextDetails };
const TCommand SetUsage { "set", "FILE NOTE",
    "Replace the text of a note with the text read from standard input.", ChangeOptions,
    SetDetails };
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
    // No line end is added, so the output holds the stored text and nothing else, and a note
    // without a final CR LF prints without one.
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
    // The title is checked before the file is opened, so a bad one ends the run before any
    // password is asked or text read.
    const std::optional<std::string> title = TitleFromUtf8(args.Operands[1]);
    if (!title)
        return 1;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    // This fills in wiring, so it must come before the open, which takes wiring as it then is.
    AnswerUpgrade(wiring, args.Has("upgrade"));
    int status = 0;
    const std::unique_ptr<TVelDocument> doc = OpenOrCreate(AddUsage, file, status, wiring);
    if (!doc)
        return status;
    std::optional<std::string> text = TextFromStandardInput();
    if (!text)
        return 1;
    // The note is handed over to the document. A negative result means it was not taken, and
    // returning before the save leaves the file untouched.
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
    // The note is looked up before standard input is read, so a wrong NOTE fails at once instead
    // of after the whole text was typed or piped in. Nothing changes the list in between, so
    // position still names the same note at SetNoteText.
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
    // SIZE_MAX leaves the number of notes open; the minimum of 2 is FILE and one NOTE.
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
    // Operand 0 is FILE, so the notes start at 1.
    for (size_t i = 1; i < args.Operands.size(); ++i) {
        const int position = FindNote(*doc, args.Operands[i], args.Operands[0]);
        if (position < 0)
            return 1;
        const TVelNote* note = doc->GetNote(position);
        // Two operands may name one note, say a title and the #N of the same note. It must be
        // listed once, because the loop below would otherwise use the pointer again after its note
        // was deleted.
        if (std::find(doomed.begin(), doomed.end(), note) == doomed.end())
            doomed.push_back(note);
    }
    // Each position is looked up afresh because a deletion moves the later notes up. With #2 and
    // #4 given, the positions are 1 and 3; once position 1 is gone, the second note sits at 2, and
    // a remembered 3 would hit its neighbour.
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
    // The note may move to another place in the list order here, so position must not be used for
    // it afterwards.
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
    TReadNotes read;
    int status = 0;
    if (!read.Open(args.Operands[0], TNativeScan::TitlesOnly, wiring, status))
        return status;
    // The titles are views into the mapping or the document that read owns, so read has to live
    // until the loop is done.
    const std::vector<TNoteView>& notes = read.Notes;
    TConsoleStream& out = StandardOutput();
    // buffer is the stream's own pending text, not a copy: what the loop appends to it is what
    // Drain gets to write.
    std::string& buffer = out.Pending();
    const bool json = args.Has("json");
    // Counted from 1 in list order, so the printed number can be given back as #N to the other
    // commands.
    int number = 0;
    for (const TNoteView& note : notes) {
        ++number;
        if (json) {
            buffer += "{\"note\":" + std::to_string(number) + ",\"title\":";
            AppendJsonString(buffer, note.Title);
            buffer += '}';
        } else {
            AppendNoteEscaped(buffer, note.Title);
        }
        buffer += '\n';
        out.Drain();
        // Once the output has failed, formatting the remaining titles would be wasted work, so the
        // loop stops early.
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
    // There is no default case, so that a compiler with switch warnings on can point out a new
    // enumerator not handled here. Set leaves the switch because it needs a password first.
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
    // The password is asked before doc is touched, so a refused prompt leaves the document as it
    // was opened.
    std::string password;
    if (!AskThrough(prompts.NewPassword, password))
        return false;
    // Set covers both an unencrypted file, which becomes encrypted here, and an encrypted one that
    // only gets another password.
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
    // Checked before the open, so no password is asked for a contradictory command. Without it the
    // choice of change below would silently prefer --remove.
    if (args.Has("remove") && args.Has("upgrade"))
        return UsageError(PasswdUsage, Utf8Text(IdsUpgradeOrRemove));
    // The two sources are separate: the first is for the password the file has now, the second for
    // the one it is to get. Either may come from standard input while the other is asked for.
    TConsolePasswordForms passwords(
        PasswordSource(args.Has("password-stdin")), PasswordSource(args.Has("new-password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    int status = 0;
    const auto doc = OpenForChange(PasswdUsage, file, status, wiring);
    if (!doc)
        return status;
    // Templates are compared by address, so just the one native template passes; a file in another
    // format ends here with a message.
    if (doc->GetTemplate() != &VelTemplate) {
        ReportError(Utf8Text(IdsNotNative, file));
        return 1;
    }
    const TPasswordChange change = args.Has("remove") ? TPasswordChange::Remove
        : args.Has("upgrade")                         ? TPasswordChange::Upgrade
                                                      : TPasswordChange::Set;
    if (change == TPasswordChange::Remove && !doc->IsEncrypted())
        return 0; // nothing to remove; the file stays as it is
    // Unlike --remove, which has already reached its goal on an unencrypted file, --upgrade needs
    // an existing password to keep, so this is an error with status 1.
    if (change == TPasswordChange::Upgrade && !doc->IsEncrypted()) {
        ReportError(Utf8Text(IdsNothingToUpgrade, file));
        return 1;
    }
    if (change == TPasswordChange::Upgrade && doc->GetFileProtection() == TProtectionLevel::Strong)
        return 0; // already strong; the file stays as it is
    if (!ApplyPasswordChange(*doc, change, wiring.Passwords))
        return 1;
    return SaveNotesFile(*doc) ? 0 : 1;
}

namespace {

constexpr TOption ImportOptions[] = {
    { 0, "replace", "", "replace every note of FILE instead of adding" },
    PasswordStdinOption,
    UpgradeOption,
};

// Where the text being edited waits: the user's runtime directory, else the run's private one.
std::string EditFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The tests run from left to right: a null pointer is never dereferenced, and an empty value
    // fails on its first character. A relative path, a missing directory or one without write
    // permission also falls through to the private directory.
    if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)
        && ::access(runtime, W_OK) == 0)
        return runtime;
    return TPrivateTempDirectory::Path();
}

// Writes utf8 to a new private file; its name, or none after the failure was reported.
std::optional<std::string> WriteEditFile(const std::string& utf8)
{
    // mkstemps replaces the six X in place, so path holds the real name afterwards. The 4 is the
    // length of ".txt" and must change with that suffix. The file is created new, with access for
    // its owner only.
    std::string path = EditFolder() + "/velctl-edit-XXXXXX.txt";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        ReportError(Utf8Text(IdsNoTempDirectory, std::strerror(errno)));
        return std::nullopt;
    }
    // Registered before the first byte is written, so a signal during the write does not leave
    // part of the note's text behind.
    RemoveOnSignal(path);
    std::string_view rest = utf8;
    // write may take fewer bytes than it was offered. If 4096 of 10000 are taken, rest shrinks to
    // 5904 and the loop goes on from there. An empty note skips the loop and gives an empty file.
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The message is built first because close and unlink may overwrite errno.
            ReportError(Utf8Text(IdsCannotWrite, path) + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(path.c_str());
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
    return path;
}

// $VISUAL, else $EDITOR, else vi: run through the shell, as other tools run it, so that it
// may carry arguments ("emacsclient -t").
std::string EditorCommand()
{
    // A variable set to an empty string counts as unset: with VISUAL empty and EDITOR set to nano,
    // the result is nano.
    for (const char* name : { "VISUAL", "EDITOR" })
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "vi";
}

// The editor's exit status, or -1 when it did not end normally.
int RunEditor(const std::string& editor, const std::string& path)
{
    // Ctrl+C and Ctrl+\ belong to the editor while it runs.
    struct sigaction ignore {
    }, oldInt {}, oldQuit {};
    // The terminal sends these signals to the whole foreground process group, velctl included.
    // They are ignored before the fork, so a key pressed while the editor starts cannot end velctl
    // and leave the editor alone with the file.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    const pid_t child = ::fork();
    if (child == 0) {
        // An ignored signal stays ignored across exec, so without a reset in the child the editor
        // would never notice Ctrl+C.
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        // For EDITOR="emacsclient -t" the script is emacsclient -t "$@". The shell splits the
        // command into words, while the path arrives as a separate argument, so spaces or quotes
        // in it are not interpreted. The editor string after the script becomes $0, which "$@"
        // leaves out.
        const std::string script = editor + " \"$@\"";
        ::execl("/bin/sh", "sh", "-c", script.c_str(), editor.c_str(), path.c_str(),
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // If the wait fails for a reason other than EINTR, status keeps this -1, which WIFEXITED does
    // not take for a normal exit, so the function reports -1 then too.
    int status = -1;
    if (child > 0)
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // Reached after a failed fork as well, so the caller's signal handling is restored on both
    // paths.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (child < 0 || !WIFEXITED(status))
        return -1;
    // An exit status lies between 0 and 255, so it cannot be confused with the -1 above.
    return WEXITSTATUS(status);
}

// The file is opened again by name because many editors save by putting a new file in place of the
// old one. The is_open test matters: a file that has vanished would otherwise read as no bytes and
// look like a note emptied on purpose.
std::optional<std::string> ReadEditFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad() || !in.is_open()) {
        ReportError(Utf8Text(IdsCannotRead, path, std::strerror(errno)));
        return std::nullopt;
    }
    return bytes;
}

} // namespace

const TCommand EditUsage { "edit", "FILE NOTE",
    "Edit the text of a note in $VISUAL, else $EDITOR, else vi. The text waits in a private\n"
    "temporary file (in $XDG_RUNTIME_DIR, else $TMPDIR) as UTF-8 with line feeds; when the\n"
    "editor exits 0 and the text changed, it is saved back through the safe save.",
    ChangeOptions,
    "NOTE is a title (the first note of that title in list order) or #N, the note's number\n"
    "from 1 as the status bar shows it (see 'velctl titles'). A read-only FILE is refused.\n"
    "Text the note cannot hold is refused with its characters named, and the edited text is\n"
    "kept in its file.\n" };

int RunEdit(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(EditUsage, argc, argv, args, 2, 2))
        return *done;
    const std::string& file = args.Operands[0];
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    AnswerUpgrade(wiring, args.Has("upgrade"));
    int status = 0;
    const auto doc = OpenForChange(EditUsage, file, status, wiring);
    if (!doc)
        return status;
    const int position = FindNote(*doc, args.Operands[1], file);
    if (position < 0)
        return 1;
    // The editor sees line feeds; the note gets its CR LF back.
    std::string before = doc->GetNote(position)->Text();
    // before is both what the editor gets and what its result is compared with, so "a\r\nb" is
    // edited as "a\nb" and the missing CR does not count as a change.
    std::erase(before, '\r');
    const std::optional<std::string> path = WriteEditFile(before);
    if (!path)
        return 1;
    const std::string editor = EditorCommand();
    // Any status but 0 gives the edit up, including the -1 of a killed editor. after then stays
    // empty, and the temporary file is removed below without being read.
    const int editorStatus = RunEditor(editor, *path);
    std::optional<std::string> after;
    if (editorStatus != 0)
        ReportError(Utf8Text(IdsEditorFailed, editor));
    else
        after = ReadEditFile(*path);
    std::optional<std::string> text;
    // Inside this block an empty text means the edit was refused; after the block it means that
    // nothing was changed or nothing could be read.
    if (after && *after != before) {
        text = NoteTextFromUtf8(*after);
        // What the file cannot store is refused now, while the edited text is still kept.
        const bool kept
            = doc->GetTextStorage() == TTextStorage::Windows1252 && !args.Has("upgrade");
        // A text outside Windows-1252 is refused in two cases: the file stores that code page and
        // --upgrade was not given, or the document cannot hold other characters at all. --upgrade
        // lifts only the first. A euro sign passes, since the code page has it; a Greek omega does
        // not.
        if (text && (kept || !doc->HoldsAnyText()) && !Cp1252Size(*text)) {
            TNoteRefusal refusal;
            refusal.Kind = TNoteRefusal::TKind::Characters;
            refusal.Title = doc->GetNote(position)->Title();
            refusal.Characters = CharactersOutsideCp1252(*text);
            ReportError(Utf8Text(IdsNeedsUpgrade, FileNameToUtf8(file), NoteRefusalCause(refusal)));
            // Emptied so that the test below treats this refusal like a failed conversion and
            // keeps the edited file.
            text.reset();
        }
        if (!text) {
            ReportError(Utf8Text(IdsEditKept, *path));
            // The file is taken off the signal clean-up but not unlinked, so it stays where the
            // message says it is.
            ForgetOnSignal(*path);
            return 1;
        }
    }
    ::unlink(path->c_str());
    // Only after the unlink, so that the file is still covered by the signal clean-up until it is
    // gone.
    ForgetOnSignal(*path);
    // This has to be tested before text, which is also empty when the editor or the read failed;
    // the other order would report such a failure as success.
    if (!after)
        return 1;
    if (!text)
        return 0; // unchanged: the file is left as it was
    doc->SetNoteText(position, std::move(*text));
    return SaveNotesFile(*doc) ? 0 : 1;
}

const TCommand ImportUsage { "import", "FILE",
    "Add the notes read from standard input to FILE, one JSON object a line as 'velctl list'\n"
    "writes them: {\"title\":\"...\",\"text\":\"...\"} in UTF-8. A FILE that does not exist is\n"
    "created in the format of its name.",
    ImportOptions,
    "Empty lines are skipped. Nothing is written when any line is wrong; each wrong line is\n"
    "reported with its number. Text is converted as 'velctl add' converts it. With\n"
    "--password-stdin the first line of standard input is the password.\n" };

int RunImport(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = Parse(ImportUsage, argc, argv, args, 1, 1))
        return *done;
    const std::string& file = args.Operands[0];
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    AnswerUpgrade(wiring, args.Has("upgrade"));
    int status = 0;
    const std::unique_ptr<TVelDocument> doc = OpenOrCreate(ImportUsage, file, status, wiring);
    if (!doc)
        return status;
    const std::optional<std::string> input = ReadStandardInput();
    if (!input)
        return 1;
    // Every line is read and checked before the document changes.
    std::vector<std::unique_ptr<TVelNote>> notes;
    bool failed = false;
    size_t number = 0;
    // The last line may lack its line feed: find then gives npos and min cuts it to the size. For
    // "a\nbc" the first round has end = 1 and leaves "bc"; the second has end = 2, removes min(3,
    // 2) = 2 characters and ends the loop.
    for (std::string_view rest = *input; !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Empty lines are counted before they are skipped, so the reported number is the line's
        // real place in the input.
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        SetErrorContext(Utf8Text(IdsImportLine, std::to_string(number)));
        std::string error;
        const std::optional<TJsonNote> note = ParseNoteJson(line, error);
        std::optional<std::string> title, text;
        // The text is converted only when the title was accepted, so a line wrong in both is
        // reported for its title alone.
        if (!note)
            ReportError(error);
        else if ((title = TitleFromUtf8(note->Title)) && (text = NoteTextFromUtf8(note->Text)))
            notes.push_back(std::make_unique<TVelNote>(std::move(*title), std::move(*text)));
        // A line that did not parse leaves both empty and so counts as failed. Moving the strings
        // out above does not empty the optionals themselves, so an accepted line still tests as
        // good here.
        failed |= !title || !text;
    }
    // Cleared so that later messages, such as one from the save, are not tied to the last line
    // read.
    SetErrorContext({});
    // Tested after the loop and not inside it, so one run reports every wrong line.
    if (failed)
        return 1;
    // Deleting from the end keeps the remaining positions unchanged. This happens in memory only,
    // after the input was accepted. Input with no notes in it is accepted too, and with --replace
    // it leaves the document empty.
    if (args.Has("replace"))
        while (doc->NoteCount() > 0)
            doc->DeleteNote(static_cast<int>(doc->NoteCount()) - 1);
    for (std::unique_ptr<TVelNote>& note : notes) {
        // A note that is not taken ends the run before the save, so the file gets either all the
        // imported notes or none, even if some are already in the document.
        if (doc->AddNote(std::move(note)) < 0) {
            ReportError(Utf8Text(IdsCannotGrow, file));
            return 1;
        }
    }
    return SaveNotesFile(*doc) ? 0 : 1;
}
