/*
 * Merges each conflict copy into the open document in memory, saves once, and only then deletes
 * copies. Up to the save, every failure returns with the copies still in place, so the order of
 * merge, save and unlink is what protects the notes. The loop gathers the conflict count and the
 * summary lines, which are used after the save. Passwords for the copies come through
 * TCopyPasswords, which wraps the prompts made for the file itself.
 */
#include "tools/velctl/ResolveCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "document/ConflictCopyMerge.h"
#include "document/MergeBaseStore.h"
#include "document/SyncConflicts.h"
#include "resources/TextIds.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesFile.h"

namespace {

constexpr TOption ResolveOptions[] = {
    { 0, "keep", "", "keep the conflict copies after merging them" },
    PasswordStdinOption,
};

// Errors use 2 because 1 already means that a conflict was kept. The status OpenNotesFile sets is
// therefore replaced by this one.
constexpr int Failed = 2;

std::vector<const TVelNote*> NotesOf(const TNoteArray& notes)
{
    return std::vector<const TVelNote*>(notes.begin(), notes.end());
}

std::string Count(unsigned n)
{
    return std::to_string(n);
}

// The copy read with the file's own password first; the terminal or standard input is asked
// only when that one does not open it.
struct TCopyPasswords {
    TCopyPasswords(const TVelDocument& doc, const TPasswordPrompts& fallback)
    {
        // The callback holds this and references to doc and fallback, so the object must stay
        // where it was built and both must outlive it. In the loop it is declared before the
        // document that uses its wiring, and so is destroyed after it.
        Wiring.Passwords.FilePassword
            = [this, &doc, &fallback](std::string& password, const TPasswordQuestion& question) {
                  // Only the first question is answered with the file's password; were it given
                  // again, a copy with another password could never be opened. A file without
                  // encryption has none to offer, so its copies go straight to the fallback.
                  if (!Tried && doc.IsEncrypted()) {
                      Tried = true;
                      password = std::string(doc.GetPassword());
                      return true;
                  }
                  return AskThrough(fallback.FilePassword, password, question);
              };
    }
    TDocumentWiring Wiring;
    bool Tried = false;
};

} // namespace

const TCommand ResolveUsage { "resolve", "FILE",
    "Merge the conflict copies that a sync tool (Syncthing, Nextcloud, ownCloud, Dropbox) left\n"
    "beside FILE into FILE, oldest first, note by note: three ways when the version last\n"
    "written here is remembered, else two ways. A note changed differently on both sides is\n"
    "kept twice. FILE is saved, then the merged copies are removed (--keep keeps them).",
    ResolveOptions,
    "Exit status: 0 merged without conflicts, or nothing to merge; 1 merged, and a conflict was\n"
    "kept as two notes; 2 error (the copies stay) or usage error.\n" };

int RunResolveCommand(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(ResolveUsage, argc, argv, args))
        return *done;
    if (args.Operands.size() != 1)
        return UsageError(ResolveUsage, "wrong number of operands for resolve");
    const std::string& file = args.Operands[0];
    // The merged notes are saved back under the file's name and the copies are sought by it, which
    // standard input cannot offer.
    if (file == "-")
        return UsageError(ResolveUsage, "resolve changes a file; '-' is not one");
    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    // Fills the wiring before the document is opened with it, since the same document is saved
    // later.
    PrepareSaving(wiring);
    int status = 0;
    const std::unique_ptr<TVelDocument> doc = OpenNotesFile(file, status, wiring);
    if (!doc)
        return Failed;
    if (doc->IsReadOnly()) {
        ReportError(Utf8Text(IdsReadOnly, file));
        return Failed;
    }
    const std::vector<TConflictCopy> copies = FindConflictCopies(file);
    if (copies.empty()) {
        ReportError(Utf8Text(IdsNoConflictCopies, file));
        return 0;
    }
    // Taken once, before the first merge alters the document. Every copy is thus merged against
    // the file's notes as they were read, not as an earlier copy left them.
    const std::vector<TNoteFingerprint> ours = FingerprintsOf(NotesOf(doc->GetNotes()));
    unsigned conflicts = 0;
    std::vector<std::string> lines;
    for (const TConflictCopy& copy : copies) {
        TCopyPasswords copyPasswords(*doc, wiring.Passwords);
        const std::unique_ptr<TVelDocument> theirDoc
            = OpenNotesFile(copy.Path, status, copyPasswords.Wiring);
        if (!theirDoc)
            return Failed;
        TNoteArray theirs;
        // Each note is duplicated because the array takes ownership of what is inserted, while
        // theirDoc goes on owning its own notes.
        for (const TVelNote* note : theirDoc->GetNotes())
            theirs.Insert(std::make_unique<TVelNote>(*note));
        const TCopyMerge merge = MergeConflictCopy(*doc, file, ours, theirs, copy.When);
        // Earlier copies may already be merged into the document in memory, but returning here
        // skips the save and the removals.
        if (!merge.Kept) {
            ReportError(Utf8Text(IdsMergeLostNotes, file, copy.Path));
            return Failed;
        }
        const TMergeCounts& counts = merge.Counts;
        conflicts += counts.Conflicts;
        // Kept back until the save has succeeded, so no line reports a merge that was not written.
        lines.push_back(Utf8Text(IdsResolvedCopy, copy.Path,
            Utf8Text(IdsMergeCountsText, Count(counts.Added), Count(counts.Changed),
                Count(counts.Removed)),
            Count(counts.Conflicts)));
    }
    if (!SaveNotesFile(*doc))
        return Failed;
    for (const std::string& line : lines)
        ReportError(line);
    // With counts of 0 and 2 conflicts from two copies the result is 1. A copy that cannot be
    // removed raises it to 2 below, though the file is already saved, and the loop still goes on
    // to the remaining copies.
    int result = conflicts ? 1 : 0;
    for (const TConflictCopy& copy : copies) {
        if (args.Has("keep")) {
            ReportError(Utf8Text(IdsKeptCopy, copy.Path));
        } else if (::unlink(copy.Path.c_str()) != 0) {
            ReportError(Utf8Text(IdsCannotRemoveCopy, copy.Path, std::strerror(errno)));
            result = Failed;
        }
    }
    return result;
}
