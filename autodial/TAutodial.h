// The dialling interface the notes view uses: one serial port, opened for one dial and closed at
// its end. It owns exactly one TAutodialImp and forwards to it, keeping the termios code out of
// the callers' sight.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "autodial/TAutodialSettings.h"

class TAutodialImp;
class TKDesktop;

// A write that cannot finish in this time fails: a modem without carrier or with flow control
// held must not hang the program.
inline constexpr std::chrono::milliseconds DefaultWriteTimeout { 3000 };

class TAutodial {
public:
    // user: where failures are shown (not owned).
    explicit TAutodial(TKDesktop& user, const TDialDevices& devices = {},
        std::chrono::milliseconds writeTimeout = DefaultWriteTimeout);
    ~TAutodial();
    TAutodial(const TAutodial&) = delete;
    TAutodial& operator=(const TAutodial&) = delete;

    // Opens "COM<portIndex + 1>"; shows its own message on failure.
    bool Open(int portIndex, unsigned bitsPerSecond);
    // True only when every byte of text was written.
    bool Send(std::string_view text);
    void Close();

private:
    std::unique_ptr<TAutodialImp> Imp;
};
