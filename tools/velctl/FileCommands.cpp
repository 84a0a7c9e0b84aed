// list, convert and grep: the commands that read a notes file as a whole.
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "document/PasswordDialogs.h"
#include "resources/TextIds.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/GrepCommand.h"
#include "tools/velctl/Json.h"
#include "tools/velctl/NativeScan.h"
#include "tools/velctl/NotesFile.h"

namespace {

constexpr TOption ListOptions[] = { PasswordStdinOption };

constexpr TOption ConvertOptions[] = {
    { 0, "to", "FORMAT", "write OUT as native, native7, crd or csv, whatever its name" },
    { 0, "from", "FORMAT", "read IN as native, crd or csv, whatever its name" },
    { 'f', "force", "", "replace an existing OUT that is not a notes file of the target format" },
    { 0, "encrypt", "", "write OUT strongly encrypted (native only; asks for a new password)" },
    { 0, "legacy-cipher", "", "write OUT with the weak legacy cipher that older programs read" },
    UpgradeOption,
    PasswordStdinOption,
    NewPasswordStdinOption,
};

// Gives the word that --to takes for a format, for use in messages. Native leaves the switch and
// shares the final return.
const char* FormatWord(TNotesFormat format)
{
    switch (format) {
    case TNotesFormat::Cardfile:
        return "crd";
    case TNotesFormat::Csv:
        return "csv";
    case TNotesFormat::Native:
        break;
    }
    return "native";
}

// The format a --to or --from option names; a usage error (status 2) for another word.
std::optional<TNotesFormat> FormatOption(
    const TCommand& command, const TArguments& args, const char* name, int& status)
{
    // An empty result has two meanings, and status tells them apart: 0 when the option was not
    // given, non-zero when its word names no format. Callers therefore test status before they use
    // the result.
    status = 0;
    const std::optional<std::string> word = args.Value(name);
    if (!word)
        return std::nullopt;
    // "native7" is special for --to alone and becomes plain Native here, so the distinction is
    // lost in the result; RunConvert reads the option's word again to choose the text storage.
    const std::optional<TNotesFormat> format = std::string_view(name) == "to" && *word == "native7"
        ? TNotesFormat::Native
        : FormatNamed(*word);
    if (!format)
        status = UsageError(command, Utf8Text(IdsBadFormatName, std::string("--") + name));
    return format;
}

// Declared ahead because RunConvert needs it before its definition at the end; both unnamed
// namespace blocks are one namespace within this source.
bool IsDirectoryPath(const std::string& path);

} // namespace

const TCommand ListUsage { "list", "FILE",
    "Print the notes of FILE ('-' for standard input) in list order, one JSON object a line:\n"
    "{\"title\":\"...\",\"text\":\"...\"} in UTF-8 (\\r, \\n, \\t, \\\", \\\\ and \\u00XX "
    "escapes).",
    ListOptions };

const TCommand ConvertUsage { "convert", "IN OUT",
    "Read IN and write its notes to OUT through the program's safe save. The formats come from\n"
    "the names (.vel native, .crd Cardfile, .csv; .asv autosave copies are read), else from\n"
    "--from/--to; an IN with another name is read by its first bytes. '-' is standard input or\n"
    "output (OUT '-' needs --to).",
    ConvertOptions,
    "OUT is never the input file. An existing OUT is replaced only when it is a notes file of\n"
    "the target format (with backups on, the old one is kept as NAME.BAK), or with --force.\n"
    "An encrypted IN stays encrypted under its password, and keeps its protection, when OUT is\n"
    "native. --encrypt writes strong protection (version 6), upgrading a legacy IN;\n"
    "--legacy-cipher writes the legacy cipher, which keeps notes only from a casual glance.\n"
    "A native IN keeps its version while OUT holds its notes: --upgrade lets notes Windows-1252\n"
    "cannot hold take the Unicode version (7, or 6 marked UTF-8 when encrypted); --to native7\n"
    "asks for it whatever the notes. Both are read only by Vel 1.2 and later.\n"
    "With --encrypt and --password-stdin alone, the one line is the password of IN and of OUT.\n" };

// Takes the input operand and returns the status to exit with, or 0 when there is no conflict. The
// password line and the notes would otherwise be read from the same stream.
int CheckStdinUse(const TCommand& command, const TArguments& args, const std::string& file)
{
    if (file == "-" && (args.Has("password-stdin") || args.Has("new-password-stdin")))
        return UsageError(command, "a password and the file cannot both come from standard input");
    return 0;
}

int RunList(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(ListUsage, argc, argv, args))
        return *done;
    if (args.Operands.size() != 1)
        return UsageError(ListUsage, "list takes one file");
    if (const int usage = CheckStdinUse(ListUsage, args, args.Operands[0]))
        return usage;
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    // A plain native file is read in place, as the document would list it.
    TReadNotes read;
    int status = 0;
    // With TextsLater the texts are fetched one at a time in the loop below: from the scan when
    // the file is read in place, otherwise from the note view itself.
    if (!read.Open(args.Operands[0], TNativeScan::TextsLater, wiring, status))
        return status;
    const std::vector<TNoteView>& notes = read.Notes;
    TConsoleStream& out = StandardOutput();
    // This is the stream's own pending buffer, so appending to it is how output is written; Drain
    // is called after each note.
    std::string& buffer = out.Pending();
    std::string scratch; // each text converted in turn, in memory that stays in the cache
    for (size_t i = 0; i < notes.size(); ++i) {
        const TNoteView& note = notes[i];
        AppendNoteJson(buffer, note.Title, read.InPlace() ? read.Scan.Text(i, scratch) : note.Text);
        buffer += '\n';
        out.Drain();
        // Without this test a long list would go on being converted after its output had failed.
        if (out.Failed())
            break;
    }
    return 0;
}

