#include "formats/FileStreams.h"

#include <sys/stat.h>

#include "formats/TVelFile.h"
#include "platform/TKSafeSave.h"

namespace {

// Read, write, no-create, others may read: fails for a file that can only be read.
constexpr uint32_t ReadFirstTry = ofRead | ofWrite | ofNoCreate | shRead;
constexpr uint32_t ReadSecondTry = ofRead | shReadWrite;
constexpr uint32_t WriteMode = ofWrite | ofTruncate | shNone;

uint32_t WithBinary(uint32_t mode, TStreamMode streamMode)
{
    // Text mode is simply the absence of ofBinary.
    return streamMode == TStreamMode::Binary ? mode | ofBinary : mode;
}

} // namespace

std::unique_ptr<TKInStream> OpenInStream(TVelFile& file, const std::string& path, TStreamMode mode)
{
    int64_t position = 0;
    uint32_t openMode = WithBinary(ReadFirstTry, mode);
    TOsHandle handle = OpenOsFile(path, openMode, position);
    if (handle == InvalidOsHandle) {
        openMode = WithBinary(ReadSecondTry, mode);
        handle = OpenOsFile(path, openMode, position);
        if (handle == InvalidOsHandle)
            return nullptr;
        file.ReadOnly = 1;
    } else if (struct stat info {};
               ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) {
        // Opened for writing only because the user is root: a save would be refused anyway.
        file.ReadOnly = 1;
    }
    return std::make_unique<TKInStream>(handle, openMode, position);
}

std::unique_ptr<TKOutStream> OpenSaveStream(TKSafeSave& save, TStreamMode mode)
{
    if (!save.Begin())
        return nullptr;
    auto out = std::make_unique<TKOutStream>(save.Handle(), WithBinary(WriteMode, mode), 0);
    out->FileBuf().SaveThrough(save);
    return out;
}
