// One paragraph style of printing ("Title", "Text" or "Border") as measured on the printer: the
// font from the printing settings, the advance width of every character code, the line height
// and the indents and spaces around a paragraph in device units. The printout owns its styles;
// a style keeps its own copy of the settings' font, realised for its device, so a font replaced
// in the settings meanwhile (the Page Setup font buttons) is never left dangling.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/TKDevice.h"
#include "settings/KFont.h"

// A length in twips as device units at dpi: the product first, the quotient truncated.
inline int32_t TwipsToDevice(int32_t twips, int dpi)
{
    return static_cast<int32_t>(static_cast<int64_t>(twips) * dpi / 1440);
}

class TKParaStyle {
public:
    struct TSpacing {
        int32_t Left = 0;
        int32_t Before = 0;
        int32_t Right = 0;
        int32_t After = 0;
    };

    // Measures font (may be null: the device's own font) on dc; spacing is given in twips.
    TKParaStyle(std::string name, const KFont* font, TKDevice& dc, const TSpacing& spacingTwips);
    TKParaStyle(const TKParaStyle&) = delete;
    TKParaStyle& operator=(const TKParaStyle&) = delete;

    // Puts the style's font into dc, or the device's own font when it cannot be realised.
    void Select(TKDevice& dc) const;

    std::string Name;
    std::unique_ptr<KFont> Font; // null for the device's own font
    std::array<int32_t, 256> CharWidths {};
    int32_t LineHeight = 1;
    TSpacing Spacing; // device units
};
