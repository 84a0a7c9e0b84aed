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
// The signal being handled on the loop, 0 before one came: a second one, or the end of the
// grace time, ends the process at once.
volatile sig_atomic_t Ending = 0;
constexpr unsigned GraceSeconds = 5;

// Inside a handler: the signal is blocked there, so it is let through before it is raised.
void EndNow(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    _exit(128 + signal);
}

void WriteSignal(int signal)
{
    if (Ending)
        EndNow(Ending);
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!::write(SignalSockets[0], &byte, 1);
    errno = saved;
}

void GraceOver(int)
{
    EndNow(Ending ? Ending : SIGTERM);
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
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        ::sigaction(EndSignals[i], &Previous[i], nullptr);
    Notifier.reset();
    ::close(SignalSockets[0]);
    ::close(SignalSockets[1]);
    SignalSockets[0] = SignalSockets[1] = -1;
    if (Ending) {
        ::alarm(0);
        std::signal(SIGALRM, SIG_DFL);
        Ending = 0;
    }
}

void TEndSignals::Deliver()
{
    unsigned char byte = 0;
    while (::read(SignalSockets[1], &byte, 1) == 1) {
        // Whatever the recovery copy waits on (a hung disk, a stuck mount), the session's end
        // is not held up for more than the grace time.
        if (!Ending) {
            Ending = byte;
            std::signal(SIGALRM, GraceOver);
            ::alarm(GraceSeconds);
        }
        if (OnSignal)
            OnSignal(byte);
    }
}

void TEndSignals::EndBy(int signal)
{
    // Must precede raise(), or the signal would only reach WriteSignal again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal); // not reached: the default action of both signals ends the process
}
