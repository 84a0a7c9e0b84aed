#include "formats/TVelFile.h"

#include <vector>

TVelFile::TVelFile() = default;
TVelFile::~TVelFile()
{
    Notes.Flush(TShouldDelete::No);
}

void TVelFile::TakeNotesFrom(const TNoteArray& notes)
{
    Notes.Flush(TShouldDelete::No);
    std::vector<TVelNote*> all(notes.begin(), notes.end());
    (void)Notes.AddAll(all);
}

bool TVelFile::GiveNotesTo(TNoteArray& notes)
{
    std::vector<TVelNote*> all(Notes.begin(), Notes.end());
    if (!notes.AddAll(all))
        return false;
    Notes.Flush(TShouldDelete::No);
    return true;
}
