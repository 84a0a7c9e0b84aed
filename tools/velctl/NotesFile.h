// Opening and saving notes files from the command line through the notes document, exactly as
// the program does: the file type comes from the extension (or from the first bytes when the
// name has none the program knows), "-" stands for standard input or output, and messages go
// to standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/TVelDocument.h"

class TDocTemplate;

enum class TNotesFormat { Native, Cardfile, Csv };

// "native", "crd" or "csv"; none for anything else.
std::optional<TNotesFormat> FormatNamed(std::string_view name);
TDocTemplate& TemplateOf(TNotesFormat format);
// The template whose filter matches path's name, or null.
TDocTemplate* TemplateForName(const std::string& path);

// True when OpenNotesFile would read path (not "-") with the native reader, should its first
// bytes be native: its name is a native one or one of no known format.
bool ReadsAsNative(const std::string& path);

// The opened document, or null after the failure was reported; status is then 2 for a usage
// error (an empty name) and 1 for a file that could not be read. from overrides the format.
// The document asks and saves through wiring, which must outlive it.
std::unique_ptr<TVelDocument> OpenNotesFile(const std::string& path, int& status,
    const TDocumentWiring& wiring, std::optional<TNotesFormat> from = std::nullopt);

// A new, empty document of the format path's name gives, for commands that create a file.
std::unique_ptr<TVelDocument> NewNotesFile(
    const std::string& path, TDocTemplate& docTemplate, const TDocumentWiring& wiring);

// Saves doc under path ("-": standard output) with the template given. False after the failure
// was reported.
bool SaveNotesFileAs(TVelDocument& doc, const std::string& path, TDocTemplate& docTemplate);
// Saves doc where it was read from, through the document's safe save.
bool SaveNotesFile(TVelDocument& doc);
// How a save answers the move of a Windows-1252 file to its Unicode form: yes with --upgrade,
// else no, naming the note and the characters.
void AnswerUpgrade(TDocumentWiring& wiring, bool upgrade);

// Saving as the program does: a backup of a replaced file when the user asked for backups, and
// a line on standard error saying what a save merged in from another writer's version.
void PrepareSaving(TDocumentWiring& wiring);
// "velctl: PATH: merged with changes made elsewhere: 1 added, …" on standard error.
void ReportMerged(const std::string& path, const TMergeCounts& counts);

// Whether the file at path starts as a notes file of the format does.
bool LooksLikeFormat(const std::string& path, TNotesFormat format);

// velctl never writes autosave copies, so it must not remove the ones a running Vel keeps:
// the documents it makes see a private, empty temporary directory instead. Standard input and
// output pass through files in it.
class TPrivateTempDirectory {
public:
    TPrivateTempDirectory();
    ~TPrivateTempDirectory();
    TPrivateTempDirectory(const TPrivateTempDirectory&) = delete;
    TPrivateTempDirectory& operator=(const TPrivateTempDirectory&) = delete;

    // The directory of the run; empty when it could not be made.
    static const std::string& Path();
};

// Copies the file's bytes to standard output; false after a read failure was reported.
bool CopyToStandardOutput(const std::string& path);
// A file name in the private directory for a stand-in of standard input or output.
std::string PrivateFileName(std::string_view name);
