#include "autodial/TAutodialImp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "autodial/Dialling.h"
#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

// The system's reason in English: the message travels as Windows-1252, not the locale's text.
std::string SystemReason(int error)
{
    const char* text = ::strerrordesc_np(error);
    return text ? text : "error " + std::to_string(error);
}

speed_t SpeedConstant(unsigned bitsPerSecond)
{
    switch (NearestDialSpeed(bitsPerSecond)) {
    case 300:
        return B300;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    default:
        return B19200;
    }
}

using TClock = std::chrono::steady_clock;

int MillisecondsLeft(TClock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TDialDevices DefaultDialDevices(const std::string& devDir)
{
    std::vector<std::pair<int, long>> found; // (kind, number)
    const char* const kinds[] = { "ttyUSB", "ttyACM" };
    if (DIR* dir = ::opendir(devDir.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            for (int kind = 0; kind < 2; ++kind) {
                const std::string_view prefix = kinds[kind];
                const std::string_view digits = name.substr(std::min(name.size(), prefix.size()));
                if (name.starts_with(prefix) && !digits.empty() && digits.size() < 9
                    && digits.find_first_not_of("0123456789") == std::string_view::npos)
                    found.emplace_back(kind, std::stol(std::string(digits)));
            }
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    TDialDevices devices;
    size_t next = 0;
    for (const auto& [kind, number] : found)
        if (next < devices.size())
            devices[next++] = devDir + "/" + kinds[kind] + std::to_string(number);
    for (int serial = 0; next < devices.size(); ++serial)
        devices[next++] = "/dev/ttyS" + std::to_string(serial);
    return devices;
}

std::string DialDevicePath(const TDialDevices& devices, int portIndex, const std::string& devDir)
{
    const std::string& configured = devices[static_cast<size_t>(portIndex)];
    return configured.empty() ? DefaultDialDevices(devDir)[static_cast<size_t>(portIndex)]
                              : configured;
}

TAutodialImp::TAutodialImp(
    TKDesktop& user, TDialDevices devices, std::chrono::milliseconds writeTimeout)
    : User(user)
    , Devices(std::move(devices))
    , WriteTimeout(writeTimeout)
{
}

TAutodialImp::~TAutodialImp()
{
    Close();
}

bool TAutodialImp::Fail(unsigned messageId, std::string_view reason)
{
    Handle.Reset();
    User.Beep(MB_ICONEXCLAMATION);
    std::string text = FormatTextId(messageId, PortName);
    if (!reason.empty())
        text += "\n" + FormatTextId(IdsDeviceReason, DevicePath, reason);
    ShowMessage(User, text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool TAutodialImp::Open(int portIndex, unsigned bitsPerSecond)
{
    Close();
    const int port = NormalisedPortIndex(portIndex);
    PortName = "COM" + std::to_string(port + 1);
    DevicePath = DialDevicePath(Devices, port);
    // A relative name would depend on the working directory; only absolute device paths open.
    if (DevicePath.empty() || DevicePath.front() != '/')
        return Fail(IdsCannotOpenPort);
    // Non-blocking so that a line without carrier cannot hold up open; no controlling terminal.
    Handle = TUniqueFd(::open(DevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!Handle.Valid())
        return Fail(IdsCannotOpenPort, SystemReason(errno));
    // The port is not shared: a second dialler (another instance) is refused like a busy port.
    if (::flock(Handle.Get(), LOCK_EX | LOCK_NB) != 0)
        return Fail(IdsCannotOpenPort, LoadText(IdsPortInUse));
    // The kernel's serial queues have fixed sizes, so there is nothing to size here.
    if (!ConfigureLine(bitsPerSecond))
        return Fail(IdsCannotConfigurePort, SystemReason(errno));
    IsOpen = true;
    return true;
}

bool TAutodialImp::ConfigureLine(unsigned bitsPerSecond)
{
    // Only a terminal is ever written to: a configured path naming a file or a pipe stops here.
    termios line {};
    if (::tcgetattr(Handle.Get(), &line) != 0)
        return false;
    ::cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CREAD | CLOCAL; // CLOCAL: no carrier needed before dialling
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    const speed_t speed = SpeedConstant(bitsPerSecond);
    if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0)
        return false;
    if (::tcsetattr(Handle.Get(), TCSANOW, &line) != 0)
        return false;
    // tcsetattr succeeds when any part applied; check the parts that matter took effect.
    termios applied {};
    if (::tcgetattr(Handle.Get(), &applied) != 0)
        return false;
    if ((applied.c_cflag & (CSIZE | PARENB | CSTOPB)) == CS8 && ::cfgetospeed(&applied) == speed)
        return true;
    errno = EINVAL; // the line took the call but not the setting
    return false;
}

bool TAutodialImp::Send(std::string_view text)
{
    if (!IsOpen)
        return false;
    const auto deadline = TClock::now() + WriteTimeout;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(Handle.Get(), text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        pollfd ready { Handle.Get(), POLLOUT, 0 };
        const int waitMs = MillisecondsLeft(deadline);
        if (waitMs == 0 || (::poll(&ready, 1, waitMs) < 0 && errno != EINTR))
            break;
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
    }
    if (written < text.size()) {
        User.Beep(MB_ICONEXCLAMATION);
        ShowMessage(
            User, FormatTextId(IdsCannotConfigurePort, PortName), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// close() waits (up to half a minute on a serial port) for queued output; wait a bounded time
// instead and drop what a stalled line still holds.
void TAutodialImp::WaitForOutput()
{
    const auto deadline = TClock::now() + WriteTimeout;
    int pending = 0;
    while (::ioctl(Handle.Get(), TIOCOUTQ, &pending) == 0 && pending > 0) {
        if (MillisecondsLeft(deadline) == 0) {
            ::tcflush(Handle.Get(), TCOFLUSH);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TAutodialImp::Close()
{
    if (!IsOpen)
        return;
    WaitForOutput();
    Handle.Reset();
    IsOpen = false;
}
