/*
 * Turns a device-independent font description into settings text, a logical font or a platform
 * handle, and builds one from text or the font dialog. The handle is created lazily by GetHandle
 * from what FillLogFont computes, then cached. Assigning or parsing drops it, because it would no
 * longer match the description. Heights are kept in twips and converted only when a device's
 * mapping mode and resolution are known.
 */
#include "settings/KFont.h"

#include <algorithm>
#include <climits>

#include "platform/TextScan.h"
#include "settings/Units.h"

namespace {

// ToText and FromText share this table, so both agree on the letters. Its order is the output
// order: bold with underline gives "BU".
constexpr struct {
    uint32_t Bit;
    char Letter;
} StyleLetters[]
    = { { fsBold, 'B' }, { fsItalic, 'I' }, { fsStrikeOut, 'S' }, { fsUnderline, 'U' } };

// Leading blanks, a sign, then digits up to the first other character. The unsigned text form
// of a negative height ("4294967056") reads back as that height.
int32_t ReadHeight(std::string_view s)
{
    size_t pos = 0;
    const TDecimalDigits number = ScanDecimal(s, pos, true);
    // Magnitudes beyond 32 bits saturate instead of wrapping.
    if (number.Magnitude > UINT32_MAX)
        return number.Negative ? INT32_MIN : INT32_MAX;
    auto value = static_cast<int64_t>(number.Magnitude);
    // The upper half of the unsigned range stands for negative heights: 4294967056 - 4294967296 =
    // -240.
    if (value > INT32_MAX)
        value -= int64_t(1) << 32;
    return static_cast<int32_t>(number.Negative ? -value : value);
}

} // namespace

int32_t LogicalFontHeight(int32_t heightTwips, int mapMode, int pixelsPerInchY)
{
    switch (mapMode) {
    case MM_TEXT:
        // There are 1440 twips to the inch, so 240 twips at 96 pixels per inch give -16.
        return -MulDiv(heightTwips, pixelsPerInchY, 1440);
    case MM_LOENGLISH:
        return -MulDiv(heightTwips, 100, 1440);
    case MM_HIENGLISH:
        return -MulDiv(heightTwips, 1000, 1440);
    default:
        // INT32_MIN has no positive counterpart in 32 bits, so it is clamped rather than negated.
        return heightTwips == INT32_MIN ? INT32_MAX : -heightTwips;
    }
}

KFont::KFont(std::string_view faceName, int32_t height, uint32_t style)
    : Face(faceName.substr(0, MaxFaceName))
    , HeightTwips(height)
    , StyleBits(style)
{
}

KFont::KFont(const KFont& other)
    : Face(other.Face)
    , HeightTwips(other.HeightTwips)
    , StyleBits(other.StyleBits)
{
}

KFont& KFont::operator=(const KFont& other)
{
    // Without this test, self-assignment would needlessly drop the handle.
    if (this != &other) {
        ReleaseHandle();
        Face = other.Face;
        HeightTwips = other.HeightTwips;
        StyleBits = other.StyleBits;
    }
    return *this;
}

KFont::~KFont() = default;

std::string KFont::ToText() const
{
    if (Face.empty())
        return {};
    std::string text = Face + "," + std::to_string(static_cast<uint32_t>(HeightTwips)) + ",";
    for (const auto& style : StyleLetters)
        if (StyleBits & style.Bit)
            text += style.Letter;
    // 'R' matches no entry of StyleLetters, so FromText reads it back as style 0.
    if ((StyleBits & (fsBold | fsItalic | fsStrikeOut | fsUnderline)) == 0)
        text += 'R';
    return text;
}

bool KFont::FromText(std::string_view text)
{
    ReleaseHandle();
    Face.clear();
    HeightTwips = 0;
    StyleBits = 0;
    // For "Arial,240,B" the commas are at 5 and 9, so the height is read from "240". Without a
    // second comma the parse fails with the face already set and the height still 0.
    const size_t first = text.find(',');
    if (first == std::string_view::npos || first == 0)
        return false;
    Face = std::string(text.substr(0, std::min(first, MaxFaceName)));
    const size_t second = text.find(',', first + 1);
    if (second == std::string_view::npos || second == first + 1)
        return false;
    HeightTwips = ReadHeight(text.substr(first + 1, second - first - 1));
    // Unknown letters are skipped and an empty list is accepted, leaving style 0.
    for (char c : text.substr(second + 1))
        for (const auto& style : StyleLetters)
            if (c == style.Letter)
                StyleBits |= style.Bit;
    return true;
}

bool KFont::IsUsable() const
{
    return Handle || (!Face.empty() && HeightTwips != 0);
}

TLogFont KFont::FillLogFont(int mapMode, int pixelsPerInchY) const
{
    TLogFont logFont;
    logFont.FaceName = Face;
    logFont.Height = LogicalFontHeight(HeightTwips, mapMode, pixelsPerInchY);
    logFont.Weight = StyleBits & fsBold ? 700 : 400;
    logFont.Italic = StyleBits & fsItalic;
    logFont.Underline = StyleBits & fsUnderline;
    logFont.StrikeOut = StyleBits & fsStrikeOut;
    return logFont;
}

TKFontHandle* KFont::GetHandle(TKFontDevice& dc)
{
    // An existing handle is returned whichever dc is passed, so it keeps the size computed for the
    // first device until ReleaseHandle.
    if (!Handle)
        Handle = dc.CreateFont(FillLogFont(dc.MapMode(), dc.PixelsPerInchY()));
    return Handle.get();
}

void KFont::ReleaseHandle()
{
    Handle.reset();
}

TKFontHandle* KFont::ApplyToWindow(TKFontWindow& window)
{
    TKFontDevice* dc = window.DeviceContext();
    TKFontHandle* font = dc ? GetHandle(*dc) : nullptr;
    if (!font)
        return nullptr;
    // Read before SetFont, which replaces it. The window gets a plain pointer while this object
    // keeps ownership.
    TKFontHandle* previous = window.GetFont();
    window.SetFont(font);
    return previous;
}

std::unique_ptr<KFont> KFont::PickFont(
    TKFontPicker& picker, TKFontWindow* owner, TKFontDevice* printerDC, const KFont* current)
{
    std::optional<TLogFont> initial;
    if (current) {
        // The starting height is computed for the screen even when a printer device is given.
        TKFontDevice& screen = picker.ScreenDevice();
        initial = current->FillLogFont(screen.MapMode(), screen.PixelsPerInchY());
    }
    std::optional<TChosenFont> chosen
        = picker.Choose(owner, printerDC, initial ? &*initial : nullptr, 6, 72);
    if (!chosen)
        return nullptr;
    uint32_t style = 0;
    // Weights collapse to one bit: 600 becomes bold, which FillLogFont later requests as 700.
    style |= chosen->Weight > 400 ? uint32_t(fsBold) : 0u;
    style |= chosen->Italic ? uint32_t(fsItalic) : 0u;
    style |= chosen->StrikeOut ? uint32_t(fsStrikeOut) : 0u;
    style |= chosen->Underline ? uint32_t(fsUnderline) : 0u;
    // Tenths of a point times 2 are twips.
    return std::make_unique<KFont>(chosen->FaceName, chosen->PointSize * 2, style);
}
