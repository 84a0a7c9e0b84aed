/*
 * Opens, creates and saves notes documents for the command line, choosing the reader by an
 * explicit format, the file name or the first bytes. Standard input is copied to a private file
 * before reading, and output for "-" is saved to one and then copied out, so the document works on
 * real paths in both cases. A TPrivateTempDirectory must therefore exist before "-" is used and
 * outlive that use. Failures are reported here, and the counter of reported errors keeps a general
 * message from following a specific one.
 */
#include "tools/velctl/NotesFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocTemplates.h"
#include "document/FileSafety.h"
#include "formats/FileResult.h"
#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "platform/OsFile.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "tools/velctl/CommandProcess.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesMemory.h"

namespace {

// Set by TPrivateTempDirectory's constructor and cleared by its destructor; empty means there is
// no place for private files.
std::string PrivateDirectory;

void ReportResult(const std::string& path, int result)
{
    ReportError(Utf8Text(IdsFileResult, path, FileResultText(result)));
}

std::string ShownName(const std::string& path)
{
    return path == "-" ? std::string("(standard input)") : path;
}

// The first bytes of the file; fewer when it is shorter or unreadable.
std::string Head(const std::string& path, size_t count)
{
    // Sized for the read, then cut to what arrived, so callers must expect fewer than count bytes.
    std::string bytes(count, '\0');
    const int fd = OpenRegularForReading(path);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, bytes.data(), count);
    ::close(fd);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Native files start with one of three magic numbers, card files with their signature.
std::optional<TNotesFormat> SniffFormat(const std::string& path)
{
    // Three bytes cover the longest signature. Two of the native ones are two bytes long and are
    // compared as prefixes.
    const std::string head = Head(path, 3);
    if (head.starts_with("\x8C\xD5") || head.starts_with("\xF3\xD4") || head == "VEL")
        return TNotesFormat::Native;
    if (head == "MGC" || head == "RRG")
        return TNotesFormat::Cardfile;
    return std::nullopt;
}

// Standard input copied into the private directory, so the readers see a file.
std::optional<std::string> CopyStandardInput()
{
    // With an empty directory, PrivateFileName would give "/stdin", a file in the root.
    if (PrivateDirectory.empty()) {
        ReportError(Utf8Text(IdsNoTempDirectory, std::strerror(errno)));
        return std::nullopt;
    }
    const std::string path = PrivateFileName("stdin");
    // O_EXCL makes the open fail if the name already exists, so the copy never goes into an older
    // file; mode 0600 keeps it to the owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        ReportError(Utf8Text(IdsCannotRead, ShownName("-"), std::strerror(errno)));
        return std::nullopt;
    }
    std::string buffer(size_t(1) << 20, '\0');
    int error = 0;
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        // write may take less than it was given: of 1000 bytes it may accept 600, and the next
        // round sends the other 400.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of zero bytes sets no errno, so EIO stands in; otherwise error could stay 0
            // and the loss go unnoticed.
            if (w <= 0) {
                error = w < 0 ? errno : EIO;
                break;
            }
            done += w;
        }
        // The break above left only the writing loop; this one ends the reading.
        if (error)
            break;
    }
    // Closing can bring up a write error that was held back. An earlier error is kept, as it came
    // first.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error) {
        ReportError(Utf8Text(IdsCannotRead, ShownName("-"), std::strerror(error)));
        RemoveFile(path);
        return std::nullopt;
    }
    return path;
}

// The template to read path with; null after the failure was reported.
TDocTemplate* ReadingTemplate(
    const std::string& path, const std::string& shown, std::optional<TNotesFormat> from)
{
    // The caller's choice wins, then the name, then the first bytes. For "-" the name is skipped,
    // because path is then the private copy, whose name says nothing about the format. SniffFormat
    // never answers Csv, so comma-separated standard input needs from.
    if (from)
        return &TemplateOf(*from);
    if (TDocTemplate* byName = shown == "-" ? nullptr : TemplateForName(path))
        return byName;
    if (const std::optional<TNotesFormat> sniffed = SniffFormat(path))
        return &TemplateOf(*sniffed);
    ReportError(Utf8Text(IdsUnknownFormat, shown));
    return nullptr;
}

} // namespace

std::optional<TNotesFormat> FormatNamed(std::string_view name)
{
    // The names must match exactly: "CSV" gives none.
    if (name == "native" || name == "vel")
        return TNotesFormat::Native;
    if (name == "crd" || name == "cardfile")
        return TNotesFormat::Cardfile;
    if (name == "csv")
        return TNotesFormat::Csv;
    return std::nullopt;
}

