// A rectangle as the settings store it: four signed 32-bit integers, left, top, right, bottom.
// Used for the main window's place (screen pixels) and the page margins (twips).
#pragma once

#include <cstdint>

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool operator==(const TRect&) const = default;
};
