#include "platform/OsFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// POSIX has no mandatory share modes, so the sharing field (shCompat ... shReadWrite) is
// accepted and ignored: another program may open the file whatever the mode says.
int OpenFlags(uint32_t mode)
{
    int flags = O_CLOEXEC | O_NONBLOCK; // non-blocking only so that opening a FIFO cannot hang
    const bool read = mode & ofRead;
    const bool write = mode & ofWrite;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (!write)
        return flags; // the file must exist
    if (!(mode & (ofRead | ofAtEnd | ofAppend)))
        mode |= ofTruncate;
    // Creation rules in order; the later one wins.
    int creation = O_CREAT;
    if (mode & ofTruncate)
        creation = O_CREAT | O_TRUNC;
    if (mode & ofNoReplace)
        creation = O_CREAT | O_EXCL;
    if (mode & ofNoCreate)
        creation = 0;
    return flags | creation;
}

bool RefuseNonRegular(int fd, uint32_t mode)
{
    if (!(mode & ofRead))
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return true;
    if (S_ISREG(st.st_mode))
        return false;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return true;
}

void CloseKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

TOsHandle OpenOsFile(const std::string& name, uint32_t mode, int64_t& position)
{
    int fd;
    do
        fd = ::open(name.c_str(), OpenFlags(mode), 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return InvalidOsHandle;
    if (RefuseNonRegular(fd, mode)) {
        CloseKeepingErrno(fd);
        return InvalidOsHandle;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        CloseKeepingErrno(fd);
        return InvalidOsHandle;
    }
    position = SeekOsFile(fd, 0, (mode & (ofAtEnd | ofAppend)) ? 2 : 0);
    if (position < 0) {
        CloseKeepingErrno(fd);
        return InvalidOsHandle;
    }
    return fd;
}

std::string SpecialFileKind(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return {};
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "a device";
}

int OpenRegularForReading(const std::string& path)
{
    int64_t position = 0;
    return OpenOsFile(path, ofRead, position);
}

int64_t SeekOsFile(TOsHandle handle, int64_t distance, int method)
{
    static constexpr int whence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    if (method < 0 || method > 2) {
        errno = EINVAL;
        return -1;
    }
    return ::lseek(handle, static_cast<off_t>(distance), whence[method]);
}

namespace {

// Repeats a read or write until count bytes moved, the file ended or an error other than an
// interruption; returns the bytes moved, or -1.
template <class TBytes, class TCall>
ssize_t TransferAll(TOsHandle handle, TBytes* p, size_t count, TCall call)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = call(handle, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

ssize_t ReadOsFile(TOsHandle handle, void* buffer, size_t count)
{
    return TransferAll(handle, static_cast<char*>(buffer), count, ::read);
}

ssize_t WriteOsFile(TOsHandle handle, const void* bytes, size_t count)
{
    return TransferAll(handle, static_cast<const char*>(bytes), count, ::write);
}

int CloseOsFile(TOsHandle handle)
{
    // Linux releases the descriptor even when close is interrupted, so it is never retried.
    return ::close(handle);
}

bool MakeDirectories(const std::string& path, mode_t mode)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
