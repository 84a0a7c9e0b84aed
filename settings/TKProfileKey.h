// The settings store's profile back end, over the private profile file that stands in for the
// profile functions: section "Vel-1.0" of $XDG_CONFIG_HOME/kestrel.ini. Reads follow the profile
// functions: an empty entry is missing text, an integer entry that is not a number reads as 0.
// Writes are collected and merged into the file when the key is flushed or destroyed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/TProfileFile.h"
#include "settings/TKConfigKey.h"

class TKProfileKey : public TKConfigKey {
public:
    // Remembers the names and touches nothing; the file is created by the first write.
    TKProfileKey(std::string_view section, std::string_view fileName);
    ~TKProfileKey() override;

    using TKConfigKey::ReadInt;
    using TKConfigKey::ReadString;
    using TKConfigKey::WriteInt;
    using TKConfigKey::WriteText;

    bool ReadString(std::string_view name, std::string& value) override;
    // Always succeeds: an absent entry keeps value.
    bool ReadInt(std::string_view name, int32_t& value) override;
    // False for text with a line break, which a profile file cannot hold.
    bool WriteText(std::string_view name, const char* text) override;
    bool WriteInt(std::string_view name, int32_t value) override;
    bool DeleteValue(std::string_view name) override;

    [[nodiscard]] bool Flush() override;
    void DiscardChanges() override { Changes.clear(); }

private:
    struct TChange {
        std::string Name;
        std::optional<std::string> Value; // none: deleted
    };

    const TProfileFile& Profile();

    std::string Section;
    std::string Path;
    std::optional<TProfileFile> Loaded;
    std::vector<TChange> Changes;
};
