/*
 * Joins an istream to the file buffer its first base builds beforehand.
 */
#include "formats/TKInStream.h"

TKInStream::TKInStream(TOsHandle handle, uint32_t mode, int64_t position, TKFileBuf::TBlock block)
    : TKStream(handle, mode, position, block)
    , std::istream(&Buf)
{
}

TKInStream::~TKInStream() = default;
