// The temporary files a save leaves in a directory (".vel-*.tmp"): after any save, finished or
// failed, there must be none.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> SaveTempsIn(const std::string& directory)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".vel-") && name.ends_with(".tmp"))
            found.push_back(name);
    }
    return found;
}
