// velctl: notes files from the command line, built on the same core as the program.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notes/FileSafety.h"
#include "notes/PasswordDialogs.h"
#include "settings/Messages.h"
#include "settings/TEditorConfig.h"
#include "settings/UserSettings.h"
#include "tools/velctl/DialCommand.h"
#ifdef VELCTL_WITH_DDE
#include "tools/velctl/DdeCommand.h"
#endif
#include "tools/velctl/ExportHtxCommand.h"
#include "tools/velctl/GrepCommand.h"
#include "tools/velctl/Json.h"
#include "tools/velctl/NotesFile.h"
#ifdef VELCTL_WITH_PRINT
#include "tools/velctl/PrintCommand.h"
#endif
#include "tools/velctl/SettingsCommand.h"
#include "tools/velctl/TConsoleDesktop.h"
#include "tools/velctl/TConsolePasswordForms.h"

namespace {

constexpr const char* Usage
    = "usage: velctl list [--password-stdin] FILE\n"
      "       velctl convert [--password-stdin] [--encrypt | --legacy-cipher] IN OUT\n"
      "       velctl export-htx FILE\n"
      "       velctl grep [-i] [-w] [-E] PATTERN FILE\n"
      "       velctl print [--titles-only] [--note N] [--password-stdin] FILE --pdf OUT\n"
      "       velctl settings [--reset]\n"
      "       velctl dial NUMBER\n"
      "       velctl dde [--service NAME] topics | request TOPIC ITEM | poke TOPIC ITEM DATA\n"
      "                  | execute TOPIC COMMANDS | watch TOPIC ITEM\n"
      "       velctl --help | --version\n";

int UsageError(const char* what)
{
    std::fprintf(stderr, "velctl: %s\n%s", what, Usage);
    return 2;
}

// The words after the command: options it knows, then its operands. "--" ends the options.
struct TArguments {
    std::vector<std::string> Operands;
    bool PasswordStdin = false;
    bool Encrypt = false;
    bool LegacyCipher = false;
    std::string Unknown;
};

TArguments ParseArguments(int argc, char** argv, bool allowEncrypt)
{
    TArguments a;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--password-stdin") {
            a.PasswordStdin = true;
        } else if (options && allowEncrypt && arg == "--encrypt") {
            a.Encrypt = true;
        } else if (options && allowEncrypt && arg == "--legacy-cipher") {
            a.LegacyCipher = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            if (a.Unknown.empty())
                a.Unknown = arg;
        } else {
            a.Operands.emplace_back(arg);
        }
    }
    return a;
}

TConsolePasswordForms::TSource PasswordSource(const TArguments& a)
{
    return a.PasswordStdin ? TConsolePasswordForms::TSource::Stdin
                           : TConsolePasswordForms::TSource::Terminal;
}

int List(int argc, char** argv)
{
    const TArguments args = ParseArguments(argc, argv, false);
    if (!args.Unknown.empty())
        return UsageError(("unknown option: " + args.Unknown).c_str());
    if (args.Operands.size() != 1)
        return UsageError("list takes one file");
    TConsolePasswordForms passwords(PasswordSource(args));
    auto doc = OpenNotesFile(args.Operands[0]);
    if (!doc)
        return 1;
    std::string out;
    for (const TVelNote* note : doc->GetNotes()) {
        out += NoteJson(note->Title(), note->Text());
        out += '\n';
        if (out.size() > (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int Convert(int argc, char** argv)
{
    const TArguments args = ParseArguments(argc, argv, true);
    if (!args.Unknown.empty())
        return UsageError(("unknown option: " + args.Unknown).c_str());
    if (args.Operands.size() != 2)
        return UsageError("convert takes an input and an output file");
    TConsolePasswordForms passwords(PasswordSource(args));
    // Saving keeps a backup of a replaced file when the user asked the program for backups.
    LoadSettings();
    FileSafetyOptions.MakeBackups = EditorConfig.MakeBackups != 0;
    auto doc = OpenNotesFile(args.Operands[0]);
    if (!doc)
        return 1;
    // An encrypted input stays encrypted under its password and keeps its protection;
    // --encrypt asks for a password otherwise and writes the strong format, --legacy-cipher the
    // weak one older programs read.
    if (args.Encrypt || args.LegacyCipher) {
        doc->SetEncrypted(true);
        doc->SetProtection(args.LegacyCipher ? TProtection::Legacy : TProtection::Strong);
    }
    if (args.LegacyCipher)
        std::fprintf(stderr, "velctl: warning: %s\n", LoadText(IdsLegacyIsWeak).c_str());
    return SaveNotesFileAs(*doc, args.Operands[1]) ? 0 : 1;
}

int Grep(int argc, char** argv)
{
    TConsolePasswordForms passwords(TConsolePasswordForms::TSource::Terminal);
    std::unique_ptr<TVelDocument> doc;
    return RunGrepCommand(argc, argv, [&doc](const std::string& path) -> const TNoteArray* {
        doc = OpenNotesFile(path);
        return doc ? &doc->GetNotes() : nullptr;
    });
}

int ExportHtx(int argc, char** argv)
{
    TConsolePasswordForms passwords(TConsolePasswordForms::TSource::Terminal);
    return RunExportHtxCommand(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("no command given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("velctl (Vel) 1.0");
        return 0;
    }

    TConsoleDesktop desktop;
    SetDesktop(&desktop);
    TPrivateTempDirectory privateTemp;

    if (command == "list")
        return List(argc - 2, argv + 2);
    if (command == "convert")
        return Convert(argc - 2, argv + 2);
    if (command == "grep")
        return Grep(argc - 2, argv + 2);
    if (command == "export-htx")
        return ExportHtx(argc - 2, argv + 2);
#ifdef VELCTL_WITH_PRINT
    if (command == "print")
        return RunPrintCommand(argc - 2, argv + 2);
#endif
    if (command == "settings")
        return RunSettingsCommand(argc - 2, argv + 2);
    if (command == "dial")
        return RunDialCommand(argc - 2, argv + 2);
#ifdef VELCTL_WITH_DDE
    if (command == "dde")
        return RunDdeCommand(argc - 2, argv + 2);
#endif
    return UsageError(("unknown command: " + std::string(command)).c_str());
}