int RunConvert(int argc, char** argv)
{
    const TCommand& command = ConvertUsage;
    TArguments args;
    if (const std::optional<int> done = ParseArguments(command, argc, argv, args))
        return *done;
    if (args.Operands.size() != 2)
        return UsageError(command, "convert takes an input and an output file");
    const std::string& in = args.Operands[0];
    const std::string& out = args.Operands[1];
    if (in.empty() || out.empty())
        return UsageError(command, Utf8Text(IdsEmptyName));
    int status = 0;
    const std::optional<TNotesFormat> from = FormatOption(command, args, "from", status);
    if (status)
        return status;
    std::optional<TNotesFormat> to = FormatOption(command, args, "to", status);
    if (status)
        return status;
    // The name counts only when --to is absent, so --to csv with OUT a.vel writes CSV. Templates
    // are compared by address, and a name that matches none of the three leaves the format unset
    // for the error below.
    if (!to && out != "-") {
        TDocTemplate* byName = TemplateForName(out);
        if (byName == &VelTemplate)
            to = TNotesFormat::Native;
        else if (byName == &CardfileTemplate)
            to = TNotesFormat::Cardfile;
        else if (byName == &CsvTemplate)
            to = TNotesFormat::Csv;
    }
    if (!to)
        return UsageError(command, Utf8Text(IdsUnknownTarget, out));
    const bool legacy = args.Has("legacy-cipher");
    // Tested against the final format, whether it came from --to or from the name, so --encrypt
    // with OUT a.csv is refused before IN is opened.
    if ((args.Has("encrypt") || legacy) && *to != TNotesFormat::Native)
        return UsageError(command, Utf8Text(IdsEncryptNative));
    if (const int usage = CheckStdinUse(command, args, in))
        return usage;
    // OUT is checked before the input is opened or a password asked for. --force lifts only the
    // last of the three checks: writing onto the input or onto a directory is refused even with
    // it.
    if (out != "-") {
        if (out == in || SameFile(in, out)) {
            ReportError(Utf8Text(IdsOntoInput, out));
            return 1;
        }
        if (IsDirectoryPath(out)) {
            ReportError(Utf8Text(IdsIsDirectory, out));
            return 1;
        }
        // A new OUT passes at once. An existing one has to look like the target format, so
        // converting to CSV over a native file needs --force.
        if (FileExists(out) && !args.Has("force") && !LooksLikeFormat(out, *to)) {
            ReportError(Utf8Text(IdsWouldReplace, out, FormatWord(*to)));
            return 1;
        }
    }

    // An old --password-stdin line also answered --encrypt's question; --new-password-stdin
    // gives the new password its own line.
    const bool current = args.Has("password-stdin");
    // With --new-password-stdin the forms get two sources, one for the password of IN and standard
    // input for the new one. Given without --password-stdin, the first source is still
    // PasswordSource(false).
    std::unique_ptr<TConsolePasswordForms> passwords = args.Has("new-password-stdin")
        ? std::make_unique<TConsolePasswordForms>(
            PasswordSource(current), TConsolePasswordForms::TSource::Stdin)
        : std::make_unique<TConsolePasswordForms>(PasswordSource(current));
    // Locals are destroyed in reverse order, so the forms declared above outlive the document
    // opened with this wiring.
    TDocumentWiring wiring { PromptsOver(*passwords), {} };
    // The wiring is completed by these two calls before OpenNotesFile receives it.
    PrepareSaving(wiring);
    AnswerUpgrade(wiring, args.Has("upgrade"));
    const auto doc = OpenNotesFile(in, status, wiring, from);
    if (!doc)
        return status;
    // The format alone no longer shows native7, because FormatOption turned it into Native.
    if (args.Value("to") == "native7")
        doc->SetTextStorage(TTextStorage::Utf8);
    // An encrypted input stays encrypted under its password; --encrypt asks for one otherwise.
    if (args.Has("encrypt") || legacy) {
        // When both --encrypt and --legacy-cipher are given, the legacy cipher is the one chosen.
        doc->SetEncrypted(true);
        doc->SetProtection(legacy ? TProtection::Legacy : TProtection::Strong);
    }
    if (legacy)
        ReportError("warning: " + Utf8Text(IdsLegacyIsWeak));
    return SaveNotesFileAs(*doc, out, TemplateOf(*to)) ? 0 : 1;
}

// The loader only fills in the notes, and RunGrepCommand searches them after it has returned. The
// scan, the document and the password forms therefore live in this function rather than inside the
// lambda.
int RunGrep(int argc, char** argv)
{
    std::unique_ptr<TConsolePasswordForms> passwords;
    TDocumentWiring wiring;
    std::unique_ptr<TVelDocument> doc;
    TNativeScan scan;
    return RunGrepCommand(argc, argv,
        [&](const std::string& path, bool passwordStdin, std::vector<TNoteView>& notes) {
            // A plain native file is searched in place, as the document would list it.
            if (ReadsAsNative(path) && scan.Open(path)) {
                notes = scan.Notes();
                return true;
            }
            // Reached when the file does not read as native or the scan does not open it; the
            // document is then opened in the ordinary way, with password prompts.
            passwords = std::make_unique<TConsolePasswordForms>(PasswordSource(passwordStdin));
            wiring.Passwords = PromptsOver(*passwords);
            // The status is not passed on, since RunGrepCommand turns a false result into 2
            // itself.
            int status = 0;
            doc = OpenNotesFile(path, status, wiring);
            if (!doc)
                return false;
            notes = NoteViews(doc->GetNotes());
            return true;
        });
}

namespace {

// stat follows symbolic links, so a link to a directory counts as one. A path that does not exist,
// or cannot be examined, gives false.
bool IsDirectoryPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace
