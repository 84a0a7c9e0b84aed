// The Qt application object with the program's last line of defence: an exception that escapes
// an event handler is reported ("Uncaught Exception") and the program ends, leaving an autosave
// copy of a changed document; the terminate handler reports "FATAL ERROR" and aborts.
#pragma once

#include <QApplication>
#include <functional>

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Runs after the report of an escaped exception, before the program ends: the main entry
    // makes the application's recovery copy here. Empty: nothing is kept.
    std::function<void()> BeforeEnd;
};

// Installed by the main entry before anything else runs.
[[noreturn]] void FatalTerminate();
