/*
 * Compares two notes files note by note and prints a unified diff for each difference, or prints
 * the notes of one file as plain text. RunDiffCommand picks the mode and turns away words that do
 * not fit together before a file is opened. The plain comparison and the one for git both end in
 * PrintDifference, which builds its text in the standard output buffer and drains it after each
 * note. Only the plain comparison shows a difference in its status; the git modes return 0 unless
 * there is trouble.
 */
#include "tools/velctl/DiffCommand.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/LineDiff.h"
#include "tools/velctl/NotePairing.h"
#include "tools/velctl/TOpenedNotes.h"

namespace {

// Returned in place of the status that Open sets, because 1 already says that the files differ.
constexpr int DiffTrouble = 2;
constexpr size_t ContextLines = 3;

constexpr TOption DiffOptions[] = {
    { 0, "textconv", "", "print FILE's notes as plain text, for git's diff.vel.textconv" },
    { 0, "git-external", "",
        "git's external diff: PATH OLD OLD-HEX OLD-MODE NEW NEW-HEX NEW-MODE" },
    { 0, "password-stdin", "",
        "read the password of each encrypted file from standard input, one line each, in the "
        "order the files are named" },
};

void PutLine(std::string& out, std::string_view line)
{
    out += line;
}

// The header line of a note's difference, then the hunks of its text.
void AppendNoteDiff(
    std::string& out, const std::string& header, std::string_view oldText, std::string_view newText)
{
    out += header;
    out += '\n';
    // The lines are views, not copies, so both texts must stay alive until the hunks are appended.
    // For a removed or added note the other text is empty.
    const std::vector<std::string_view> oldLines = TextLines(oldText);
    const std::vector<std::string_view> newLines = TextLines(newText);
    AppendHunks(out, DiffLines(oldLines, newLines), ContextLines, PutLine);
}

std::string ChangeHeader(const TVelNote& from, const TVelNote& to)
{
    // A pair can also be matched by its text, and then the titles differ and the header names
    // both.
    if (from.Title() == to.Title())
        return Utf8Text(IdsDiffNoteChanged, from.Title());
    return Utf8Text(IdsDiffNoteRenamed, from.Title(), to.Title());
}

// The difference of two lists of notes to standard output; true when they differ.
bool PrintDifference(const std::vector<const TVelNote*>& a, const std::vector<const TVelNote*>& b)
{
    // The output is grouped by kind of change, removed, added, then changed, and does not follow
    // the list order of either file.
    const TNotePairing pairing = PairNotes(a, b);
    TConsoleStream& stream = StandardOutput();
    // Stays valid across Drain, which empties this string but does not replace it.
    std::string& out = stream.Pending();
    for (const TVelNote* note : pairing.Removed) {
        AppendNoteDiff(out, Utf8Text(IdsDiffNoteRemoved, note->Title()), note->Text(), {});
        // Appending in place does not look at the buffer's limit. Without a Drain after each note
        // the whole difference would gather in memory.
        stream.Drain();
    }
    for (const TVelNote* note : pairing.Added) {
        AppendNoteDiff(out, Utf8Text(IdsDiffNoteAdded, note->Title()), {}, note->Text());
        stream.Drain();
    }
    for (const auto& [from, to] : pairing.Changed) {
        AppendNoteDiff(out, ChangeHeader(*from, *to), from->Text(), to->Text());
        stream.Drain();
    }
    // Taken from the pairing and not from what was printed, so a failed write does not make
    // different files look the same.
    return !pairing.Same();
}

// Each note as a title line and its text, lines ending in line feeds, a blank line between.
void PrintAsText(const std::vector<const TVelNote*>& notes)
{
    TConsoleStream& stream = StandardOutput();
    std::string& out = stream.Pending();
    bool first = true;
    for (const TVelNote* note : notes) {
        // Put before each note but the first, so the text does not end with a separator.
        if (!first)
            out += '\n';
        first = false;
        out += "## ";
        out += note->Title();
        out += '\n';
        for (std::string_view line : TextLines(note->Text())) {
            out += line;
            out += '\n';
        }
        stream.Drain();
        // Whatever followed would be dropped, so the remaining notes are not built at all.
        if (stream.Failed())
            return;
    }
}

int RunTextconv(const TArguments& args)
{
    if (args.Operands.size() != 1)
        return UsageError(DiffUsage, "diff --textconv takes one file");
    TOpenedNotes file;
    int status = 0;
    if (!file.Open(args.Operands[0], args.Has("password-stdin"), TOpenedNotes::TEmptyFile::NoNotes,
            status))
        return DiffTrouble;
    PrintAsText(file.Notes());
    return 0;
}

// git runs the external diff for each changed file and stops at a status other than 0, so a
// difference is not reported through the status here.
int RunGitExternal(const TArguments& args)
{
    const std::vector<std::string>& words = args.Operands;
    // words[0] is the path to show, words[1] the old file and words[4] the new one; the hex and
    // mode words are not used.
    if (words.size() != 7)
        return UsageError(DiffUsage, "diff --git-external takes the 7 operands git gives");
    TOpenedNotes before, after;
    int status = 0;
    const bool stdinPasswords = args.Has("password-stdin");
    // git names /dev/null as the missing side of an added or deleted file, so an empty file counts
    // as one without notes here, whereas the plain comparison passes Refused.
    if (!before.Open(words[1], stdinPasswords, TOpenedNotes::TEmptyFile::NoNotes, status)
        || !after.Open(words[4], stdinPasswords, TOpenedNotes::TEmptyFile::NoNotes, status))
        return DiffTrouble;
    // Goes through the same buffer that PrintDifference appends to, so it comes out ahead of the
    // notes. It is written even if no note differs.
    StandardOutput().Write("diff --vel a/" + words[0] + " b/" + words[0] + "\n");
    PrintDifference(before.Notes(), after.Notes());
    return 0;
}

} // namespace

