// The signals that end a session from outside (SIGTERM at shutdown, SIGHUP at logout): while an
// object of this class lives, each one is turned into a call on the event loop, where the
// program can still save a recovery copy. The handler only writes to a socket; the call runs on
// the loop. From the first one on, a second one or five seconds end the process at once, so a
// hung save never holds the session's end. One object at a time; the previous dispositions
// come back when it is destroyed.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class TEndSignals : public QObject {
public:
    explicit TEndSignals(std::function<void(int signal)> onSignal);
    ~TEndSignals() override;

    // Ends the process by signal as its default action would, with no destructors run.
    [[noreturn]] static void EndBy(int signal);

private:
    void Deliver();

    std::function<void(int)> OnSignal;
    std::unique_ptr<QSocketNotifier> Notifier;
};
