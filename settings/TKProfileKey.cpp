/*
 * Serves one section of a profile file. The file is parsed into Loaded on first use, and reads are
 * answered from there. Writes and deletions change Loaded at once, so later reads see them, and
 * are also recorded in Changes, which Flush replays on the file's current content.
 */
#include "settings/TKProfileKey.h"

#include "platform/ConfigFiles.h"

TKProfileKey::TKProfileKey(std::string_view section, std::string_view fileName)
    : Section(section)
    , Path(UserConfigDir() + "/" + std::string(fileName))
{
}

// The result is dropped because a destructor cannot report it; callers who need it must call Flush
// themselves.
TKProfileKey::~TKProfileKey()
{
    (void)Flush();
}

const TProfileFile& TKProfileKey::Profile()
{
    if (!Loaded) {
        // Set before the file is read, so without readable text the profile is simply empty and
        // the read is not repeated.
        Loaded.emplace();
        const TConfigFile file = ReadConfigFile(Path);
        if (file.State == TConfigFileState::Text)
            Loaded->Parse(file.Text);
    }
    return *Loaded;
}

bool TKProfileKey::ReadString(std::string_view name, std::string& value)
{
    std::optional<std::string> stored = Profile().GetString(Section, name);
    if (!stored || stored->empty())
        return false;
    value = std::move(*stored);
    return true;
}

bool TKProfileKey::ReadInt(std::string_view name, int32_t& value)
{
    // The caller's value is passed as the default for an absent entry.
    value = Profile().GetInt(Section, name, value);
    return true;
}

bool TKProfileKey::WriteText(std::string_view name, const char* text)
{
    const std::string value = text ? text : "";
    Profile();
    // Set comes first so that text it refuses never reaches Changes.
    if (!Loaded->Set(Section, name, value))
        return false;
    Changes.push_back({ std::string(name), value });
    return true;
}

bool TKProfileKey::WriteInt(std::string_view name, int32_t value)
{
    return WriteText(name, std::to_string(value).c_str());
}

bool TKProfileKey::DeleteValue(std::string_view name)
{
    Profile();
    Loaded->Remove(Section, name);
    Changes.push_back({ std::string(name), std::nullopt });
    return true;
}

bool TKProfileKey::Flush()
{
    if (Changes.empty())
        return true;
    const bool stored = UpdateConfigFile(
        Path,
        [this](const TConfigFile& current) {
            TProfileFile merged;
            if (current.State == TConfigFileState::Text)
                merged.Parse(current.Text);
            // Replayed in the order recorded, so the last change to a name wins.
            for (const TChange& change : Changes)
                if (change.Value)
                    (void)merged.Set(Section, change.Name, *change.Value);
                else
                    merged.Remove(Section, change.Name);
            return merged.Serialize();
        },
        &LastFlushError);
    // After a failure the changes stay, and the destructor tries again unless DiscardChanges is
    // called.
    if (stored)
        Changes.clear();
    return stored;
}
