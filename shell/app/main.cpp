// The program `vel`: answers --help and --version without a display, then builds the Qt
// application with the notes view and runs the application object.
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <exception>

#include "settings/TPrinterConfig.h"
#include "shell/app/CommandLine.h"
#include "shell/app/TCommandRouter.h"
#include "shell/app/TGuardedApplication.h"
#include "shell/app/VelApp.h"
#include "shell/base/TShellWiring.h"
#include "shell/dbus/TVelAutomation.h"
#include "shell/printing/TQtPrintingHooks.h"
#include "shell/view/TVelView.h"

int main(int argc, char** argv)
{
    std::set_terminate(FatalTerminate);
    // Before the Qt application, which needs a display: these two only print.
    std::vector<std::string> raw(argv + 1, argv + argc);
    const TCommandLine early = ParseCommandLine(raw, "/");
    if (early.Help || early.Version) {
        std::fputs((early.Help ? UsageText() : VersionText()).c_str(), stdout);
        return 0;
    }

    TGuardedApplication qapp(argc, argv);
    // Qt has taken its own options out of argv by now.
    std::vector<std::string> args(argv + 1, argv + argc);
    const TCommandLine line
        = ParseCommandLine(args, QFile::encodeName(QDir::currentPath()).toStdString());

    // What the parts share, handed to each as it is made; the application fills in the rest.
    TShellWiring wiring;
    wiring.ViewFactory = [&wiring](TVelDocument& doc, QWidget* parent) -> TViewWindow* {
        return new TVelView(doc, parent, &wiring);
    };
    VelApp app(wiring);
    qapp.BeforeEnd = [&app] { app.EmergencyAutosave(); };
    auto printing = std::make_unique<TQtPrintingHooks>(PrinterConfig, wiring.DialogHelp);
    wiring.PageSetup = [hooks = printing.get()](QWidget* owner) { hooks->PageSetup(owner); };
    app.SetPrintingHooks(std::move(printing));
    std::unique_ptr<TVelAutomation> automation;
    app.StartAutomation = [&app, &automation] { automation = TVelAutomation::Start(app); };
    const int status
        = app.Run(line, QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    automation.reset();
    wiring.PageSetup = {};
    qapp.BeforeEnd = {};
    return status;
}
