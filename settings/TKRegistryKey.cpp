/*
 * Keeps a registry-style key in a .reg file below the user's configuration directory. The
 * constructor maps the subkey to a path, parses the file into Store and settles Valid, on which
 * later reads and writes depend. Reads look in Store; writes and deletions go through Record,
 * which updates Store and appends to Changes. Flush carries Changes into the file, and the
 * destructor calls it a last time.
 */
#include "settings/TKRegistryKey.h"

#include <cstring>

#include "platform/ConfigFiles.h"

// The root argument is not used: KeyPath is always under HKEY_CURRENT_USER and keeps the full
// subkey, including the "Software\" that StorePath strips.
TKRegistryKey::TKRegistryKey(TRegistryRoot, std::string_view subKey, TKeyAccess access)
    : Path(StorePath(subKey))
    , KeyPath("HKEY_CURRENT_USER\\" + std::string(subKey))
    , Writable(access == TKeyAccess::Writable)
{
    if (Path.empty()) {
        Valid = false;
        return;
    }
    const TConfigFile file = ReadConfigFile(Path);
    if (file.State == TConfigFileState::Text)
        Store.Parse(file.Text);
    // A writable key may be new, so it needs only its directories and a file that is not
    // unreadable. A read-only key must already exist in the file.
    if (Writable)
        Valid = MakeConfigDirs(Path) && file.State != TConfigFileState::Unreadable;
    else
        Valid = Store.HasKey(KeyPath);
}

TKRegistryKey::~TKRegistryKey()
{
    (void)Flush();
}

// Each part of the subkey becomes a directory and the last one the file: "Software\A\B" gives
// "/A/B.reg" after the configuration directory. An empty result means the subkey cannot be mapped,
// and the constructor then leaves the key invalid.
std::string TKRegistryKey::StorePath(std::string_view subKey)
{
    constexpr std::string_view Software = "Software\\";
    if (subKey.size() > Software.size() && SameName(subKey.substr(0, Software.size()), Software))
        subKey.remove_prefix(Software.size());
    std::string path = UserConfigDir();
    while (true) {
        const size_t slash = subKey.find('\\');
        const std::string_view part = subKey.substr(0, slash);
        // These parts would change which directory the path leads to or cannot be a file name, so
        // the whole subkey is refused.
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos
            || part.find('\0') != std::string_view::npos)
            return {};
        path += '/';
        path += part;
        if (slash == std::string_view::npos)
            break;
        subKey.remove_prefix(slash + 1);
    }
    return path + ".reg";
}

bool TKRegistryKey::ReadString(std::string_view name, std::string& value)
{
    if (!Valid)
        return false;
    // The longest text accepted is 255 bytes, measured before the cut at the first zero byte. A
    // longer text or another type counts as a failed read, and value stays as it was.
    std::optional<TKeyStoreFile::TValue> stored = Store.Find(KeyPath, name);
    // The value must fit a 256-byte buffer with its terminating zero.
    if (!stored || stored->Type != TKeyStoreFile::TType::Text || stored->Text.size() >= 256)
        return false;
    value = stored->Text.substr(0, stored->Text.find('\0'));
    return true;
}

bool TKRegistryKey::ReadInt(std::string_view name, int32_t& value)
{
    if (!Valid)
        return false;
    std::optional<TKeyStoreFile::TValue> stored = Store.Find(KeyPath, name);
    if (!stored || stored->Type != TKeyStoreFile::TType::Dword)
        return false;
    // Keeps the bits, so a stored 4294967295 reads as -1, matching the cast in WriteInt.
    value = static_cast<int32_t>(stored->Dword);
    return true;
}

bool TKRegistryKey::WriteText(std::string_view name, const char* text)
{
    TKeyStoreFile::TValue value;
    value.Type = TKeyStoreFile::TType::Text;
    value.Text = text ? text : "";
    return Record(name, value);
}

bool TKRegistryKey::WriteInt(std::string_view name, int32_t value)
{
    TKeyStoreFile::TValue stored;
    stored.Type = TKeyStoreFile::TType::Dword;
    stored.Dword = static_cast<uint32_t>(value);
    return Record(name, stored);
}

bool TKRegistryKey::DeleteValue(std::string_view name)
{
    return Record(name, std::nullopt);
}

// The common path of writes and deletions, where nullopt means delete. Store is updated first
// because the value is moved into Changes afterwards.
bool TKRegistryKey::Record(std::string_view name, std::optional<TKeyStoreFile::TValue> value)
{
    if (!Valid || !Writable || name.empty())
        return false;
    if (value)
        Store.Set(KeyPath, name, *value);
    else
        Store.Remove(KeyPath, name);
    Changes.push_back({ std::string(name), std::move(value) });
    return true;
}

bool TKRegistryKey::Flush()
{
    // With nothing to store, a valid key reports success, even a read-only one, and an invalid key
    // reports failure.
    if (!Valid || !Writable || Changes.empty())
        return Valid;
    // Merged into the file as it is now, so values another instance saved meanwhile survive.
    const bool stored = UpdateConfigFile(
        Path,
        [this](const TConfigFile& current) {
            TKeyStoreFile merged;
            merged.Parse(current.State == TConfigFileState::Text ? current.Text : std::string());
            // Order matters when a name was changed twice: a write followed by a deletion must end
            // as deleted.
            for (const TChange& change : Changes)
                if (change.Value)
                    merged.Set(KeyPath, change.Name, *change.Value);
                else
                    merged.Remove(KeyPath, change.Name);
            return merged.Serialize();
        },
        &LastFlushError);
    // Cleared only on success, so a later Flush or the destructor can try the same changes again.
    if (stored)
        Changes.clear();
    return stored;
}
