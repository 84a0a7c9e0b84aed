// The seam through which a KFont becomes a real font: a device context that creates platform
// fonts, a window that shows one, and the font dialog. The shell implements them over Qt (screen,
// printer, title list, editor, QFontDialog); tests use small fakes. A created font handle is owned
// by the KFont that asked for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Mapping modes of a device context.
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// The logical-font record a device creates a font from. A negative height asks for the character
// height rather than the cell height.
struct TLogFont {
    int32_t Height = 0;
    int32_t Weight = 0; // 400 regular, 700 bold
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::string FaceName;
};

// A platform font, deleted by its owner.
class TKFontHandle {
public:
    virtual ~TKFontHandle() = default;
};

class TKFontDevice {
public:
    virtual ~TKFontDevice() = default;
    virtual int MapMode() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // Null when the platform cannot create the font.
    virtual std::unique_ptr<TKFontHandle> CreateFont(const TLogFont& logFont) = 0;
};

// A window that shows text in one font (the title list, the editor).
class TKFontWindow {
public:
    virtual ~TKFontWindow() = default;
    // A device context of the window, or null when none can be had.
    virtual TKFontDevice* DeviceContext() = 0;
    virtual TKFontHandle* GetFont() = 0;
    // Uses the font (not owned) and redraws at once.
    virtual void SetFont(TKFontHandle* font) = 0;
};

// What the font dialog answers.
struct TChosenFont {
    std::string FaceName;
    int PointSize = 0; // tenths of a point
    int32_t Weight = 400;
    bool Italic = false;
    bool StrikeOut = false;
    bool Underline = false;
};

class TKFontPicker {
public:
    virtual ~TKFontPicker() = default;
    // The screen's device context, for the record the dialog starts from.
    virtual TKFontDevice& ScreenDevice() = 0;
    // Runs the dialog modally over owner; lists the printer's fonts when printer is given, the
    // screen's otherwise; sizes limited to minPoints..maxPoints. None when cancelled.
    virtual std::optional<TChosenFont> Choose(TKFontWindow* owner, TKFontDevice* printer,
        const TLogFont* initial, int minPoints, int maxPoints)
        = 0;
};
