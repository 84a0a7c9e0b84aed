/*
 * Carries a signal from its handler to the event loop: the handler writes the signal number as one
 * byte into a socket pair, and a notifier on the other end wakes the loop, which reads it and
 * calls back. The sockets are globals because a plain handler gets no object.
 */
#include "shell/app/TEndSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int EndSignals[] = { SIGTERM, SIGHUP };
int SignalSockets[2] = { -1, -1 };
struct sigaction Previous[2];

void WriteSignal(int signal)
{
    // The handler can interrupt code that is about to read errno, so write() must not leave its
    // own value there.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!::write(SignalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

TEndSignals::TEndSignals(std::function<void(int signal)> onSignal)
    : OnSignal(std::move(onSignal))
{
    // Non-blocking at both ends: the handler can't hang on a full socket, and the loop in Deliver
    // stops once it is empty. On failure no handler is installed and Notifier stays null, which
    // the destructor checks.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalSockets) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(SignalSockets[1], QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this, [this] { Deliver(); });
    struct sigaction action { };
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        ::sigaction(EndSignals[i], &action, &Previous[i]);
}

TEndSignals::~TEndSignals()
{
    if (!Notifier)
        return;
    // The old dispositions return before the sockets close, so WriteSignal can't run on a closed
    // descriptor.
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        ::sigaction(EndSignals[i], &Previous[i], nullptr);
    Notifier.reset();
    ::close(SignalSockets[0]);
    ::close(SignalSockets[1]);
    SignalSockets[0] = SignalSockets[1] = -1;
}

void TEndSignals::Deliver()
{
    unsigned char byte = 0;
    while (::read(SignalSockets[1], &byte, 1) == 1)
        if (OnSignal)
            OnSignal(byte);
}

void TEndSignals::EndBy(int signal)
{
    // Must precede raise(), or the signal would only reach WriteSignal again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal); // not reached: the default action of both signals ends the process
}
