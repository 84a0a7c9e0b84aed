/*
 * Passes notes between the document and a file operation, and gives the writers one shared path
 * for replacing a file.
 */
#include "formats/TVelFile.h"

#include "formats/FileStreams.h"

TVelFile::TVelFile() = default;
TVelFile::~TVelFile() = default;

void TVelFile::TakeNotesFrom(const TNoteArray& notes)
{
    // Copies pointers only, so the notes must outlive the write.
    ToWrite.assign(notes.begin(), notes.end());
}

void TVelFile::GiveNotesTo(TNoteArray& notes)
{
    notes.TakeAll(Notes);
}

int TVelFile::WriteSafely(
    const std::string& path, bool binary, const std::function<bool(TKOutStream& out)>& write)
{
    SaveError = {};
    TKSafeSave save(path, SaveOptions, *FileSystem);
    auto out = OpenSaveStream(save, binary ? TStreamMode::Binary : TStreamMode::Text);
    if (!out) {
        SaveError = save.Error();
        return frCannotCreate;
    }
    const bool written = write(*out);
    // The final flush can still fail, so Close comes before Commit, and it runs even when write
    // failed. Commit happens only if both succeeded.
    const bool closed = out->Close();
    if (written && closed && save.Commit())
        return frOk;
    save.Abandon();
    SaveError = save.Error();
    return frWriteError;
}
