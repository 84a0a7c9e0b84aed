/*
 * Writes a MIME package, a desktop entry and a default-application line into the user's XDG
 * folders, so that the desktop can open notes files with this program. RegisterFileType drives it:
 * it stops if a system data folder already has the package or the entry, writes what differs, and
 * then looks through the mimeapps.list files for an existing default. The helpers above it work on
 * whole file contents as strings. Since unchanged files are not rewritten, it can run at each
 * start at little cost.
 */
#include "shell/app/FileTypeRegistration.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset.
std::string Env(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// A file that cannot be read gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes through a temporary file and a rename, so a crash never leaves half a file; true when
// the file's contents changed.
bool WriteIfDifferent(const fs::path& path, const std::string& text)
{
    // False covers both "already the same" and "could not be written"; the callers start a
    // database update only on true.
    std::error_code error;
    if (fs::exists(path, error) && ReadAll(path) == text)
        return false;
    fs::create_directories(path.parent_path(), error);
    // The temporary file lies beside its target, so the rename stays within one file system and
    // replaces the old file in one step.
    const fs::path temp = path.string() + ".vel-new";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            fs::remove(temp, error);
            return false;
        }
    }
    fs::rename(temp, path, error);
    if (error) {
        fs::remove(temp, error);
        return false;
    }
    return true;
}

// Empty parts are dropped, so "/a::/b" gives two folders; an empty one would turn into a path
// relative to the current folder.
std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> parts;
    std::stringstream stream(list);
    for (std::string part; std::getline(stream, part, ':');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string Trim(std::string text)
{
    // Text of nothing but blanks has no first character to keep and comes back empty.
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Whether a mimeapps.list names a default application for type.
bool HasDefault(const std::string& text, const std::string& type)
{
    std::istringstream lines(text);
    bool inDefaults = false;
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        if (!line.empty() && line.front() == '[') {
            // Any other group header ends the defaults, so the type listed under "[Added
            // Associations]" does not count as a default.
            inDefaults = line == "[Default Applications]";
            continue;
        }
        // The key must match as a whole and have a value: "type=" with nothing after it still
        // leaves the type without a default.
        const size_t equals = line.find('=');
        if (inDefaults && equals != std::string::npos && Trim(line.substr(0, equals)) == type
            && !Trim(line.substr(equals + 1)).empty())
            return true;
    }
    return false;
}

// The list with the type's default added to its [Default Applications] group.
std::string WithDefault(const std::string& text, const std::string& entry)
{
    // The entry goes directly below the first matching header, which keeps it inside that group
    // whatever groups follow. Without such a header, a new group is added at the end after a blank
    // line. All other lines are kept, and a last line without a line break gains one.
    std::istringstream lines(text);
    std::string result;
    bool added = false;
    for (std::string line; std::getline(lines, line);) {
        result += line + "\n";
        if (!added && Trim(line) == "[Default Applications]") {
            result += entry + "\n";
            added = true;
        }
    }
    if (!added) {
        if (!result.empty() && result != "\n")
            result += "\n";
        result += "[Default Applications]\n" + entry + "\n";
    }
    return result;
}

// Whether a data folder of the system (an installed package) holds the file.
bool InstalledCopy(const TXdgDirectories& dirs, const fs::path& relative)
{
    // Looks in DataDirs and not in DataHome, so the files an earlier run wrote to the user's own
    // folder do not stop a later run from updating them.
    std::error_code error;
    for (const std::string& dir : Split(dirs.DataDirs))
        if (fs::exists(fs::path(dir) / relative, error))
            return true;
    return false;
}

} // namespace

