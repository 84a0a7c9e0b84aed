/*
 * Finds the conflict copies of the file just opened, asks once, and merges their notes into the
 * open document. Each copy is read into a document of its own, its notes are duplicated and handed
 * to MergeConflictCopy, and the path is remembered. After the last copy one Commit saves the
 * result, and the remembered copies are then deleted. A copy that cannot be read is skipped and
 * stays on disk.
 */
#include "shell/app/ConflictCopyOffer.h"

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/ConflictCopyMerge.h"
#include "document/DocTemplates.h"
#include "document/MergeBaseStore.h"
#include "document/SyncConflicts.h"
#include "document/TVelDocument.h"
#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

TUtf8Text Text(
    unsigned id, std::string_view first, std::string_view second = {}, std::string_view third = {})
{
    return { FormatText(Cp1252ToUtf8(LoadText(id)), first, second, third) };
}

// The copy's notes, read with the document's own password first, as the copy of its file
// usually has it; null when it cannot be read.
std::unique_ptr<TVelDocument> ReadCopy(
    const TVelDocument& doc, const TDocumentWiring& wiring, const std::string& path)
{
    // The document's own password is offered once; if the copy asks again, the question goes to
    // the user instead of repeating a wrong answer for ever.
    bool tried = false;
    TDocumentWiring copyWiring;
    copyWiring.User = wiring.User;
    // The callback refers to the local variable tried, so the document must not keep it after this
    // function returns.
    copyWiring.Passwords.FilePassword
        = [&](std::string& password, const TPasswordQuestion& question) {
              if (!tried && doc.IsEncrypted()) {
                  tried = true;
                  password = std::string(doc.GetPassword());
                  return true;
              }
              return AskThrough(wiring.Passwords.FilePassword, password, question);
          };
    auto copy = std::make_unique<TVelDocument>(doc.GetTemplate());
    copy->SetWiring(copyWiring);
    copy->SetDocPath(path);
    copy->InitDoc();
    if (!copy->Open(0)) {
        copy->ShowReadFailure(); // the copy stays
        return nullptr;
    }

    copy->SetWiring(wiring); // the local wiring goes out of scope
    return copy;
}

} // namespace

void OfferConflictCopies(TVelDocument& doc, const TDocumentWiring& wiring)
{
    const std::string file = doc.GetDocPath();
    if (file.empty() || doc.IsReadOnly() || doc.GetTemplate() == &AutosaveTemplate)
        return;
    const std::vector<TConflictCopy> copies = FindConflictCopies(file);
    if (copies.empty())
        return;
    const TUtf8Text question = Text(IdsOfferConflictCopies, FileNameToUtf8(file),
        std::to_string(copies.size()), FileNameToUtf8(copies.back().Path));
    if (ShowMessage(Desktop(), question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Taken before the first merge, so that every copy is compared with the file as it was opened
    // and not with notes an earlier copy brought in.
    const std::vector<TNoteFingerprint> fileVersion = FingerprintsOf(
        std::vector<const TVelNote*>(doc.GetNotes().begin(), doc.GetNotes().end()));
    std::vector<std::string> merged;
    for (const TConflictCopy& copy : copies) {
        const std::unique_ptr<TVelDocument> copyDoc = ReadCopy(doc, wiring, copy.Path);
        if (!copyDoc)
            continue;
        TNoteArray theirs;
        for (const TVelNote* note : copyDoc->GetNotes())
            theirs.Insert(std::make_unique<TVelNote>(*note));
        // A failed merge ends the whole run before Commit: copies merged earlier in the loop keep
        // their files too.
        if (!MergeConflictCopy(doc, file, fileVersion, theirs, copy.When).Kept) {
            ShowMessage(Desktop(), Text(IdsConflictMergeLost, FileNameToUtf8(copy.Path)),
                MB_OK | MB_ICONSTOP);
            return;
        }
        merged.push_back(copy.Path);
    }
    if (merged.empty() || !doc.Commit(true))
        return; // the copies stay until their notes are saved
    std::string names;
    for (const std::string& path : merged) {
        (void)::unlink(path.c_str());
        names += "\n" + FileNameToUtf8(path);
    }
    ShowMessage(Desktop(), Text(IdsConflictCopiesMerged, std::to_string(merged.size()), names),
        MB_OK | MB_ICONINFORMATION);
}