TDocTemplate& TemplateOf(TNotesFormat format)
{
    switch (format) {
    case TNotesFormat::Cardfile:
        return CardfileTemplate;
    case TNotesFormat::Csv:
        return CsvTemplate;
    case TNotesFormat::Native:
        break;
    }
    return VelTemplate;
}

TDocTemplate* TemplateForName(const std::string& path)
{
    // The first match wins, so the order of DocTemplates() decides when several filters fit one
    // name.
    for (TDocTemplate* t : DocTemplates())
        if (t->MatchesPath(path))
            return t;
    return nullptr;
}

bool ReadsAsNative(const std::string& path)
{
    if (path.empty() || path == "-")
        return false;
    const TDocTemplate* byName = TemplateForName(path);
    // A name of no known format counts because ReadingTemplate would go on to the first bytes,
    // which may be native.
    return !byName || byName == &TemplateOf(TNotesFormat::Native);
}

std::unique_ptr<TVelDocument> OpenNotesFile(const std::string& path, int& status,
    const TDocumentWiring& wiring, std::optional<TNotesFormat> from)
{
    // Failure is assumed until the end; status becomes 0 only when a document is returned.
    status = 1;
    if (path.empty()) {
        ReportError(Utf8Text(IdsEmptyName));
        status = 2;
        return nullptr;
    }
    std::string readPath = path;
    if (path == "-") {
        const std::optional<std::string> copy = CopyStandardInput();
        if (!copy)
            return nullptr;
        readPath = *copy;
    } else if (struct stat st; ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // stat follows symbolic links, so a link to a directory is refused here as well.
        ReportError(Utf8Text(IdsIsDirectory, path));
        return nullptr;
    } else if (const std::string kind = SpecialFileKind(path); !kind.empty()) {
        ReportError(Utf8Text(IdsSpecialFile, path, kind));
        return nullptr;
    }
    // readPath is what gets opened and sniffed; path is what the user typed, used for messages and
    // for spotting "-".
    TDocTemplate* docTemplate = ReadingTemplate(readPath, path, from);
    std::unique_ptr<TVelDocument> doc;
    if (docTemplate) {
        // The size is taken from readPath, so standard input is measured by its finished copy. If
        // stat fails, the reservation is skipped and Open is left to deal with the file.
        if (struct stat st; ::stat(readPath.c_str(), &st) == 0)
            ReserveNotesMemory(st.st_size);
        doc = std::make_unique<TVelDocument>(docTemplate);
        doc->SetWiring(wiring);
        doc->SetUser(&Desktop()); // the console's, unless the wiring names another
        doc->SetDocPath(readPath);
        doc->InitDoc();
        // Taken before Open, so that a message from Open or from ShowReadFailure raises the count
        // and holds back the general one below.
        const unsigned reported = ReportedErrors();
        if (!doc->Open(0)) {
            doc->ShowReadFailure();
            if (ReportedErrors() == reported) // the document has not said why
                ReportResult(ShownName(path), doc->Result().FileCode);
            doc.reset();
        }
    }
    // Reached after a failed read and an unknown format too, which is why those cases fall through
    // instead of returning early; the copy would otherwise stay behind and keep the directory from
    // being removed.
    if (path == "-")
        RemoveFile(readPath); // the notes are in memory now
    if (doc)
        status = 0;
    return doc;
}

std::unique_ptr<TVelDocument> NewNotesFile(
    const std::string& path, TDocTemplate& docTemplate, const TDocumentWiring& wiring)
{
    // Wiring goes in before the user, as in OpenNotesFile. Open is not called here, so no file's
    // notes are read into the document.
    auto doc = std::make_unique<TVelDocument>(&docTemplate);
    doc->SetWiring(wiring);
    doc->SetUser(&Desktop());
    doc->InitDoc();
    doc->SetDocPath(path);
    doc->ExpectNewFile();
    return doc;
}

bool SaveNotesFileAs(TVelDocument& doc, const std::string& path, TDocTemplate& docTemplate)
{
    const bool toStdout = path == "-";
    // Saving to standard output writes a private file first, so nothing is copied out unless the
    // whole save succeeded.
    const std::string target = toStdout ? PrivateFileName("stdout") : path;
    // As Save As does: the new path and format, writable, written even when clean.
    doc.SetTemplate(&docTemplate);
    // Nothing here puts the old path, template or read-only state back: after a save to "-" the
    // document still names the private file, which is gone by then.
    doc.SetDocPath(target);
    doc.SetReadOnly(false);
    const unsigned reported = ReportedErrors();
    if (!doc.Commit(true)) {
        ShowFailure(doc.User(), doc.Result());
        // The result code is reported only if it holds a file error and nothing has been reported
        // since the save began, so one failure does not give two messages.
        if (doc.Result().FileCode != frOk && ReportedErrors() == reported)
            ReportResult(toStdout ? "(standard output)" : path, doc.Result().FileCode);
        return false;
    }
    if (!toStdout)
        return true;
    // The private file is removed whether or not the copy worked; the result is kept in copied
    // until then.
    const bool copied = CopyToStandardOutput(target);
    RemoveFile(target);
    return copied;
}

