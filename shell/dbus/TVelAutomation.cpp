#include "shell/dbus/TVelAutomation.h"

#include <QCoreApplication>
#include <cstdio>

#include "dde/EditorTopic.h"
#include "shell/app/TVelFrame.h"
#include "shell/app/VelApp.h"
#include "shell/dbus/TDdeBusService.h"

TVelAutomation::TVelAutomation(VelApp& app)
    : Application(app)
{
}

std::unique_ptr<TVelAutomation> TVelAutomation::Start(VelApp& app, QDBusConnection bus)
{
    std::unique_ptr<TVelAutomation> automation(new TVelAutomation(app));
    if (!StartDdeTopic(automation->Application))
        return nullptr;
    automation->Running = true;
    automation->Service = std::make_unique<TDdeBusService>(bus, DdeInstanceId());
    if (!automation->Service->Start()) {
        std::fprintf(
            stderr, "vel: automation is unavailable: %s\n", qPrintable(bus.lastError().message()));
    } else if (!automation->Service->OwnsBaseName()) {
        if (TVelFrame* frame = app.Frame())
            frame->ShowStatusText(AutomationStatusText(automation->ServiceName()));
    }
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
    // The transport lets go of the instance before the topic ends it.
    Service.reset();
    if (Running)
        StopDdeTopic();
    Running = false;
}

QString AutomationStatusText(const QString& serviceName)
{
    return QStringLiteral("Automation: %1").arg(serviceName);
}
