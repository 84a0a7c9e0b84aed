/*
 * Merges the notes of one file into another and saves the result. FilesOf turns the two command
 * line forms into one set of names, so the rest need not know which was used, apart from the
 * backup setting. RunMergeCommand then opens the files, lets the OURS document take in copies of
 * THEIRS with fingerprints of BASE to compare against, and hands the document to WriteResult. The
 * order of opening matters, because passwords from standard input are read one line a file. A
 * failure on the way returns before anything is written.
 */
#include "tools/velctl/MergeCommand.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "document/NoteMerge.h"
#include "resources/TextIds.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesFile.h"
#include "tools/velctl/TOpenedNotes.h"

namespace {

constexpr int MergeFailed = 2; // as git expects of a merge driver that could not merge

constexpr TOption MergeOptions[] = {
    { 0, "base", "BASE", "the version OURS and THEIRS both started from (else a two-way merge)" },
    { 'o', "output", "OUT", "write the result to OUT instead of OURS" },
    { 0, "git", "",
        "git's merge driver: the operands are BASE OURS THEIRS, the result goes to OURS" },
    { 0, "password-stdin", "",
        "read the password of each encrypted file from standard input, one line each, in the "
        "order BASE, OURS, THEIRS" },
};

struct TMergeFiles {
    // Empty for a two-way merge.
    std::optional<std::string> Base;
    std::string Ours, Theirs, Out;
};

// The files the operands and options name; none after a usage error was reported.
std::optional<TMergeFiles> FilesOf(const TArguments& args, int& status)
{
    const std::vector<std::string>& words = args.Operands;
    TMergeFiles files;
    if (args.Has("git")) {
        if (words.size() != 3 || args.Has("base") || args.Has("output")) {
            status
                = UsageError(MergeUsage, "merge --git takes BASE OURS THEIRS and no --base or -o");
            return std::nullopt;
        }
        // git passes the base first and expects the result in the OURS file, so the second word
        // serves as both Ours and Out.
        files = { words[0], words[1], words[2], words[1] };
    } else {
        if (words.size() != 2) {
            status = UsageError(MergeUsage, "merge takes OURS and THEIRS");
            return std::nullopt;
        }
        // Without -o, Out equals Ours, which WriteResult takes as the sign to save in place.
        files = { args.Value("base"), words[0], words[1], args.Value("output").value_or(words[0]) };
    }
    for (const std::string* name : { &files.Ours, &files.Theirs, &files.Out }) {
        if (*name == "-" || name->empty()) {
            status = UsageError(MergeUsage, "merge reads and writes files; give their names");
            return std::nullopt;
        }
    }
    return files;
}

// A failed stat gives 0 and does not stop the merge: the time only goes into the text passed to
// MergeNotesIn.
int64_t ModifiedSeconds(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

std::vector<TNoteFingerprint> FingerprintsOf(const std::vector<const TVelNote*>& notes)
{
    std::vector<TNoteFingerprint> prints;
    prints.reserve(notes.size());
    for (const TVelNote* note : notes)
        prints.push_back(FingerprintOf(*note));
    return prints;
}

// Copies of the notes, for the document to take the ones it keeps.
void CopyNotes(const std::vector<const TVelNote*>& notes, TNoteArray& copies)
{
    for (const TVelNote* note : notes)
        copies.Add(std::make_unique<TVelNote>(*note));
}

// Writes the result to OUT: through OURS's own save when OUT is OURS, else as Save As does,
// in OURS's format and protection.
bool WriteResult(TVelDocument& ours, const TMergeFiles& files, bool changed)
{
    if (files.Out == files.Ours)
        return !changed || SaveNotesFile(ours);
    // OUT may not replace THEIRS or BASE, which are only inputs.
    if (files.Out == files.Theirs || (files.Base && files.Out == *files.Base)) {
        ReportError(Utf8Text(IdsOntoInput, files.Out));
        return false;
    }
    return SaveNotesFileAs(ours, files.Out, *ours.GetTemplate());
}

} // namespace

// git fills in %O, %A and %B with the ancestor's, the current and the other version, the order in
// which FilesOf takes BASE, OURS and THEIRS. The exit statuses listed here are returned by
// RunMergeCommand and have to change together with it.
const TCommand MergeUsage { "merge", "[--base BASE] OURS THEIRS [-o OUT]\n--git BASE OURS THEIRS",
    "Merge the notes of THEIRS into OURS note by note, as Vel merges a file another writer\n"
    "changed: a note changed on one side takes the change, a note removed on one side and\n"
    "unchanged on the other goes, and nothing one side changed is lost. A note changed\n"
    "differently on both sides is kept twice, theirs titled 'TITLE (changed elsewhere DATE)'.\n"
    "Without --base nothing is removed: every note of either file is kept. The result\n"
    "replaces OURS (or goes to OUT) through the safe save, in OURS's format and protection.",
    MergeOptions,
    "Notes are matched by their contents: by title and text, else by title (the text\n"
    "changed), else by text (the note was renamed). A summary goes to standard error.\n"
    "Files of no known name are read by their first bytes. An empty BASE (git's for a file\n"
    "added on both branches) is a base of no notes.\n"
    "Passwords are asked once for each encrypted file, in the order BASE, OURS, THEIRS.\n"
    "Exit status: 0 merged cleanly, 1 merged with a conflict kept (as two notes, or a change\n"
    "kept against a removal), 2 usage error or a file that could not be read or written.\n"
    "As git's merge driver (see README, 'Notes files in git'):\n"
    "  git config merge.vel.driver 'velctl merge --git %O %A %B'\n" };

int RunMergeCommand(int argc, char** argv)
{
    TArguments args;
    // A value means that the command is already finished, with that exit status.
    if (const std::optional<int> done = ParseArguments(MergeUsage, argc, argv, args))
        return *done;
    int status = 0;
    const std::optional<TMergeFiles> files = FilesOf(args, status);
    if (!files)
        return status;
    const bool stdinPasswords = args.Has("password-stdin");
    // These own the opened files and have to live until the end of the function, as doc refers
    // into ours.
    TOpenedNotes base, ours, theirs;
    // git's OURS is a temporary file in the work tree, where a backup would be litter.
    ours.PrepareSaving(
        args.Has("git") ? TOpenedNotes::TBackups::None : TOpenedNotes::TBackups::AsSet);
    // An empty BASE is accepted as a file without notes, whereas an empty OURS or THEIRS is
    // refused below.
    if (files->Base
        && !base.Open(*files->Base, stdinPasswords, TOpenedNotes::TEmptyFile::NoNotes, status))
        return MergeFailed;
    // OURS comes before THEIRS to match the order of the password lines; if OURS fails, THEIRS is
    // not opened.
    if (!ours.Open(files->Ours, stdinPasswords, TOpenedNotes::TEmptyFile::Refused, status)
        || !theirs.Open(files->Theirs, stdinPasswords, TOpenedNotes::TEmptyFile::Refused, status))
        return MergeFailed;
    TVelDocument& doc = *ours.Document();
    // Asked before the merge, and only when OURS itself is to be written; a read-only OURS can
    // still be merged into another OUT.
    if (files->Out == files->Ours && doc.IsReadOnly()) {
        ReportError(Utf8Text(IdsReadOnly, files->Ours));
        return MergeFailed;
    }

    // Stays empty without a BASE.
    const std::vector<TNoteFingerprint> basePrints = FingerprintsOf(base.Notes());
    TNoteArray theirNotes;
    CopyNotes(theirs.Notes(), theirNotes);
    // The null pointer, not an empty list, tells a two-way merge apart: with an empty BASE the
    // pointer is set and leads to a list of no fingerprints.
    const TMergeCounts counts = doc.MergeNotesIn(theirNotes, files->Base ? &basePrints : nullptr,
        MergeTimeText(ModifiedSeconds(files->Theirs)));
    // The dirty state is read after the merge, so it includes what MergeNotesIn changed.
    if (!WriteResult(doc, *files, doc.IsOwnDirty()))
        return MergeFailed;
    // Reached only once the result is written, or OURS needed no writing.
    ReportMerged(files->Out, counts);
    // Conflicts are already saved in the result; status 1 just tells the caller, such as git, that
    // someone should look at them.
    return counts.Conflicts ? 1 : 0;
}
