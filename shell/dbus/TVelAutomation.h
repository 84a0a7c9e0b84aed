// Automation of the running program: the Editor topic over the application, served on the
// session bus. Made by start-up step 8 once the main window exists; it stops when the event
// loop ends, before the window and the document go. A later instance serves under
// "org.kestrel.Vel._<process id>" and shows that name in the status bar.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

#include "shell/dbus/TVelDdeApplication.h"

class TDdeBusService;
class TEditorTopic;
class TNotesBusAdaptor;
class VelApp;

class TVelAutomation : public QObject {
public:
    // Without a session bus the program runs unreachable.
    static std::unique_ptr<TVelAutomation> Start(
        VelApp& app, QDBusConnection bus = QDBusConnection::sessionBus());
    ~TVelAutomation() override;

    // The bus name this instance answers under; empty when it has none.
    QString ServiceName() const;
    // Withdraws the name and stops the topic; later calls do nothing.
    void Stop();
    TDdeBusService* Transport() const { return Service.get(); }

private:
    explicit TVelAutomation(VelApp& app);

    VelApp& App;
    TVelDdeApplication Application;
    std::unique_ptr<TEditorTopic> Topic;
    std::unique_ptr<TDdeBusService> Service;
    TNotesBusAdaptor* Notes = nullptr; // owned by Service
};

// The status text of an instance that does not own the usual name.
QString AutomationStatusText(const QString& serviceName);
