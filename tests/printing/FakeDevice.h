// A printer with fixed, simple metrics for layout tests: every character is CharWidth units
// wide (the tabbed extent may be told to differ from the cached widths), a font's line height
// is its logical height in pixels, and every line and piece of text drawn is recorded.
#pragma once

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/TKDevice.h"

class TFakeDevice : public TKDevice {
public:
    struct TFont : TKFontHandle {
        TLogFont Log;
    };
    struct TText {
        int32_t X, Y;
        std::string Text;
        std::string Face; // of the font selected, empty for the device's own
        bool operator==(const TText&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const TText& t)
        {
            return out << "{" << t.X << ", " << t.Y << ", \"" << t.Text << "\", " << t.Face << "}";
        }
    };

    TFakeDevice(int width = 4800, int height = 6000, int dpi = 600)
        : Width(width)
        , Height(height)
        , Dpi(dpi)
    {
    }

    int HorzRes() const override { return Width; }
    int VertRes() const override { return Height; }
    int PixelsPerInchX() const override { return Dpi; }
    int PixelsPerInchY() const override { return Dpi; }
    int MapMode() const override { return Mode; }
    int SetMapMode(int mode) override { return std::exchange(Mode, mode); }
    std::unique_ptr<TKFontHandle> CreateFont(const TLogFont& log) override
    {
        auto font = std::make_unique<TFont>();
        font->Log = log;
        ++FontsCreated;
        return font;
    }
    void SelectFont(TKFontHandle* font) override
    {
        Selected = font ? static_cast<TFont*>(font)->Log : OwnFont();
    }
    TTextMetrics GetTextMetrics() override { return { std::abs(Selected.Height), Leading }; }
    void GetCharWidths(std::array<int32_t, 256>& widths) override { widths.fill(CharWidth); }
    int32_t GetTextExtent(std::string_view text) override
    {
        ++Measurements;
        return static_cast<int32_t>(text.size()) * MeasuredWidth;
    }
    void TextOut(int32_t x, int32_t y, std::string_view text) override
    {
        Texts.push_back({ x, y, std::string(text), Selected.FaceName });
    }
    void TabbedTextOut(int32_t x, int32_t y, std::string_view text, int32_t tabStop) override
    {
        Lines.push_back({ x, y, std::string(text), Selected.FaceName });
        TKDevice::TabbedTextOut(x, y, text, tabStop);
    }
    void SetClipRect(const TRect& rect) override { Clip = rect; }
    bool RectVisible(const TRect& r) const override
    {
        return r.Left < Clip.Right && r.Right > Clip.Left && r.Top < Clip.Bottom
            && r.Bottom > Clip.Top;
    }
    void SetBackgroundTransparent() override { Transparent = true; }

    TLogFont OwnFont() const
    {
        TLogFont log;
        log.Height = -OwnFontHeight;
        return log;
    }

    int Width, Height, Dpi;
    int Mode = MM_TEXT;
    int CharWidth = 10;
    int MeasuredWidth = 10;
    int Leading = 0;
    int OwnFontHeight = 30;
    TLogFont Selected = OwnFont();
    TRect Clip { -100000, -100000, 100000, 100000 };
    bool Transparent = false;
    int Measurements = 0;
    int FontsCreated = 0;
    std::vector<TText> Lines; // whole lines of paragraphs
    std::vector<TText> Texts; // every piece of text output
};
