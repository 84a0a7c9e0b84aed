/*
 * Builds the typed operations of a settings key on the few virtual ones a back end supplies.
 * Overloads taking an id look up the key name with LoadText and forward to the overload taking a
 * name; unsigned integers travel as signed ones, rectangles and fonts as text. Compound reads
 * parse into temporaries first, which is what leaves the caller's default intact on failure.
 */
#include "settings/TKConfigKey.h"

#include <cstdio>
#include <optional>

#include "platform/TextScan.h"
#include "settings/Messages.h"

namespace {

// One "%d": leading white space, an optional sign, at least one digit; none on overflow.
std::optional<int32_t> ScanInt(std::string_view text, size_t& pos)
{
    const TDecimalDigits number = ScanDecimal(text, pos, true);
    // The bound admits 2147483648, which is valid only with a minus sign; the check after it
    // refuses the positive case. Negating in 64 bits keeps INT32_MIN from overflowing.
    if (number.Digits == 0 || number.Magnitude > uint64_t { INT32_MAX } + 1)
        return std::nullopt;
    const auto value = static_cast<int64_t>(number.Magnitude);
    if (!number.Negative && value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(number.Negative ? -value : value);
}

} // namespace

bool ParseRectText(std::string_view text, TRect& rect)
{
    size_t pos = 0;
    int32_t numbers[4];
    for (int32_t& number : numbers) {
        std::optional<int32_t> value = ScanInt(text, pos);
        if (!value)
            return false;
        number = *value;
    }
    // Assigned only once all four numbers are read, so "10 20 30" leaves rect unchanged. Text
    // after the fourth number is ignored.
    rect = { numbers[0], numbers[1], numbers[2], numbers[3] };
    return true;
}

bool TKConfigKey::ReadInt(std::string_view name, uint32_t& value)
{
    // Starts from the caller's value because a back end may succeed without storing anything, as
    // TKProfileKey does for an absent entry; the default must then survive the copy back.
    int32_t signedValue = static_cast<int32_t>(value);
    if (!ReadInt(name, signedValue))
        return false;
    value = static_cast<uint32_t>(signedValue);
    return true;
}

bool TKConfigKey::WriteString(std::string_view name, const std::string& value)
{
    return WriteText(name, value.c_str());
}

bool TKConfigKey::WriteInt(std::string_view name, uint32_t value)
{
    // The cast keeps the 32 bits: 4294967295 is stored as -1 and ReadInt turns it back.
    return WriteInt(name, static_cast<int32_t>(value));
}

bool TKConfigKey::ReadString(unsigned id, std::string& value)
{
    return ReadString(LoadText(id), value);
}

bool TKConfigKey::ReadInt(unsigned id, int32_t& value)
{
    return ReadInt(LoadText(id), value);
}

bool TKConfigKey::ReadInt(unsigned id, uint32_t& value)
{
    return ReadInt(LoadText(id), value);
}

bool TKConfigKey::WriteString(unsigned id, const std::string& value)
{
    return WriteText(LoadText(id), value.c_str());
}

bool TKConfigKey::WriteText(unsigned id, const char* text)
{
    return WriteText(LoadText(id), text);
}

bool TKConfigKey::WriteInt(unsigned id, int32_t value)
{
    return WriteInt(LoadText(id), value);
}

bool TKConfigKey::WriteInt(unsigned id, uint32_t value)
{
    return WriteInt(LoadText(id), value);
}

bool TKConfigKey::ReadRect(unsigned id, TRect& rect)
{
    std::string text;
    return ReadString(id, text) && ParseRectText(text, rect);
}

bool TKConfigKey::WriteRect(unsigned id, const TRect& rect)
{
    // Four numbers of at most 11 characters, three spaces and the terminating zero need 48 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", static_cast<int>(rect.Left),
        static_cast<int>(rect.Top), static_cast<int>(rect.Right), static_cast<int>(rect.Bottom));
    return WriteText(id, text);
}

bool TKConfigKey::ReadFont(unsigned id, KFont& font)
{
    std::string text;
    KFont parsed;
    if (!ReadString(id, text) || !parsed.FromText(text))
        return false;
    font = parsed;
    return true;
}

bool TKConfigKey::WriteFont(unsigned id, const KFont& font)
{
    if (!font.IsUsable())
        return false;
    return WriteString(id, font.ToText());
}
