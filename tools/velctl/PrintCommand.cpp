#include "tools/velctl/PrintCommand.h"

#include <QFile>
#include <QGuiApplication>
#include <QPrinter>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "notes/FileSafety.h"
#include "printing/TVelPrintout.h"
#include "settings/Messages.h"
#include "settings/TPrinterConfig.h"
#include "settings/UserSettings.h"
#include "shell/printing/PrintJob.h"
#include "tools/velctl/NotesFile.h"
#include "tools/velctl/TConsolePasswordForms.h"

namespace {

constexpr unsigned IdsWouldReplaceDocument = 10032;

constexpr const char* PrintUsage
    = "usage: velctl print [--titles-only] [--note N] [--password-stdin] FILE --pdf OUT\n";

int PrintUsageError(const std::string& what)
{
    std::fprintf(stderr, "velctl: %s\n%s", what.c_str(), PrintUsage);
    return 2;
}

struct TPrintArguments {
    std::string File;
    std::string Pdf;
    bool TitlesOnly = false;
    bool PasswordStdin = false;
    int Note = 0; // 1-based; 0 for all notes
};

std::optional<int> PositiveNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

// Fills a; an empty text when the arguments are good, else what is wrong.
std::string Parse(int argc, char** argv, TPrintArguments& a)
{
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--titles-only") {
            a.TitlesOnly = true;
        } else if (options && arg == "--password-stdin") {
            a.PasswordStdin = true;
        } else if (options && (arg == "--note" || arg == "--pdf")) {
            if (++i == argc)
                return std::string(arg) + " needs a value";
            if (arg == "--pdf") {
                a.Pdf = argv[i];
            } else if (const auto n = PositiveNumber(argv[i])) {
                a.Note = *n;
            } else {
                return "--note takes a note number from 1";
            }
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return "unknown option: " + std::string(arg);
        } else if (a.File.empty()) {
            a.File = arg;
        } else {
            return "print takes one file";
        }
    }
    if (a.File.empty())
        return "print takes one file";
    if (a.Pdf.empty())
        return "print needs --pdf OUT";
    return {};
}

// Qt needs an application object for fonts and printing; without a display it runs offscreen.
std::unique_ptr<QGuiApplication> MakeApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")
        && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "velctl";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int RunPrintCommand(int argc, char** argv)
{
    TPrintArguments args;
    if (const std::string error = Parse(argc, argv, args); !error.empty())
        return PrintUsageError(error);

    TConsolePasswordForms passwords(args.PasswordStdin ? TConsolePasswordForms::TSource::Stdin
                                                       : TConsolePasswordForms::TSource::Terminal);
    LoadSettings();
    const auto doc = OpenNotesFile(args.File);
    if (!doc)
        return 1;
    if (args.Note > static_cast<int>(doc->NoteCount())) {
        std::fprintf(stderr, "velctl: %s has no note %d\n", args.File.c_str(), args.Note);
        return 1;
    }
    const auto app = MakeApplication();

    PrinterConfig.PrintTitlesOnly = args.TitlesOnly ? 1 : 0;
    PrinterConfig.PrintCurrentNote = args.Note ? 1 : 0;
    const int current = args.Note - 1;
    TVelPrintout printout(doc->GetTitle(), doc.get(), PrinterConfig, [current] { return current; });
    if (args.Pdf == args.File || SameFile(args.Pdf, args.File)) {
        std::fprintf(
            stderr, "velctl: %s\n", FormatTextId(IdsWouldReplaceDocument, args.Pdf).c_str());
        return 1;
    }
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdfPrinter(printer, QString::fromLocal8Bit(args.Pdf.c_str()));
    TSaveError error;
    const TPrintJobResult result = PrintPrintoutToFile(printout, printer, args.Pdf, error);
    switch (result.Status) {
    case TPrintJobResult::TStatus::Printed:
        std::printf("%d\n", result.Pages);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TPrintJobResult::TStatus::CannotOpen:
        std::fprintf(
            stderr, "velctl: %s\n", SaveErrorText("cannot write " + args.Pdf, error).c_str());
        return 1;
    default:
        // The layout has reported why (the print area is too small); no file was made.
        return 1;
    }
}
