// A pseudo-terminal pair standing in for a modem: the code under test opens the slave by its
// path (as a configured Dial-Device), the test reads what arrived on the master side.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/TUniqueFd.h"

class TPseudoModem {
public:
    TPseudoModem()
    {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        Master = TUniqueFd(master);
        // Kept open so the master never sees a hang-up between the dialler's open and close.
        Slave = TUniqueFd(slave);
        SlavePath = name;
        termios raw {};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }

    // Reads until count bytes arrived or a second passed, then briefly checks for stray extras.
    std::string Read(size_t count)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline)
            ReadAvailable(got, 20);
        ReadAvailable(got, 50);
        return got;
    }

    // How many descriptors of this process, the test's own slave included, refer to the slave.
    int OpenSlaveDescriptors() const
    {
        struct stat slave { };
        ::fstat(Slave.Get(), &slave);
        int count = 0;
        DIR* dir = ::opendir("/proc/self/fd");
        while (dirent* entry = ::readdir(dir)) {
            struct stat st { };
            if (entry->d_name[0] != '.' && ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0
                && S_ISCHR(st.st_mode) && st.st_rdev == slave.st_rdev)
                ++count;
        }
        ::closedir(dir);
        return count;
    }

    TUniqueFd Master;
    TUniqueFd Slave;
    std::string SlavePath;

private:
    void ReadAvailable(std::string& got, int waitMs)
    {
        pollfd ready { Master.Get(), POLLIN, 0 };
        if (::poll(&ready, 1, waitMs) <= 0)
            return;
        char buffer[4096];
        const ssize_t n = ::read(Master.Get(), buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
    }
};
