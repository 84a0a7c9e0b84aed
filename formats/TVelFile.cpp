/*
 * Passes notes between a document's list and one file operation, replaces files through a safe
 * save, and finds notes that Windows-1252 cannot store. A write only borrows its notes as
 * pointers, so they must outlive it. The target is replaced only when writing, closing and
 * committing have all succeeded.
 */
#include "formats/TVelFile.h"

#include "formats/FileStreams.h"
#include "platform/CodePage.h"

TVelFile::TVelFile() = default;
TVelFile::~TVelFile() = default;

void TVelFile::TakeNotesFrom(const TNoteArray& notes)
{
    ToWrite.assign(notes.begin(), notes.end());
}

void TVelFile::GiveNotesTo(TNoteArray& notes)
{
    notes.TakeAll(Notes);
}

TKResult TVelFile::WriteSafely(
    const std::string& path, bool binary, const std::function<bool(TKOutStream& out)>& write)
{
    TKSafeSave save(path, SaveOptions, *FileSystem);
    auto out = OpenSaveStream(save, binary ? TStreamMode::Binary : TStreamMode::Text);
    if (!out)
        return TKResult::SaveFailure(0, save.Error(), frCannotCreate);
    const bool written = write(*out);
    // Closed even after a failed write, and before the commit, since buffered bytes may fail to go
    // out only here.
    const bool closed = out->Close();
    if (written && closed && save.Commit())
        return FileCodeResult(frOk);
    save.Abandon();
    return TKResult::SaveFailure(0, save.Error(), frWriteError);
}

TNoteRefusal FindWindows1252Refusal(
    std::span<const TVelNote* const> notes, size_t fieldLimit, std::vector<size_t>* sizes)
{
    TNoteRefusal refusal;
    if (sizes)
        sizes->reserve(2 * notes.size());
    for (const TVelNote* note : notes) {
        for (const std::string* field : { &note->Title(), &note->Text() }) {
            // Measured as converted: é takes two bytes in memory but counts as one here.
            const std::optional<size_t> size = Cp1252Size(*field);
            // Added before the limit check, so a field that is too long still leaves its size in
            // the list.
            if (size && sizes)
                sizes->push_back(*size);
            if (!size) {
                refusal.Kind = TNoteRefusal::TKind::Characters;
                refusal.Characters = CharactersOutsideCp1252(*field);
            } else if (*size > fieldLimit) {
                refusal.Kind = TNoteRefusal::TKind::TooLong;
                refusal.Bytes = *size;
                refusal.Limit = fieldLimit;
            } else {
                continue;
            }
            refusal.Title = note->Title();
            return refusal;
        }
    }
    return refusal;
}
