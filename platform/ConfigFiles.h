// Reading and replacing the per-user settings files under $XDG_CONFIG_HOME. A file is replaced
// only through the safe save (platform/TKSafeSave.h), so a crash or a full disk leaves the
// previous file whole; the directory is locked meanwhile, so two
// instances saving together serialise and the later one wins. Files are created with mode 0600.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct TSaveError;

// A settings file larger than this is not read: it cannot be one of ours.
constexpr size_t MaxConfigFileSize = 1 << 20;

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string UserConfigDir();

enum class TConfigFileState {
    Missing, // no such file
    Text, // read; Text holds the bytes
    Damaged, // too large, binary or not a regular file: it is kept beside as "<name>.damaged"
    Unreadable, // exists but cannot be read (permissions, I/O error): never overwritten
};

struct TConfigFile {
    TConfigFileState State = TConfigFileState::Missing;
    std::string Text;
};

TConfigFile ReadConfigFile(const std::string& path);

// Creates the missing directories of path with mode 0700.
[[nodiscard]] bool MakeConfigDirs(const std::string& path);

// Under the directory lock: reads the file as it is now, lets update build the new text from it
// and replaces the file through the safe save. False when nothing could be written; the old file
// stays and error (when given) says why.
[[nodiscard]] bool UpdateConfigFile(const std::string& path,
    const std::function<std::string(const TConfigFile&)>& update, TSaveError* error = nullptr);

// Settings files hold text as UTF-8 so they can be edited by hand; the core's text is
// Windows-1252. A value read back is its Windows-1252 form, the bytes themselves when they are not
// UTF-8 at all (a file saved in the legacy code page), and none when it names a character the code
// page cannot hold (the value then counts as unreadable).
std::string FileTextFromCp1252(std::string_view cp1252);
std::optional<std::string> Cp1252FromFileText(std::string_view fileText);

// ASCII case-insensitive equality: key and section names of both settings files.
bool SameName(std::string_view a, std::string_view b);
