// The baseline of every read row: the whole file read() at once into fresh memory, which the
// caller frees outside the clock.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Bench {

inline std::unique_ptr<char[]> ReadWholeFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        std::abort();
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(st.st_size)]);
    if (read(fd, bytes.get(), static_cast<size_t>(st.st_size)) != st.st_size)
        std::abort();
    close(fd);
    return bytes;
}

} // namespace Bench