TXdgDirectories TXdgDirectories::FromEnvironment()
{
    const std::string home = Env("HOME", "/");
    return { Env("XDG_DATA_HOME", home + "/.local/share"),
        Env("XDG_CONFIG_HOME", home + "/.config"), Env("XDG_CONFIG_DIRS", "/etc/xdg"),
        Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share") };
}

std::string MimeTypeXml()
{
    // A raw string: the \x sequences reach the XML as written, for the MIME database to interpret.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-vel-notes">
    <comment>Vel Document</comment>
    <icon name="vel"/>
    <magic priority="50">
      <match type="string" value="\x8c\xd5\x01\x00" offset="0"/>
      <match type="string" value="\xf3\xd4\x01\x00" offset="0"/>
      <match type="string" value="VEL" offset="0"/>
    </magic>
    <glob pattern="*.vel"/>
    <glob pattern="*.VEL"/>
  </mime-type>
</mime-info>
)";
}

// For example, /opt/50%/a$b becomes "/opt/50%%/a\\$b", with the quotes as part of the result.
std::string QuotedExecArgument(const std::string& argument)
{
    // The Exec rules quote first; the string value's escapes apply on top, so a backslash
    // becomes four. '%' is doubled so that it is no field code.
    std::string quoted = "\"";
    for (char c : argument) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        case '%':
            quoted += "%%";
            break;
        // Line breaks and tabs need the string value's escape alone, hence one backslash where '$'
        // takes two.
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\r':
            quoted += "\\r";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string DesktopEntryText(const std::string& executable)
{
    // The %f stands outside the quoted program path, because a field code is not allowed inside a
    // quoted argument.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vel\n"
           "GenericName=Notes Manager\n"
           "Comment=Keep many notes in one notes file\n"
           "Exec="
        + QuotedExecArgument(executable)
        + " %f\n"
          "Icon=vel\n"
          "Terminal=false\n"
          "Categories=Office;\n"
          "Keywords=notes;cards;notebook;\n"
          "MimeType="
        + std::string(VelMimeType) + ";\n";
}

bool RegisterFileType(const TXdgDirectories& dirs, const std::string& executable)
{
    // An installed Vel is its package's to register: a copy in the home would hide the
    // package's and stay after the package is gone.
    if (InstalledCopy(dirs, fs::path("applications") / VelDesktopFile)
        || InstalledCopy(dirs, fs::path("mime") / "packages" / "vel.xml"))
        return false;
    const fs::path mimeDir = fs::path(dirs.DataHome) / "mime";
    // The update tool runs detached: the program's start does not wait for it, and a missing tool
    // is ignored.
    if (WriteIfDifferent(mimeDir / "packages" / "vel.xml", MimeTypeXml()))
        QProcess::startDetached(
            QStringLiteral("update-mime-database"), { QString::fromStdString(mimeDir.string()) });
    const fs::path applications = fs::path(dirs.DataHome) / "applications";
    // The entry holds the program's path, so a program that was moved rewrites it at its next
    // start.
    if (WriteIfDifferent(applications / VelDesktopFile, DesktopEntryText(executable)))
        QProcess::startDetached(QStringLiteral("update-desktop-database"),
            { QString::fromStdString(applications.string()) });

    // An existing default for the type, in any list the desktop consults, is left alone.
    std::vector<fs::path> lists { fs::path(dirs.ConfigHome) / "mimeapps.list" };
    // The user's own list must stay first: it is the one written to below.
    for (const std::string& dir : Split(dirs.ConfigDirs))
        lists.push_back(fs::path(dir) / "mimeapps.list");
    lists.push_back(applications / "mimeapps.list");
    for (const std::string& dir : Split(dirs.DataDirs))
        lists.push_back(fs::path(dir) / "applications" / "mimeapps.list");
    std::error_code error;
    for (const fs::path& list : lists)
        if (fs::exists(list, error) && HasDefault(ReadAll(list), VelMimeType))
            return false;
    const fs::path own = lists.front();
    // The existing text is carried over, so the user's other associations survive the rewrite.
    const std::string text = fs::exists(own, error) ? ReadAll(own) : std::string();
    return WriteIfDifferent(
        own, WithDefault(text, std::string(VelMimeType) + "=" + VelDesktopFile));
}
