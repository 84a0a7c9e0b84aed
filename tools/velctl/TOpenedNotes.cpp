/*
 * Opens one file for a command that reads several, keeping password forms, wiring, document and
 * note pointers together for as long as the command needs them.
 */
#include "tools/velctl/TOpenedNotes.h"

#include <sys/stat.h>

#include "tools/velctl/Commands.h"
#include "tools/velctl/NotesFile.h"

namespace {

bool IsEmptyFile(const std::string& path)
{
    // If stat fails the answer is no, so OpenNotesFile meets the path and reports it.
    struct stat st;
    return path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

} // namespace

bool TOpenedNotes::Open(const std::string& path, bool passwordStdin, TEmptyFile empty, int& status)
{
    status = 0;
    if (empty == TEmptyFile::NoNotes && (path == "/dev/null" || IsEmptyFile(path)))
        return true;
    Forms = std::make_unique<TConsolePasswordForms>(PasswordSource(passwordStdin));
    Wiring.Passwords = PromptsOver(*Forms);
    Doc = OpenNotesFile(path, status, Wiring);
    if (!Doc)
        return false;
    // These pointers are borrowed from Doc and hold only while its notes stay in place.
    NoteList.assign(Doc->GetNotes().begin(), Doc->GetNotes().end());
    return true;
}

void TOpenedNotes::PrepareSaving(TBackups backups)
{
    ::PrepareSaving(Wiring);
    if (backups == TBackups::None)
        Wiring.Safety.MakeBackups = false;
}
