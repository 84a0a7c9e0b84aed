// The settings store's registry back end, over the typed key store file that stands in for the
// registry: HKEY_CURRENT_USER\Software\Kestrel\Vel\1.0 lives in
// $XDG_CONFIG_HOME/Kestrel/Vel/1.0.reg. A read-only key reads a snapshot of the file and creates
// nothing; a writable key collects its writes and puts them into the file when it is flushed or
// destroyed, merged into what the file holds at that moment.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/TKeyStoreFile.h"
#include "settings/TKConfigKey.h"

enum class TRegistryRoot { CurrentUser };
enum class TKeyAccess { ReadOnly, Writable };

class TKRegistryKey : public TKConfigKey {
public:
    // A read-only key that does not exist yet, or a subkey that cannot be named as a file, is
    // not Valid; a writable key is Valid when the store's directory exists or can be made.
    TKRegistryKey(TRegistryRoot root, std::string_view subKey, TKeyAccess access);
    ~TKRegistryKey() override;

    using TKConfigKey::ReadInt;
    using TKConfigKey::ReadString;
    using TKConfigKey::WriteInt;
    using TKConfigKey::WriteText;

    // Text of 256 bytes or more, or a value of another type, counts as missing.
    bool ReadString(std::string_view name, std::string& value) override;
    bool ReadInt(std::string_view name, int32_t& value) override;
    bool WriteText(std::string_view name, const char* text) override;
    bool WriteInt(std::string_view name, int32_t value) override;
    bool DeleteValue(std::string_view name) override;

    [[nodiscard]] bool Flush() override;
    void DiscardChanges() override { Changes.clear(); }

    // The file that holds subKey below HKEY_CURRENT_USER; empty when it cannot be named.
    static std::string StorePath(std::string_view subKey);

private:
    struct TChange {
        std::string Name;
        std::optional<TKeyStoreFile::TValue> Value; // none: deleted
    };

    bool Record(std::string_view name, std::optional<TKeyStoreFile::TValue> value);

    std::string Path;
    std::string KeyPath;
    bool Writable;
    TKeyStoreFile Store;
    std::vector<TChange> Changes;
};
