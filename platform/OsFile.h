// The operating-system file handles under the buffered streams: POSIX descriptors opened from
// the framework's open-mode word (ofRead ... shReadWrite). Results follow the platform: -1 is
// failure and errno says why. Whoever opens a handle closes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

enum : uint32_t {
    ofRead = 0x0001,
    ofWrite = 0x0002,
    ofAtEnd = 0x0004,
    ofAppend = 0x0008,
    ofTruncate = 0x0010,
    ofNoCreate = 0x0020, // the file must exist
    ofNoReplace = 0x0040, // the file must not exist
    ofBinary = 0x0080, // no line-end translation
    shCompat = 0x0600,
    shNone = 0x0800,
    shRead = 0x0A00,
    shWrite = 0x0C00,
    shReadWrite = 0x0E00,
    shMask = 0x0E00,
};

using TOsHandle = int;
constexpr TOsHandle InvalidOsHandle = -1;

// Opens and positions the file (at the end for ofAtEnd/ofAppend, else at the start). A mode with
// ofRead refuses anything but a regular file, so a FIFO or device never blocks a reader.
[[nodiscard]] TOsHandle OpenOsFile(const std::string& name, uint32_t mode, int64_t& position);
// What path names when it is neither a regular file nor a directory ("a FIFO", "a device", "a
// socket"), found without opening it, so nothing waits on it; empty otherwise, also when there
// is nothing there.
std::string SpecialFileKind(const std::string& path);
// Opens an existing file for reading without waiting on it: anything but a regular file is
// refused (errno EISDIR for a directory, EINVAL for the rest). A descriptor or -1.
[[nodiscard]] int OpenRegularForReading(const std::string& path);
// method 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
int64_t SeekOsFile(TOsHandle handle, int64_t distance, int method);
// Reads until count bytes or the end of the file; the number read (0 at the end) or -1.
ssize_t ReadOsFile(TOsHandle handle, void* buffer, size_t count);
// Writes all count bytes unless the system refuses; the number written or -1.
ssize_t WriteOsFile(TOsHandle handle, const void* bytes, size_t count);
// 0 on success. A failing close can be the first report of a failed delayed write.
int CloseOsFile(TOsHandle handle);

// mkdir -p: creates the missing directories of path, each with mode. True when path is a
// directory at the end.
[[nodiscard]] bool MakeDirectories(const std::string& path, mode_t mode);
