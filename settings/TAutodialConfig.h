// The modem and dialling options. One global instance, AutodialConfig.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TAutodialConfig {
public:
    int32_t Port = 0; // 0..3: COM1..COM4
    int32_t Speed = 0; // index into 300, 1200, 2400, 4800, 9600, 19200 bits per second
    std::string Prefix;
    std::string IntlPrefix = "00"; // dialled for a leading "+"
    std::string ModemInit;
    int32_t Pulse = 0; // flag
    // The device behind COM1..COM4 (such as /dev/ttyUSB0); empty: the USB and ACM modems present, then /dev/ttyS0 on.
    std::array<std::string, 4> DialDevice;
};

extern TAutodialConfig AutodialConfig;