const TCommand DiffUsage { "diff",
    "A B\n--textconv FILE\n--git-external PATH OLD HEX MODE NEW HEX MODE",
    "Compare two notes files note by note: each note removed from A, added in B or changed,\n"
    "with a unified diff of its lines (UTF-8, three lines of context). A note of A is\n"
    "followed into B by its title, else by its text (a rename).",
    DiffOptions,
    "--textconv prints FILE as plain text, each note as a line '## TITLE' and its text, a\n"
    "blank line between notes, in list order, for git:\n"
    "  git config diff.vel.textconv 'velctl diff --textconv'\n"
    "--git-external takes the arguments of GIT_EXTERNAL_DIFF and prints the note-level\n"
    "difference; a file that is empty or /dev/null there has no notes.\n"
    "Exit status: 0 the same notes, 1 different, 2 trouble (usage, a file not read); with\n"
    "--textconv and --git-external 0 unless in trouble.\n" };

int RunDiffCommand(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(DiffUsage, argc, argv, args))
        return *done;
    if (args.Has("textconv") && args.Has("git-external"))
        return UsageError(DiffUsage, "--textconv and --git-external do not combine");
    if (args.Has("textconv"))
        return RunTextconv(args);
    if (args.Has("git-external"))
        return RunGitExternal(args);
    if (args.Operands.size() != 2)
        return UsageError(DiffUsage, "diff takes two files");
    // Standard input can be read through once, so "-" may stand for one side at most, and for
    // neither when the passwords come from there.
    if (args.Operands[0] == "-" && args.Operands[1] == "-")
        return UsageError(DiffUsage, "only one of the files can be standard input");
    const bool stdinPasswords = args.Has("password-stdin");
    if (stdinPasswords && (args.Operands[0] == "-" || args.Operands[1] == "-"))
        return UsageError(DiffUsage, "a password and a file cannot both come from standard input");
    TOpenedNotes a, b;
    int status = 0;
    // A is opened before B, which gives the password lines their order. If A fails, B is not
    // opened.
    if (!a.Open(args.Operands[0], stdinPasswords, TOpenedNotes::TEmptyFile::Refused, status)
        || !b.Open(args.Operands[1], stdinPasswords, TOpenedNotes::TEmptyFile::Refused, status))
        return DiffTrouble;
    return PrintDifference(a.Notes(), b.Notes()) ? 1 : 0;
}
