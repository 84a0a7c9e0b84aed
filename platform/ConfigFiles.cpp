/*
 * Reads small per-user settings files and replaces them by read, modify and write under a lock. An
 * update resolves a symbolic link first, then creates the target's directory and locks it, reads
 * the current file, passes that to the caller's function and saves the text it returns. The state
 * found by the read steers the rest: an unreadable file stops the update, and a damaged one is
 * kept as a backup. The remaining functions convert values between file text and Windows-1252 and
 * compare names.
 */
#include "platform/ConfigFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/OsFile.h"
#include "platform/TKSafeSave.h"
#include "platform/TUniqueFd.h"

namespace {

std::string DirectoryOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", so the result can always be
    // opened as a directory.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A settings file kept as a symbolic link (dotfile managers do this) is replaced at its target.
std::string ResolveLink(const std::string& path)
{
    // lstat looks at the link itself; stat would follow it and never report one. A link whose
    // target does not resolve falls back to the path as given.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

// A damaged file is kept beside as "<name>.damaged" before the new one replaces it.
bool ReplaceFile(const std::string& path, std::string_view bytes, bool keepOld, TSaveError& error)
{
    TSaveOptions options;
    options.Mode = 0600;
    if (keepOld)
        options.BackupName = [](const std::string& target) { return target + ".damaged"; };
    TKSafeSave save(path, std::move(options));
    const bool saved = save.Begin() && save.Write(bytes) && save.Commit();
    error = save.Error();
    return saved;
}

} // namespace

std::string UserConfigDir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config";
}

TConfigFile ReadConfigFile(const std::string& path)
{
    TConfigFile result;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the regular-file check
    // below then turns it away.
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        result.State = errno == ENOENT || errno == ENOTDIR ? TConfigFileState::Missing
                                                           : TConfigFileState::Unreadable;
        return result;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) {
        result.State = TConfigFileState::Unreadable;
        return result;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(MaxConfigFileSize)) {
        result.State = TConfigFileState::Damaged;
        return result;
    }
    std::string text;
    char buffer[16384];
    // The loop may run past the limit by up to one buffer, which is how a file that grew after
    // fstat is noticed.
    while (text.size() <= MaxConfigFileSize) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.State = TConfigFileState::Unreadable;
            return result;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    // A file that grew past the limit while read, or holds zero bytes, is not a text file.
    if (text.size() > MaxConfigFileSize || text.find('\0') != std::string::npos) {
        result.State = TConfigFileState::Damaged;
        return result;
    }
    result.State = TConfigFileState::Text;
    result.Text = std::move(text);
    return result;
}

bool MakeConfigDirs(const std::string& path)
{
    return MakeDirectories(DirectoryOf(path), 0700);
}

bool UpdateConfigFile(const std::string& path,
    const std::function<std::string(const TConfigFile&)>& update, TSaveError* error)
{
    TSaveError ignored;
    TSaveError& cause = error ? *error : ignored;
    cause = {};
    const auto fail = [&cause](const std::string& about) {
        cause.Errno = errno ? errno : EIO;
        cause.Path = about;
        return false;
    };
    const std::string target = ResolveLink(path);
    // Cleared so that fail cannot report a stale value; when nothing sets it, fail substitutes
    // EIO.
    errno = 0;
    if (!MakeConfigDirs(target))
        return fail(DirectoryOf(target));
    TUniqueFd dirFd(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return fail(DirectoryOf(target));
    // The lock is on the directory because the file itself gets replaced. It lasts until dirFd
    // closes on return, so the read, update and save all fall under it.
    while (::flock(dirFd.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return fail(DirectoryOf(target));
    const TConfigFile current = ReadConfigFile(target);
    if (current.State == TConfigFileState::Unreadable) {
        // ReadConfigFile returns only a state, so every unreadable file is reported as EACCES.
        errno = EACCES;
        return fail(target);
    }
    // For a missing or damaged file, update sees an empty Text and has to go by State.
    const std::string text = update(current);
    return ReplaceFile(target, text, current.State == TConfigFileState::Damaged, cause);
}

std::string FileTextFromCp1252(std::string_view cp1252)
{
    return Cp1252ToUtf8(cp1252);
}

std::optional<std::string> Cp1252FromFileText(std::string_view fileText)
{
    bool ascii = true;
    for (unsigned char c : fileText)
        ascii = ascii && c < 0x80;
    if (ascii)
        return std::string(fileText);
    // The bytes C3 A9 are valid UTF-8 and become E9, while a lone E9 is not and is returned
    // unchanged.
    if (!IsUtf8(fileText))
        return std::string(fileText); // legacy Windows-1252 bytes
    TCodePageResult converted = Utf8ToCp1252(fileText);
    if (!converted.Ok())
        return std::nullopt;
    return std::move(converted.Bytes);
}

bool SameName(std::string_view a, std::string_view b)
{
    // Folding ASCII case never changes the length, so different sizes cannot match. Bytes from
    // 0x80 up must be identical.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
