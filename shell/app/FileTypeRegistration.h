// The desktop's knowledge of notes files, written at the start of a Vel that is not installed
// (no vel.desktop or MIME package in $XDG_DATA_DIRS): the MIME type application/x-vel-notes for
// "*.vel" and the native magic numbers ("Vel Document"), the desktop entry vel.desktop that opens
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
// added by this call (it was not set before). Writes nothing over an installed Vel.
bool RegisterFileType(const TXdgDirectories& dirs, const std::string& executable);

// The desktop entry that RegisterFileType writes.
std::string DesktopEntryText(const std::string& executable);
// The MIME package it writes, the same as the installed resources/vel-mime.xml.
std::string MimeTypeXml();
// argument as one argument of an Exec key, quoted and escaped by the desktop-entry rules.
std::string QuotedExecArgument(const std::string& argument);
