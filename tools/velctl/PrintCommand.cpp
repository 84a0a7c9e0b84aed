/*
 * Turns one notes file into a PDF through Qt's printer. Control runs straight down
 * RunPrintCommand: the arguments are checked first, so a usage error opens nothing. Then the notes
 * file is read, then a Qt application is made, and only then a printer. What to print travels
 * through the shared PrinterConfig, filled by LoadSettings and then adjusted from the switches.
 * The job's result picks the exit status, and a PDF meant for standard output goes through a
 * private file first.
 */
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

#include "document/FileSafety.h"
#include "frontend/InstalledDesktop.h"
#include "printing/TVelPrintout.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/TPrinterConfig.h"
#include "settings/UserSettings.h"
#include "shell/printing/PrintJob.h"
#include "tools/velctl/Commands.h"
#include "tools/velctl/ConsoleStream.h"
#include "tools/velctl/NotesFile.h"
#include "tools/velctl/TConsolePasswordForms.h"

namespace {

// Takes the whole text or nothing: "12" gives 12, while "12x" stops short of the end, and "0" and
// "-3" are below 1. An empty text or a number too large for int comes back from from_chars as an
// error.
std::optional<int> PositiveNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) { }

// Qt needs an application object for fonts and printing; without a display it runs offscreen.
std::unique_ptr<QGuiApplication> MakeApplication()
{
    // Null here means an application already exists and the caller has nothing to own; it is not a
    // failure.
    if (QCoreApplication::instance())
        return nullptr;
    // Qt's own warnings (about the runtime directory, fonts) are not velctl's to show.
    qInstallMessageHandler(DropQtMessage);
    // A platform the user has chosen through QT_QPA_PLATFORM is kept, and offscreen is set only if
    // neither an X11 nor a Wayland display is announced. It must happen before the application is
    // constructed, which is when Qt reads the variable.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")
        && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QGuiApplication keeps references to argc and argv, which must stay valid for
    // as long as the application lives.
    static int argc = 1;
    static char name[] = "velctl";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int RunPrintCommand(int argc, char** argv)
{
    TArguments args;
    if (const std::optional<int> done = ParseArguments(PrintUsage, argc, argv, args))
        return *done;
    if (args.Operands.size() != 1)
        return UsageError(PrintUsage, "print takes one file");
    const std::optional<std::string> pdf = args.Value("pdf");
    if (!pdf || pdf->empty())
        return UsageError(PrintUsage, "print needs --pdf OUT");
    int note = 0; // 1-based; 0 for all notes
    if (const std::optional<std::string> n = args.Value("note")) {
        const std::optional<int> number = PositiveNumber(*n);
        if (!number)
            return UsageError(PrintUsage, "--note takes a note number from 1");
        note = *number;
    }
    const std::string& file = args.Operands[0];
    if (const int usage = CheckStdinUse(PrintUsage, args, file))
        return usage;

    TConsolePasswordForms passwords(PasswordSource(args.Has("password-stdin")));
    TDocumentWiring wiring { PromptsOver(passwords), {} };
    LoadSettings();
    int status = 0;
    const auto doc = OpenNotesFile(file, status, wiring);
    if (!doc)
        return status;
    // A note of 0 passes for every file, even one without notes. In a file of 4 notes, 4 is
    // accepted and 5 is refused.
    if (note > static_cast<int>(doc->NoteCount())) {
        ReportError(Utf8Text(IdsNoSuchNote, file, std::to_string(note)));
        return 1;
    }
    // Held to the end of the function and declared before the printer, so it outlives it.
    const auto app = MakeApplication();

    // Set after LoadSettings, so the command line has the last word over these two.
    PrinterConfig.PrintTitlesOnly = args.Has("titles-only") ? 1 : 0;
    PrinterConfig.PrintCurrentNote = note ? 1 : 0;
    // The printout counts from 0: --note 3 gives 2. Without --note this is -1, and
    // PrintCurrentNote is 0.
    const int current = note - 1;
    TVelPrintout printout(
        doc->GetTitle(), doc.get(), Desktop(), PrinterConfig, [current] { return current; });
    const bool toStdout = *pdf == "-";
    // Writing the PDF over the notes file would destroy the notes. Equal names are caught at once,
    // and SameFile catches two names that lead to one file. With "-" on either side there is no
    // pair of files to compare.
    if (!toStdout && file != "-" && (*pdf == file || SameFile(*pdf, file))) {
        ReportError(Utf8Text(IdsWouldReplaceDocument, *pdf));
        return 1;
    }
    QPrinter printer(QPrinter::HighResolution);
    const std::string target = toStdout ? PrivateFileName("stdout.pdf") : *pdf;
    const QString out = QString::fromLocal8Bit(target.c_str());
    SetUpPdfPrinter(printer, out);
    TSaveError error;
    const TPrintJobResult result = PrintPrintoutToFile(printout, printer, target, error);
    switch (result.Status) {
    case TPrintJobResult::TStatus::Printed:
        if (!toStdout) {
            StandardOutput().Write(std::to_string(result.Pages) + "\n");
            return 0;
        } else {
            const bool copied = CopyToStandardOutput(target);
            // The private file goes whether or not the copy succeeded; the status was taken
            // before.
            QFile::remove(out);
            return copied ? 0 : 1;
        }
    case TPrintJobResult::TStatus::CannotOpen:
        ReportError(OneLine(SaveErrorText(
            Utf8Text(IdsCannotWrite, toStdout ? std::string("(standard output)") : *pdf), error)));
        return 1;
    default:
        // The layout has reported why (the print area is too small); no file was made.
        return 1;
    }
}
