/*
 * Puts the application's Editor topic on the session bus and ties the document manager and the
 * frame to it. Start builds the chain in order of dependence, the topic over the application and
 * the transport over the topic, fills the hooks in VelApp and its document manager, and then
 * starts the service. Stop clears the hooks before it destroys the transport and the topic. It
 * runs from aboutToQuit or from the destructor, whichever comes first.
 */
#include "shell/dbus/TVelAutomation.h"

#include <QCoreApplication>
#include <cstdio>

#include "dde/DdeServer.h"
#include "dde/EditorTopic.h"
#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "shell/app/TVelFrame.h"
#include "shell/app/VelApp.h"
#include "shell/dbus/OtherVels.h"
#include "shell/dbus/TDdeBusService.h"
#include "shell/dbus/TNotesBusAdaptor.h"

TVelAutomation::TVelAutomation(VelApp& app)
    : App(app)
    , Application(app)
{
}

std::unique_ptr<TVelAutomation> TVelAutomation::Start(VelApp& app, QDBusConnection bus)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<TVelAutomation> automation(new TVelAutomation(app));
    automation->Topic = std::make_unique<TEditorTopic>(automation->Application, Desktop());
    automation->Service = std::make_unique<TDdeBusService>(bus, *automation->Topic);
    automation->Service->SetApplication(&automation->Application);
    // A long execute string lets the window repaint between its commands; the user's input
    // waits, so no dialog opens under it.
    automation->Topic->Server().Yield
        = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // The callback looks the frame up on each call, because there may be none at that moment.
    automation->Notes = new TNotesBusAdaptor(*automation->Service, automation->Application, [&app] {
        if (TVelFrame* frame = app.Frame()) {
            frame->showNormal();
            frame->raise();
            frame->activateWindow();
        }
    });
    app.DocManager().FindOtherWriter
        = [bus](const std::string& path) { return OtherVelHolding(bus, path).toStdString(); };
    app.DocManager().PresentOtherWriter = [bus](const std::string& name) {
        return PresentOtherVel(bus, QString::fromStdString(name));
    };
    app.DocManager().CopyInUse
        = [bus](const std::string& copy) { return OtherVelMayWrite(bus, copy); };
    // The lambda holds the raw adaptor pointer, so this hook has to be cleared before Service is
    // destroyed, as Stop does.
    app.OnDocumentShown
        = [notes = automation->Notes](TVelDocument* document) { notes->WatchDocument(document); };
    // A failed start is reported on stderr and no more: the object is still returned and the
    // program runs on.
    if (!automation->Service->Start()) {
        std::fprintf(
            stderr, "vel: automation is unavailable: %s\n", qPrintable(bus.lastError().message()));
    } else if (!automation->Service->OwnsBaseName()) {
        if (TVelFrame* frame = app.Frame())
            frame->SetAutomationText(AutomationStatusText(automation->ServiceName()));
        // Once the first program has gone this one answers under the usual name.
        automation->Service->OnNameChanged = [&app](const QString&) {
            if (TVelFrame* frame = app.Frame())
                frame->SetAutomationText({});
        };
    }
    // With automation as its context object the connection ends when automation is destroyed, so
    // the captured raw pointer is not used after that.
    if (QCoreApplication* core = QCoreApplication::instance())
        connect(core, &QCoreApplication::aboutToQuit, automation.get(),
            [a = automation.get()] { a->Stop(); });
    return automation;
}

TVelAutomation::~TVelAutomation()
{
    Stop();
}

QString TVelAutomation::ServiceName() const
{
    return Service ? Service->ServiceName() : QString();
}

void TVelAutomation::Stop()
{
    // Service is null after the first Stop, so a later call leaves the hooks as they are.
    if (Service) {
        App.OnDocumentShown = {};
        App.DocManager().FindOtherWriter = {};
        App.DocManager().PresentOtherWriter = {};
        App.DocManager().CopyInUse = {};
    }
    Notes = nullptr;
    // The transport lets go of the instance before the topic ends it.
    Service.reset();
    Topic.reset();
}

QString AutomationStatusText(const QString& serviceName)
{
    return QStringLiteral("Automation: %1").arg(serviceName);
}
