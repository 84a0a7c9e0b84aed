// A notes file read by a command that reads several (merge, diff): each file has its own
// password forms and wiring, so that with --password-stdin each encrypted file takes the next
// line of standard input, in the order the files are opened. Owns the document it read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/TVelDocument.h"
#include "tools/velctl/TConsolePasswordForms.h"

class TOpenedNotes {
public:
    // What an empty file is: an error as for every command, or a version with no notes (git
    // hands an empty file for a side that has no version).
    enum class TEmptyFile { Refused, NoNotes };

    TOpenedNotes() = default;
    TOpenedNotes(const TOpenedNotes&) = delete;
    TOpenedNotes& operator=(const TOpenedNotes&) = delete;

    // Reads path; false after the failure was reported, with status 2 for a usage error and 1
    // for a file that could not be read.
    bool Open(const std::string& path, bool passwordStdin, TEmptyFile empty, int& status);

    // Whether a save of the document keeps a backup of the file it replaces.
    enum class TBackups { AsSet, None };
    // Saves of the document as the program's (PrepareSaving), before Open.
    void PrepareSaving(TBackups backups);

    // Null for an empty file read as no notes.
    TVelDocument* Document() const { return Doc.get(); }
    // The notes in list order.
    const std::vector<const TVelNote*>& Notes() const { return NoteList; }

private:
    std::unique_ptr<TConsolePasswordForms> Forms;
    TDocumentWiring Wiring;
    std::unique_ptr<TVelDocument> Doc;
    std::vector<const TVelNote*> NoteList;
};
