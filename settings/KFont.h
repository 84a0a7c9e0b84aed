// A font described independently of any device: face name, height in twips and four style bits,
// with the short text form the settings store ("Arial,240,B"). The description owns the platform
// font it creates for a device context on demand (TKFontDevice.h) and keeps it until the
// description changes or dies. The settings groups own their KFont objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/TKFontDevice.h"

enum : uint32_t {
    fsBold = 1,
    fsItalic = 2,
    fsStrikeOut = 4,
    fsUnderline = 8,
};

// The character height a device is asked for: minus the height in the device's logical units
// (pixels for MM_TEXT, hundredths or thousandths of an inch for the English modes, twips else).
int32_t LogicalFontHeight(int32_t heightTwips, int mapMode, int pixelsPerInchY);

class KFont {
public:
    static constexpr size_t MaxFaceName = 31;

    KFont() = default;
    // The face name is cut to 31 characters.
    KFont(std::string_view faceName, int32_t height, uint32_t style);
    // Copies face, height and style, never the handle.
    KFont(const KFont& other);
    KFont& operator=(const KFont& other);
    ~KFont();

    const std::string& FaceName() const { return Face; }
    int32_t Height() const { return HeightTwips; }
    uint32_t Style() const { return StyleBits; }

    // Empty for an empty face name, else "face,height,letters" (letters BISU, or R for none).
    std::string ToText() const;
    // Parses the text form; on failure the description may be partly reset, so parse into a
    // scratch object and copy it only on success.
    [[nodiscard]] bool FromText(std::string_view text);
    // A handle exists, or the face name is not empty and the height is not 0.
    bool IsUsable() const;

    TLogFont FillLogFont(int mapMode, int pixelsPerInchY) const;
    // The handle, created for dc when there is none yet; null when the font cannot be created.
    TKFontHandle* GetHandle(TKFontDevice& dc);
    void ReleaseHandle();
    // Makes window use the font; returns the font it used before, or null (and changes nothing)
    // when no font can be created. The KFont must outlive the window's use of it.
    TKFontHandle* ApplyToWindow(TKFontWindow& window);

    // Runs the font dialog (6 to 72 points); null when cancelled.
    static std::unique_ptr<KFont> PickFont(
        TKFontPicker& picker, TKFontWindow* owner, TKFontDevice* printerDC, const KFont* current);

private:
    std::unique_ptr<TKFontHandle> Handle;
    std::string Face;
    int32_t HeightTwips = 0;
    uint32_t StyleBits = 0;
};
