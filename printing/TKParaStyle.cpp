#include "printing/TKParaStyle.h"

#include <algorithm>

namespace {

// Keeps y + LineHeight far from overflow whatever a device reports.
constexpr int64_t MaxLineHeight = int64_t(1) << 24;

} // namespace

TKParaStyle::TKParaStyle(
    std::string name, const KFont* font, TKDevice& dc, const TSpacing& spacingTwips)
    : Name(std::move(name))
    , Font(font ? std::make_unique<KFont>(*font) : nullptr)
{
    const int previousMode = dc.SetMapMode(MM_TEXT);
    Select(dc);
    const TTextMetrics metrics = dc.GetTextMetrics();
    // A line of no height would let the layout stack every line on the first.
    LineHeight = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(metrics.Height) + metrics.ExternalLeading, 1, MaxLineHeight));
    dc.GetCharWidths(CharWidths);
    for (int32_t& width : CharWidths)
        width = std::clamp<int32_t>(width, 0, MaxLineHeight);
    dc.SelectFont(nullptr);
    dc.SetMapMode(previousMode);

    const int dpiX = dc.PixelsPerInchX();
    const int dpiY = dc.PixelsPerInchY();
    Spacing.Left = TwipsToDevice(spacingTwips.Left, dpiX);
    Spacing.Before = TwipsToDevice(spacingTwips.Before, dpiY);
    Spacing.Right = TwipsToDevice(spacingTwips.Right, dpiX);
    Spacing.After = TwipsToDevice(spacingTwips.After, dpiY);
}

void TKParaStyle::Select(TKDevice& dc) const
{
    dc.SelectFont(Font ? Font->GetHandle(dc) : nullptr);
}
