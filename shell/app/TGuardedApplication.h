// The Qt application object with the program's last line of defence: an exception that escapes
// an event handler is reported ("Uncaught Exception") and the program ends, leaving an autosave
// copy of a changed document; the terminate handler reports "FATAL ERROR" and aborts.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installed by the main entry before anything else runs.
[[noreturn]] void FatalTerminate();
