#include "platform/TKSafeSave.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// Linux gives up resolving after 40 links; so do we.
constexpr int MaxLinks = 40;
constexpr int MaxNameTries = 100;
constexpr size_t CopyBlock = 64 * 1024;
// Written bytes go to the device in pieces this large while the writer goes on, instead of all
// at once in the fsync of Commit.
constexpr off_t WritebackPiece = 8 * 1024 * 1024;
// A temporary file this old whose process has ended is what a crash or a kill left behind.
constexpr time_t StaleAfterSeconds = 10 * 60;

uint64_t RandomBits()
{
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits)
        return bits;
    // Without entropy the pid, the time and a counter still keep names apart.
    static uint64_t counter = 0;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec)
        ^ ++counter * 0x9E3779B97F4A7C15ULL;
}

std::string Joined(const std::string& linkDirectory, const std::string& target)
{
    return !target.empty() && target[0] == '/' ? target : linkDirectory + target;
}

// Everything but a directory fsync failure that only says the file system cannot do it.
bool DirectorySyncFailed(int error)
{
    return error != EINVAL && error != ENOTSUP;
}

} // namespace

std::string DirectoryOfPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool IsWriteProtected(const std::string& path, TKFileSystem& fs)
{
    struct stat info { };
    if (fs.Stat(path, info, TKFileSystem::TFollow::Link) != 0 || !S_ISREG(info.st_mode))
        return false;
    return (info.st_mode & 0222) == 0 || (fs.AccessWrite(path) != 0 && errno == EACCES);
}

// The process that made a temporary file, from its name; 0 when it is not one of ours.
static pid_t TempOwner(std::string_view name)
{
    if (!name.starts_with(".vel-") || !name.ends_with(".tmp"))
        return 0;
    long pid = 0;
    for (size_t i = 5; i < name.size() && name[i] != '-'; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 1'000'000'000)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

void RemoveStaleTemps(const std::string& directory, TKFileSystem& fs)
{
    const std::string dir = directory.empty() ? std::string("./") : directory;
    DIR* stream = ::opendir(dir.c_str());
    if (!stream)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(stream)) {
        const pid_t owner = TempOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = dir + entry->d_name;
        struct stat info { };
        if (fs.Stat(path, info, TKFileSystem::TFollow::NoLink) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid() && now - info.st_mtime > StaleAfterSeconds)
            (void)fs.Unlink(path);
    }
    ::closedir(stream);
}

std::string UniqueTempName(std::string_view directory)
{
    char name[64];
    std::snprintf(name, sizeof name, ".vel-%ld-%012llx.tmp", static_cast<long>(::getpid()),
        static_cast<unsigned long long>(RandomBits() & 0xFFFFFFFFFFFFULL));
    return std::string(directory) + name;
}

TKSafeSave::TKSafeSave(std::string path, TSaveOptions options, TKFileSystem& fs)
    : RequestedPath(std::move(path))
    , Options(std::move(options))
    , Fs(fs)
{
}

TKSafeSave::~TKSafeSave()
{
    Abandon();
}

bool TKSafeSave::Fail(int error, const std::string& path)
{
    if (!LastError.Failed()) {
        LastError.Errno = error ? error : EIO;
        LastError.Path = path;
    }
    Abandon();
    return false;
}

bool TKSafeSave::Refuse(TSaveError::TRefusal refusal, const std::string& path)
{
    if (!LastError.Failed()) {
        LastError.Refusal = refusal;
        LastError.Path = path;
    }
    Abandon();
    return false;
}

void TKSafeSave::Abandon()
{
    if (Fd >= 0) {
        (void)Fs.Close(Fd);
        Fd = -1;
    }
    if (!TempPath.empty()) {
        (void)Fs.Unlink(TempPath);
        TempPath.clear();
    }
}

// Follows links one at a time, so that a dangling link still names where the file is to be.
bool TKSafeSave::ResolveTarget()
{
    TargetPath = RequestedPath;
    for (int links = 0;; ++links) {
        struct stat info { };
        if (Fs.Stat(TargetPath, info, TKFileSystem::TFollow::NoLink) != 0) {
            if (errno != ENOENT)
                return Fail(errno, TargetPath);
            Existed = false;
            return true;
        }
        if (!S_ISLNK(info.st_mode) || Options.Links == TSaveOptions::TLinks::Replace) {
            Existed = !S_ISLNK(info.st_mode);
            return !Existed || CheckTarget(info);
        }
        if (links == MaxLinks)
            return Fail(ELOOP, RequestedPath);
        std::string target;
        if (!Fs.ReadLink(TargetPath, target))
            return Fail(errno, TargetPath);
        TargetPath = Joined(DirectoryOfPath(TargetPath), target);
    }
}

bool TKSafeSave::CheckTarget(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return Refuse(TSaveError::TRefusal::NotRegularFile, TargetPath);
    // Without any write permission the file is protected, also from root, who passes the check.
    if ((info.st_mode & 0222) == 0)
        return Refuse(TSaveError::TRefusal::WriteProtected, TargetPath);
    if (Fs.AccessWrite(TargetPath) != 0) {
        if (errno == EACCES)
            return Refuse(TSaveError::TRefusal::WriteProtected, TargetPath);
        return Fail(errno, TargetPath);
    }
    Old = info;
    return true;
}

bool TKSafeSave::Begin()
{
    if (LastError.Failed() || Fd >= 0)
        return false;
    if (!ResolveTarget())
        return false;
    const bool fixedMode = Options.Mode.has_value() || Existed;
    const mode_t mode = Options.Mode ? *Options.Mode : Existed ? Old.st_mode & 07777 : 0666;
    if (!CreateTemp(mode))
        return false;
    return !fixedMode || KeepOwnerAndMode(mode);
}

// The permission bits go to open already, so the contents are never readable by more users than
// the final file allows; the umask may take bits away, which the fchmod after puts back.
bool TKSafeSave::CreateTemp(mode_t mode)
{
    const std::string directory = DirectoryOfPath(TargetPath);
    for (int tries = 0; tries < MaxNameTries; ++tries) {
        std::string name = UniqueTempName(directory);
        const int fd
            = Fs.Open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
        if (fd >= 0) {
            Fd = fd;
            TempPath = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno, TargetPath);
    }
    return Fail(EEXIST, TargetPath);
}

bool TKSafeSave::KeepOwnerAndMode(mode_t mode)
{
    if (Existed) {
        struct stat made { };
        if (Fs.Fstat(Fd, made) != 0)
            return Fail(errno, TargetPath);
        if (made.st_uid != Old.st_uid || made.st_gid != Old.st_gid) {
            // Only root may give a file away; the group must stay, or other users could gain
            // the access the old file's group had.
            if (Fs.Fchown(Fd, Old.st_uid, Old.st_gid) != 0
                && (errno != EPERM
                    || (made.st_gid != Old.st_gid
                        && Fs.Fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0)))
                return Fail(errno, TargetPath);
        }
    }
    // After fchown, which clears the set-id bits.
    if (Fs.Fchmod(Fd, mode) != 0)
        return Fail(errno, TargetPath);
    return true;
}

bool TKSafeSave::Write(std::string_view bytes)
{
    if (Fd < 0)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = Fs.Write(Fd, bytes.data(), bytes.size());
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO, TargetPath);
        bytes.remove_prefix(static_cast<size_t>(n));
        Written += n;
    }
    if (Written - WritebackFrom >= WritebackPiece) {
        Fs.StartWriteback(Fd, WritebackFrom, Written - WritebackFrom);
        WritebackFrom = Written;
    }
    return true;
}

