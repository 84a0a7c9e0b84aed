/*
 * Lets the page layout measure and draw through Qt. Resolution and font metrics come from Device
 * while drawing goes to Painter, so a preview can measure against the printer yet paint elsewhere.
 * UseFont keeps the painter's font and Metrics in step, and every measuring or drawing call relies
 * on that.
 */
#include "shell/printing/QtDevice.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/CodePage.h"

namespace {

struct TQtFont final : TKFontHandle {
    explicit TQtFont(QFont font)
        : Font(std::move(font))
    {
    }
    QFont Font;
};

// Note text is UTF-8; Qt shapes it, with fallback fonts for what the chosen one lacks.
QString FromNote(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// TRect excludes its right and bottom edges while QRect's corner points are inclusive: Left 0 and
// Right 100 become columns 0 to 99, still 100 wide.
QRect ToQRect(const TRect& r)
{
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

} // namespace

QtDevice::QtDevice(QPainter& painter, QPaintDevice& device)
    : Painter(painter)
    , Device(device)
    , OwnFont(FontFor(TLogFont {}, device.logicalDpiY()))
    , Metrics(OwnFont, &device)
{
    UseFont(OwnFont);
}

int QtDevice::HorzRes() const
{
    return Device.width();
}
int QtDevice::VertRes() const
{
    return Device.height();
}
int QtDevice::PixelsPerInchX() const
{
    return Device.logicalDpiX();
}
int QtDevice::PixelsPerInchY() const
{
    return Device.logicalDpiY();
}

int QtDevice::SetMapMode(int mode)
{
    // Hands back the previous mode so that a caller can restore it.
    return std::exchange(Mode, mode);
}

QFont QtDevice::FontFor(const TLogFont& logFont, int dpiY)
{
    QFont font(QString::fromStdString(Cp1252ToUtf8(logFont.FaceName)));
    // Height 0 asks for the device's default size; a negative one is the character height.
    const int pixels = logFont.Height ? std::abs(logFont.Height) : std::max(1, dpiY / 6);
    font.setPixelSize(std::max(1, pixels));
    font.setWeight(static_cast<QFont::Weight>(logFont.Weight ? logFont.Weight : 400));
    font.setItalic(logFont.Italic);
    font.setUnderline(logFont.Underline);
    font.setStrikeOut(logFont.StrikeOut);
    // Hinting would make widths depend on the rasteriser rather than the outline.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::unique_ptr<TKFontHandle> QtDevice::CreateFont(const TLogFont& logFont)
{
    return std::make_unique<TQtFont>(FontFor(logFont, Device.logicalDpiY()));
}

void QtDevice::UseFont(const QFont& font)
{
    Painter.setFont(font);
    Metrics = QFontMetrics(font, &Device);
}

void QtDevice::SelectFont(TKFontHandle* font)
{
    // A null handle goes back to the device's own font. The cast is unchecked, so the handle must
    // come from CreateFont.
    UseFont(font ? static_cast<TQtFont*>(font)->Font : OwnFont);
}

TTextMetrics QtDevice::GetTextMetrics()
{
    return { Metrics.ascent() + Metrics.descent(), Metrics.leading() };
}

void QtDevice::GetCharWidths(std::array<int32_t, 256>& widths)
{
    // Each character is measured alone, indexed by its Windows-1252 byte; kerning and shaping show
    // up only in GetTextExtent.
    for (int c = 0; c < 256; ++c)
        widths[c] = Metrics.horizontalAdvance(
            QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)))));
}

int32_t QtDevice::GetTextExtent(std::string_view text)
{
    return text.empty() ? 0 : Metrics.horizontalAdvance(FromNote(text));
}

void QtDevice::TextOut(int32_t x, int32_t y, std::string_view text)
{
    // The layout gives the top edge; Qt draws on the baseline.
    Painter.drawText(QPoint(x, y + Metrics.ascent()), FromNote(text));
}

void QtDevice::SetClipRect(const TRect& rect)
{
    // Kept beside the painter's own clip so that RectVisible can test against it in the same
    // coordinates.
    Clip = ToQRect(rect);
    Painter.setClipRect(*Clip);
}

bool QtDevice::RectVisible(const TRect& rect) const
{
    // Until a clip is set, every rectangle counts as visible.
    return !Clip || Clip->intersects(ToQRect(rect));
}

void QtDevice::SetBackgroundTransparent()
{
    Painter.setBackgroundMode(Qt::TransparentMode);
}