bool SaveNotesFile(TVelDocument& doc)
{
    const unsigned reported = ReportedErrors();
    // Path and template stay as the document has them, unlike in SaveNotesFileAs.
    if (!doc.Commit(true)) {
        ShowFailure(doc.User(), doc.Result());
        if (doc.Result().FileCode != frOk && ReportedErrors() == reported)
            ReportResult(doc.GetDocPath(), doc.Result().FileCode);
        return false;
    }
    return true;
}

void PrepareSaving(TDocumentWiring& wiring)
{
    // The settings must be loaded before MakeBackups is read on the next line. Call this before
    // the save, since the wiring is what carries the choice.
    LoadSettings();
    wiring.Safety.MakeBackups = EditorConfig.MakeBackups != 0;
    wiring.Merged = ReportMerged;
}

void ReportMerged(const std::string& path, const TMergeCounts& counts)
{
    std::string done = FormatTextId(IdsMergeCounts, std::to_string(counts.Added),
        std::to_string(counts.Changed), std::to_string(counts.Removed));
    // Conflicts are mentioned only when there are some; the three counts appear even when they are
    // zero.
    if (counts.Conflicts)
        done += "; " + FormatTextId(IdsMergeConflicts, std::to_string(counts.Conflicts));
    ReportError(Utf8Text(IdsCtlMerged, path, done));
}

void AnswerUpgrade(TDocumentWiring& wiring, bool upgrade)
{
    // upgrade is captured by value because the wiring keeps the function after this call has
    // returned.
    wiring.ConfirmUpgrade = [upgrade](const std::string& path, const TNoteRefusal& why) {
        if (!upgrade)
            ReportError(Utf8Text(IdsNeedsUpgrade, FileNameToUtf8(path), NoteRefusalCause(why)));
        return upgrade;
    };
}

bool LooksLikeFormat(const std::string& path, TNotesFormat format)
{
    if (format == TNotesFormat::Csv)
        return CsvTemplate.MatchesPath(path); // any text reads as comma-separated
    // An unreadable file or an unknown start sniffs as no format, which equals none of them, so
    // the answer is false.
    return SniffFormat(path) == format;
}

bool CopyToStandardOutput(const std::string& path)
{
    const int fd = OpenRegularForReading(path);
    if (fd < 0) {
        ReportError(Utf8Text(IdsCannotRead, path, std::strerror(errno)));
        return false;
    }
    TConsoleStream& out = StandardOutput();
    // Refers to the stream's own buffer: each block is appended there and Drain is called before
    // the next read, so the file is not gathered in a second string.
    std::string& buffer = out.Pending();
    char block[1 << 16];
    int error = 0;
    // A failed output stream ends the loop without setting error, so the return value speaks only
    // of reading.
    while (!out.Failed()) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        // Zero is the end of the file and leaves error at 0; a negative count has set it just
        // above.
        if (n <= 0)
            break;
        buffer.append(block, size_t(n));
        out.Drain();
    }
    ::close(fd);
    if (error) {
        ReportError(Utf8Text(IdsCannotRead, path, std::strerror(error)));
        return false;
    }
    return true;
}

std::string PrivateFileName(std::string_view name)
{
    std::string path = PrivateDirectory + "/" + std::string(name);
    // Registered before the caller creates the file, so there is no moment when the file exists
    // but its path is not yet known to the signal cleanup.
    RemoveOnSignal(path);
    return path;
}

TPrivateTempDirectory::TPrivateTempDirectory()
{
    // An empty TMPDIR is treated like an unset one; otherwise the pattern would start in the root
    // directory.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velctl-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data())) {
        PrivateDirectory = pattern;
        setenv("TMP", PrivateDirectory.c_str(), 1);
    } else {
        setenv("TMP", "/dev/null/velctl", 1); // a directory that cannot exist
    }
}

TPrivateTempDirectory::~TPrivateTempDirectory()
{
    // rmdir removes only an empty directory, so the private files must be gone by now;
    // OpenNotesFile and SaveNotesFileAs each remove their own.
    if (!PrivateDirectory.empty())
        rmdir(PrivateDirectory.c_str());
    PrivateDirectory.clear();
}

const std::string& TPrivateTempDirectory::Path()
{
    return PrivateDirectory;
}
