// The autodial settings the dialling code reads: serial port and speed, the two prefixes, the
// modem initialisation string, pulse dialling, and the device path behind each of COM1 to COM4.
// The settings group owns the stored values; the dialling code only borrows them.
#pragma once

#include <array>
#include <string>

// Dial-Device-1 .. Dial-Device-4; an empty entry means the port's standard device.
using TDialDevices = std::array<std::string, 4>;

class TAutodialConfig;

struct TAutodialSettings {
    int Port = 0; // 0 = COM1 .. 3 = COM4
    int Speed = 0; // index into DialSpeeds
    std::string Prefix;
    std::string IntlPrefix = "00";
    std::string ModemInit;
    bool Pulse = false;
    TDialDevices DialDevice;

    bool operator==(const TAutodialSettings&) const = default;
};

// The one mapping between the stored settings group and what the dialling code reads: the
// program's Autodial command and velctl dial both borrow the settings through it.
TAutodialSettings DialSettingsFrom(const TAutodialConfig& config);
// Writes the dialog's changes back, the Pulse flag as the stored 0 or 1.
void StoreDialSettings(const TAutodialSettings& settings, TAutodialConfig& config);