bool TKSafeSave::Commit()
{
    if (Fd < 0)
        return false;
    if (Fs.Fsync(Fd) != 0)
        return Fail(errno, TargetPath);
    const int fd = Fd;
    Fd = -1;
    if (Fs.Close(fd) != 0)
        return Fail(errno, TargetPath);
    if (Options.StillCurrent && !Options.StillCurrent())
        return Refuse(TSaveError::TRefusal::ChangedMeanwhile, TargetPath);
    if (Existed && Options.BackupName && !MakeBackup())
        return false;
    if (Fs.Rename(TempPath, TargetPath) != 0)
        return Fail(errno, TargetPath);
    TempPath.clear();
    if (!SyncDirectory())
        return false;
    RemoveStaleTemps(DirectoryOfPath(TargetPath), Fs);
    return true;
}

// The old file is kept by a second name before the new one replaces it, so the document's path
// never stands empty; the old backup is replaced by rename, in one step as well.
bool TKSafeSave::MakeBackup()
{
    const std::string backup = Options.BackupName(TargetPath);
    if (backup.empty() || backup == TargetPath)
        return true;
    const std::string linked = UniqueTempName(DirectoryOfPath(backup));
    if (Fs.Link(TargetPath, linked) != 0) {
        // Links may be refused (another user's file, a file system without them): copy.
        return CopyToBackup(backup);
    }
    if (Fs.Rename(linked, backup) != 0) {
        const int error = errno;
        (void)Fs.Unlink(linked);
        return Fail(error, backup);
    }
    return true;
}

bool TKSafeSave::CopyToBackup(const std::string& backup)
{
    TSaveOptions copyOptions;
    copyOptions.Links = TSaveOptions::TLinks::Replace;
    copyOptions.Mode = Old.st_mode & 07777;
    TKSafeSave copy(backup, copyOptions, Fs);
    const int in = Fs.Open(TargetPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (in < 0)
        return Fail(errno, TargetPath);
    bool ok = copy.Begin();
    std::string block(CopyBlock, '\0');
    while (ok) {
        const ssize_t n = Fs.Read(in, block.data(), block.size());
        if (n < 0) {
            const int error = errno;
            (void)Fs.Close(in);
            return Fail(error, TargetPath);
        }
        if (n == 0)
            break;
        ok = copy.Write(std::string_view(block.data(), static_cast<size_t>(n)));
    }
    // A close that fails after reading loses nothing, but it is as unexpected as a failed read.
    if (Fs.Close(in) != 0 && ok)
        return Fail(errno, TargetPath);
    if (ok && copy.Commit())
        return true;
    LastError = copy.Error();
    return Fail(LastError.Errno, LastError.Path);
}

bool TKSafeSave::SyncDirectory()
{
    std::string directory = DirectoryOfPath(TargetPath);
    if (directory.empty())
        directory = ".";
    const int fd = Fs.Open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return Fail(errno, directory);
    const bool synced = Fs.Fsync(fd) == 0 || !DirectorySyncFailed(errno);
    const int error = errno;
    const bool closed = Fs.Close(fd) == 0;
    if (!synced)
        return Fail(error, directory);
    return closed || Fail(errno, directory);
}
