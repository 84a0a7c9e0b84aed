// The printer as the page layout sees it: a QPainter on a QPrinter (a CUPS printer or a PDF file)
// or on a preview page. Coordinates are the paint device's pixels, fonts realised from KFont are
// QFonts sized in those pixels, and metrics come from QFontMetrics on the same device, so what is
// measured is what is drawn. Text crosses as Windows-1252 bytes. The device borrows the painter.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <optional>

#include "platform/TKDevice.h"

class QtDevice final : public TKDevice {
public:
    // device gives the page, resolution and metrics; painter draws on it, or on a preview
    // surface through a transform that maps device pixels onto that surface.
    QtDevice(QPainter& painter, QPaintDevice& device);

    int HorzRes() const override;
    int VertRes() const override;
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;
    int MapMode() const override { return Mode; }
    // The painter always works in device pixels; the mode is kept for the fonts' sake.
    int SetMapMode(int mode) override;

    std::unique_ptr<TKFontHandle> CreateFont(const TLogFont& logFont) override;
    void SelectFont(TKFontHandle* font) override;
    TTextMetrics GetTextMetrics() override;
    void GetCharWidths(std::array<int32_t, 256>& widths) override;
    int32_t GetTextExtent(std::string_view text) override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;

    void SetClipRect(const TRect& rect) override;
    bool RectVisible(const TRect& rect) const override;
    void SetBackgroundTransparent() override;

    // The font a TLogFont asks for on a device of dpiY pixels per inch.
    static QFont FontFor(const TLogFont& logFont, int dpiY);

private:
    void UseFont(const QFont& font);

    QPainter& Painter;
    QPaintDevice& Device;
    int Mode = MM_TEXT;
    QFont OwnFont;
    QFontMetrics Metrics;
    std::optional<QRect> Clip;
};
