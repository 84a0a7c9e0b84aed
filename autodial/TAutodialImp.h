// The serial-port half of dialling: opens COM1..COM4 (or the device configured for the port) as
// a raw 8N1 terminal line, writes modem commands with a bounded wait, and closes the port.
// Failures are shown on the desktop it is handed, naming the port "COMn", then the device behind it
// and the system's reason.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "autodial/TAutodial.h"
#include "autodial/TAutodialSettings.h"
#include "platform/TUniqueFd.h"

class TKDesktop;

// The device behind a port index (already normalised to 0..3).
// devDir: where the system's serial devices are looked for.
std::string DialDevicePath(
    const TDialDevices& devices, int portIndex, const std::string& devDir = "/dev");
// The devices an unconfigured COM1..COM4 stands for: the USB and ACM modems present in devDir
// (ttyUSB*, then ttyACM*, each by number), then /dev/ttyS0 on for the rest.
TDialDevices DefaultDialDevices(const std::string& devDir = "/dev");

class TAutodialImp {
public:
    // user: where failures are shown (not owned).
    explicit TAutodialImp(TKDesktop& user, TDialDevices devices = {},
        std::chrono::milliseconds writeTimeout = DefaultWriteTimeout);
    ~TAutodialImp();
    TAutodialImp(const TAutodialImp&) = delete;
    TAutodialImp& operator=(const TAutodialImp&) = delete;

    // Port index outside 0..3 opens COM1; a speed not in the table uses its nearest entry.
    bool Open(int portIndex, unsigned bitsPerSecond);
    bool Send(std::string_view text);
    void Close();

    bool GetIsOpen() const { return IsOpen; }
    const std::string& GetPortName() const { return PortName; }

private:
    // Shows the port's message, with the device and the reason on a second line when given.
    bool Fail(unsigned messageId, std::string_view reason = {});
    bool ConfigureLine(unsigned bitsPerSecond);
    void WaitForOutput();

    TKDesktop& User;
    bool IsOpen = false;
    TUniqueFd Handle;
    std::string PortName;
    std::string DevicePath;
    TDialDevices Devices;
    std::chrono::milliseconds WriteTimeout;
};
