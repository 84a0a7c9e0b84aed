/*
 * Tests a password against the rule of the cipher it will key; the legacy conversion runs that
 * same test before handing out key bytes.
 */
#include "formats/PasswordRules.h"

#include "platform/CodePage.h"

TPasswordFit CheckPassword(std::string_view password, TProtection protection)
{
    if (protection == TProtection::Strong) {
        if (!IsUtf8(password))
            return TPasswordFit::Unstorable;
        return password.size() <= StrongPasswordLimit ? TPasswordFit::Fits : TPasswordFit::TooLong;
    }
    TCodePageResult bytes = Utf8ToCp1252(password);
    const bool ok = bytes.Ok();
    // Counted after conversion: twenty "é" take 40 bytes in UTF-8 but 20 here, so they fit.
    const size_t length = bytes.Bytes.size();
    WipeBytes(bytes.Bytes.data(), bytes.Bytes.size());
    if (!ok)
        return TPasswordFit::Unstorable;
    return length <= LegacyPasswordLimit ? TPasswordFit::Fits : TPasswordFit::TooLong;
}

bool LegacyKeyBytes(std::string_view password, TSecret& bytes)
{
    // Cleared before password is read, so password must not be a view of bytes.
    bytes.clear();
    if (CheckPassword(password, TProtection::Legacy) != TPasswordFit::Fits)
        return false;
    TCodePageResult converted = Utf8ToCp1252(password);
    bytes = converted.Bytes;
    WipeBytes(converted.Bytes.data(), converted.Bytes.size());
    return true;
}
