// Which cipher an encrypted notes file uses. Legacy is the byte-wise stream cipher of version-5
// files, kept so that older programs can read them; Strong is the authenticated format of
// version 6. The choice means something only while a file or document is encrypted.
#pragma once

#include <cstdint>

enum class TProtection : uint8_t { Legacy, Strong };

// How well a file keeps its notes, weakest first: plain, legacy cipher, strong cipher.
enum class TProtectionLevel : uint8_t { None, Legacy, Strong };

constexpr TProtectionLevel LevelOf(bool encrypted, TProtection protection)
{
    if (!encrypted)
        return TProtectionLevel::None;
    return protection == TProtection::Strong ? TProtectionLevel::Strong : TProtectionLevel::Legacy;
}
