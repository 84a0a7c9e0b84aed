/*
 * Writes the HTX export of one notes file, with every argument check done before the input is
 * opened. The export takes its place from the document's path, so each way of choosing an output
 * comes down to setting that path before ExportHtx runs. Standard output is served through a file
 * in the private temporary directory, which is copied out and then removed.
 */
#include "tools/velctl/ExportHtxCommand.h"

#include <optional>
#include <string>

#include <unistd.h>

#include "document/FileSafety.h"
#include "document/HtxExport.h"
#include "resources/TextIds.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesFile.h"

namespace {

constexpr TOption ExportOptions[] = {
    { 'o', "output", "OUT", "write the export to OUT (a name ending in .htx, or '-')" },
    PasswordStdinOption,
};

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The export, its warnings and its failure said on the document's console.
bool Exported(const TVelDocument& doc)
{
    const TExportOutcome outcome = ExportHtx(doc);
    ShowExportOutcome(doc.User(), outcome);
    return outcome.Ok();
}

} // namespace

const TCommand ExportHtxUsage { "export-htx", "FILE",
    "Write the HTX export of FILE as the Vel2HTX add-on does: beside FILE with the extension\n"
    ".htx, or to OUT. FILE '-' reads standard input and writes the export to standard output.",
    ExportOptions };

int RunExportHtxCommand(int argc, char** argv)
{
    const TCommand& command = ExportHtxUsage;
    TArguments args;
    if (const std::optional<int> done = ParseArguments(command, argc, argv, args))
        return *done;
    if (args.Operands.size() != 1)
        return UsageError(command, "export-htx takes one file");
    const std::string& file = args.Operands[0];
    if (const int usage = CheckStdinUse(command, args, file))
        return usage;
    const std::string output = args.Value("output").value_or(file == "-" ? "-" : "");
    // A name passes when replacing its extension changes nothing: a.htx stays a.htx, while a.txt
    // would become a.htx and is refused.
    if (!output.empty() && output != "-" && ReplaceExtension(output, ".htx") != output)
        return UsageError(command, Utf8Text(IdsHtxName, output));
    const std::string target = output.empty() ? ReplaceExtension(file, ".htx") : output;
    // FILE may itself be named x.htx, and without -o its target is then x.htx again; refusing here
    // keeps the export from replacing its own input.
    if (target != "-" && (target == file || SameFile(target, file))) {
        ReportError(Utf8Text(IdsOntoInput, target));
        return 1;
    }

    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    int status = 0;
    const auto doc = OpenNotesFile(file, status, wiring);
    if (!doc)
        return status;
    if (target != "-") {
        // The export goes beside the document's name, so the name is set to match OUT.
        if (!output.empty())
            doc->SetDocPath(ReplaceExtension(output, ".vel"));
        return Exported(*doc) ? 0 : 1;
    }
    if (doc->NoteCount() == 0)
        return 0;
    // To standard output: exported in the private directory under a plain name, which the
    // export's first line shows, then copied.
    std::string name = file == "-" ? std::string("notes.vel") : BaseName(file);
    // This has to follow OpenNotesFile, since a relative FILE would no longer resolve from the new
    // directory.
    if (chdir(TPrivateTempDirectory::Path().c_str()) != 0) {
        ReportError(Utf8Text(IdsNoTempDirectory, TPrivateTempDirectory::Path()));
        return 1;
    }
    doc->SetDocPath(name);
    if (!Exported(*doc))
        return 1;
    const std::string htx = ReplaceExtension(name, ".htx");
    const bool copied = CopyToStandardOutput(htx);
    // The copy's result is held in a variable so that the temporary export is removed whether or
    // not copying worked.
    RemoveFile(htx);
    return copied ? 0 : 1;
}
