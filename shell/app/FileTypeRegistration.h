// The desktop's knowledge of notes files, written at every start: the MIME type
// application/x-vel-notes for "*.vel" ("Vel Document"), the desktop entry vel.desktop that opens
// a file with this program, and the type's default application, only when there is none yet.
// Everything goes into the user's XDG directories; failures are ignored.
#pragma once

#include <string>

struct TXdgDirectories {
    std::string DataHome; // $XDG_DATA_HOME, default ~/.local/share
    std::string ConfigHome; // $XDG_CONFIG_HOME, default ~/.config
    std::string ConfigDirs; // $XDG_CONFIG_DIRS, ':'-separated, default /etc/xdg
    std::string DataDirs; // $XDG_DATA_DIRS, default /usr/local/share:/usr/share
    static TXdgDirectories FromEnvironment();
};

inline constexpr const char* VelMimeType = "application/x-vel-notes";
inline constexpr const char* VelDesktopFile = "vel.desktop";

// executable: the program's own absolute path. True when the user's default for the type was
// added by this call (it was not set before).
bool RegisterFileType(const TXdgDirectories& dirs, const std::string& executable);

// The desktop entry that RegisterFileType writes.
std::string DesktopEntryText(const std::string& executable);
