// A private session bus for a test program that talks over D-Bus: started before main, so that
// a plain ctest needs no bus of its own and a test never reaches the user's running Vel. The
// daemon ends with the program (and with it should the program die).
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t Daemon = -1;

void StopBus()
{
    if (Daemon > 0) {
        kill(Daemon, SIGTERM);
        waitpid(Daemon, nullptr, 0);
    }
}

__attribute__((constructor(102))) void StartPrivateBus()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t parent = getpid();
    Daemon = fork();
    if (Daemon == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(fds[1], 3);
        fcntl(3, F_SETFD, 0);
        // Its complaints (no raised fd limit without privileges) are no test's output.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=3",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string address;
    char c;
    while (Daemon > 0) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        address += c;
    }
    close(fds[0]);
    if (address.empty()) {
        StopBus();
        Daemon = -1;
        return; // the tests then skip or fail as they would without a bus
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    std::atexit(StopBus);
}

} // namespace
