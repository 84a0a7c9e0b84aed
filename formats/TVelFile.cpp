#include "formats/TVelFile.h"

#include <vector>

#include "formats/FileStreams.h"

TVelFile::TVelFile() = default;
TVelFile::~TVelFile()
{
    Notes.Flush(TShouldDelete::No);
}

void TVelFile::TakeNotesFrom(const TNoteArray& notes)
{
    Notes.Flush(TShouldDelete::No);
    std::vector<TVelNote*> all(notes.begin(), notes.end());
    Notes.AddAll(all);
}

void TVelFile::GiveNotesTo(TNoteArray& notes)
{
    std::vector<TVelNote*> all(Notes.begin(), Notes.end());
    notes.AddAll(all);
    Notes.Flush(TShouldDelete::No);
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
    const bool closed = out->Close();
    if (written && closed && save.Commit())
        return frOk;
    save.Abandon();
    SaveError = save.Error();
    return frWriteError;
}
