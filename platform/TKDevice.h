// The drawing surface of printing: a printer page, or a preview of one, that the page layout
// measures and draws on. Coordinates are device units with the origin at the top-left corner of
// the printable area; text crosses as Windows-1252 bytes. The shell implements it over QPainter
// on a QPrinter or a preview page; tests use fixed metrics. Fonts are realised from KFont through
// the TKFontDevice half; the device never owns a selected font.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/TKFontDevice.h"
#include "platform/TRect.h"

struct TTextMetrics {
    int32_t Height = 0; // ascent plus descent
    int32_t ExternalLeading = 0;
};

class TKDevice : public TKFontDevice {
public:
    // The printable area in device units.
    virtual int HorzRes() const = 0;
    virtual int VertRes() const = 0;
    virtual int PixelsPerInchX() const = 0;
    // Returns the previous mode.
    virtual int SetMapMode(int mode) = 0;

    // Puts font (not owned) into the device; null restores the device's own font.
    virtual void SelectFont(TKFontHandle* font) = 0;
    virtual TTextMetrics GetTextMetrics() = 0;
    // The advance widths of character codes 0 to 255 in the selected font.
    virtual void GetCharWidths(std::array<int32_t, 256>& widths) = 0;
    virtual int32_t GetTextExtent(std::string_view text) = 0;
    // One line, its top edge at y; tabs are drawn as the font draws them.
    virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;

    // Tabs move to the next stop after the current position; stops lie every tabStop units from
    // the start of the text (x when drawing). The defaults measure and draw between the tabs.
    virtual int32_t GetTabbedTextExtent(std::string_view text, int32_t tabStop);
    virtual void TabbedTextOut(int32_t x, int32_t y, std::string_view text, int32_t tabStop);

    // Output outside rect is cut off from now on.
    virtual void SetClipRect(const TRect& rect) = 0;
    // Whether any part of rect lies inside the clipping area.
    virtual bool RectVisible(const TRect& rect) const = 0;
    // Text draws only its characters, never a background box.
    virtual void SetBackgroundTransparent() = 0;
};

// The position a tab at x moves to, for stops every tabStop units (tabStop at least 1).
inline int32_t NextTabStop(int32_t x, int32_t tabStop)
{
    return static_cast<int32_t>((static_cast<int64_t>(x) / tabStop + 1) * tabStop);
}
