// velctl: notes files from the command line, built on the same core as the program.

#include <new>
#include <string>
#include <string_view>

#include "resources/TextIds.h"
#include "resources/Version.h"
#include "tools/velctl/CommandProcess.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/DialCommand.h"
#include "tools/velctl/DiffCommand.h"
#include "tools/velctl/ExportHtxCommand.h"
#include "tools/velctl/MergeCommand.h"
#include "tools/velctl/ResolveCommand.h"
#include "tools/velctl/SettingsCommand.h"

namespace {

// One row of the command table, serving both the dispatch in Run and the list in ToolHelp. A row
// needs either Run or Helper: with a Helper, Run is null and is not called.
struct TEntry {
    const TCommand* Command;
    int (*Run)(int argc, char** argv);
    std::string_view Brief; // the line of the tool's help
    int WriteFailure = 1; // the status of a run whose output could not be written
    const char* Helper = nullptr; // the program that runs the command, when it needs Qt
};

// In the order the help lists them.
constexpr TEntry Commands[] = {
    { &ListUsage, RunList, "the notes as JSON lines" },
    { &TitlesUsage, RunTitles, "the titles, one a line" },
    { &ShowUsage, RunShow, "the text of one note" },
    { &GrepUsage, RunGrep, "the matches of a pattern", 2 },
    { &AddUsage, RunAdd, "add a note, its text from standard input" },
    { &SetUsage, RunSet, "replace a note's text from standard input" },
    { &EditUsage, RunEdit, "edit a note's text in $VISUAL or $EDITOR" },
    { &ImportUsage, RunImport, "add notes from JSON lines, as list writes them" },
    { &RenameUsage, RunRename, "retitle a note" },
    { &RmUsage, RunRm, "remove notes" },
    { &ConvertUsage, RunConvert, "copy the notes into another file or format" },
    { &PasswdUsage, RunPasswd, "set, change or remove the password" },
    { &MergeUsage, RunMergeCommand, "merge two versions note by note (git's merge driver)", 2 },
    { &DiffUsage, RunDiffCommand, "the notes that differ, with line diffs (git textconv)", 2 },
    { &ResolveUsage, RunResolveCommand, "merge a sync tool's conflict copies into the file", 2 },
    { &ExportHtxUsage, RunExportHtxCommand, "write the HTX export" },
#ifdef VELCTL_WITH_PRINT
    { &PrintUsage, nullptr, "print to a PDF file", 1, "velctl-print" },
#endif
    { &SettingsUsage, RunSettingsCommand, "the settings, or --reset" },
    { &DialUsage, RunDialCommand, "dial a number through the modem" },
#ifdef VELCTL_WITH_DDE
    { &DdeUsage, nullptr, "talk to a running Vel (topics, request, poke, execute, watch)", 1,
        "velctl-dde" },
#endif
};

// Feeds the help text only. Run compares the words itself, so an option added here also needs a
// branch there.
constexpr TOption ToolOptions[] = {
    { 0, "version", "", "print the version and exit" },
};

// Stands for the tool as a whole where a command's own usage would go: in ToolHelp and in errors
// met before a command is known.
const TCommand Tool { "", "COMMAND [OPTIONS] OPERANDS...", "", ToolOptions };

// The exit statuses described here must agree with the WriteFailure column of Commands: grep,
// merge and diff carry 2 there.
constexpr const char* ToolDetails
    = "Conventions of every command:\n"
      "  Notes are numbered from 1 in list order, as the status bar shows them (#N picks a\n"
      "  note); the automation items NoteCurrent and [NoteSelect(n)] count from 0.\n"
      "  FILE '-' is standard input (list, titles, show, grep, convert, export-htx, print,\n"
      "  diff);\n"
      "  OUT '-' is standard output (convert, export-htx -o, print --pdf).\n"
      "  Passwords never come from the command line: --password-stdin reads the first line of\n"
      "  standard input, otherwise velctl asks on the terminal without echo.\n"
      "  Output is UTF-8; notes hold Windows-1252, and text they cannot hold is refused.\n"
      "  '--' ends the options; short options combine (-iw); 'velctl COMMAND --help' tells more.\n"
      "Exit status: 0 success, 1 the operation failed (grep: nothing matched), 2 usage error\n"
      "(grep: 2 for every error; merge: 1 a conflict was kept, 2 every error; diff: 1 the\n"
      "files differ, 2 every error).\n";

// Joins the usage, one row per command and the conventions. The rows come from Commands, so a
// command left out of the build is also missing from its help.
std::string ToolHelp()
{
    std::string text = UsageText(Tool);
    text += "\nWork on Vel notes files from the command line and from scripts.\n\n"
            "Commands:\n";
    for (const TEntry& e : Commands) {
        std::string line = "  " + std::string(e.Command->Name);
        // Pads the name so that the descriptions line up at column 14. "resolve" with its indent
        // is 9 characters and gets 5 spaces; "settings" is 10 and gets 4. A name may have at most
        // 12 characters: beyond that the unsigned subtraction wraps around to a huge count.
        line.append(14 - line.size(), ' ');
        text += line + std::string(e.Brief) + "\n";
    }
    text += "\n";
    text += ToolDetails;
    return text;
}

// The command's status, and in writeFailure the status a failed write gives.
int Run(int argc, char** argv, int& writeFailure)
{
    // With no command word, argv[1] is not an argument to read, so this test has to come first.
    if (argc < 2)
        return UsageError(Tool, "no command given");
    const std::string_view word = argv[1];
    if (word == "--help" || word == "-h") {
        StandardOutput().Write(ToolHelp());
        return 0;
    }
    if (word == "--version") {
        StandardOutput().Write("velctl (" VEL_PRODUCT_NAME ") " VEL_PRODUCT_VERSION "\n");
        return 0;
    }
    for (const TEntry& e : Commands) {
        if (word == e.Command->Name) {
            // Set before the command starts, so main has the right value even if the command ends
            // in an exception. For resolve it becomes 2; for words that match no command it keeps
            // the caller's 1.
            writeFailure = e.WriteFailure;
            // Tested before e.Run is used, because rows with a helper have no function to call.
            // The program name and the command word are dropped: "velctl print --pdf out.pdf
            // notes" has an argc of 5, and the helper is handed the last 3.
            if (e.Helper)
                return RunHelperProgram(e.Helper, argc - 2, argv + 2);
            return RunInConsole(e.Run, argc - 2, argv + 2);
        }
    }
    // Reached only when no command matched. Both endings are usage errors and differ just in what
    // they call the word.
    if (word.starts_with("-"))
        return UsageError(Tool, "unknown option: " + std::string(word));
    return UsageError(Tool, "unknown command: " + std::string(word));
}

} // namespace

int main(int argc, char** argv)
{
    BeginCommandProcess();
    int writeFailure = 1;
    // Starts as a failure: when Run throws, the assignment below never happens and this value
    // stands.
    int status = 1;
    try {
        status = Run(argc, argv, writeFailure);
    } catch (const std::bad_alloc&) {
        // Files are replaced only through the safe save, so nothing is lost on the way out.
        ReportError(Utf8Text(IdsNotEnoughMemory));
    }
    // Reached after the catch as well, so a run that ran out of memory ends through the same call
    // as every other.
    return EndCommandProcess(status, writeFailure);
}
