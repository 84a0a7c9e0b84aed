// Store files are edited by hand and by other programs: both parsers must take any bytes, keep
// what they cannot read, and give back a file that reads the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/TKeyStoreFile.h"
#include "platform/TProfileFile.h"
#include "settings/KFont.h"
#include "settings/TKConfigKey.h"

namespace {

constexpr std::string_view Key = "HKEY_CURRENT_USER\\Software\\Kestrel\\Vel\\1.0";
constexpr std::string_view Names[]
    = { "Size", "Header", "Find-Count", "Find-1", "Edit-Title-Font" };

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzKeyStore(std::string_view text)
{
    TKeyStoreFile store;
    store.Parse(text);
    const std::string once = store.Serialize();
    for (std::string_view name : Names)
        if (std::optional<TKeyStoreFile::TValue> value = store.Find(Key, name)) {
            TRect rect;
            KFont font;
            if (ParseRectText(value->Text, rect) && font.FromText(value->Text))
                Check(!font.FaceName().empty());
            if (value->Type != TKeyStoreFile::TType::Text)
                continue;
            // A text written back must read back the same, also after a trip through the file.
            store.Set(Key, name, *value);
            TKeyStoreFile reread;
            reread.Parse(store.Serialize());
            Check(reread.Find(Key, name) && reread.Find(Key, name)->Text == value->Text);
        }
    TKeyStoreFile again;
    again.Parse(once);
    Check(again.Serialize() == once);
}

void FuzzProfile(std::string_view text)
{
    TProfileFile profile;
    profile.Parse(text);
    const std::string once = profile.Serialize();
    for (std::string_view name : Names) {
        std::optional<std::string> value = profile.GetString("Vel-1.0", name);
        (void)profile.GetInt("Vel-1.0", name, 0);
        if (value && profile.Set("Vel-1.0", name, *value)) {
            std::optional<std::string> reread = profile.GetString("Vel-1.0", name);
            Check(reread.has_value());
        }
    }
    TProfileFile again;
    again.Parse(once);
    Check(again.Serialize() == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzKeyStore(text);
    FuzzProfile(text);
    return 0;
}
