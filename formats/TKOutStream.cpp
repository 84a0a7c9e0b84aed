/*
 * Joins an ostream to the file buffer its first base builds beforehand.
 */
#include "formats/TKOutStream.h"

TKOutStream::TKOutStream(TOsHandle handle, uint32_t mode, int64_t position, TKFileBuf::TBlock block)
    : TKStream(handle, mode, position, block)
    , std::ostream(&Buf)
{
}

TKOutStream::~TKOutStream() = default;

bool TKOutStream::Close()
{
    // The buffer is closed even if the stream has failed; fail() adds earlier lost writes, which
    // the final flush no longer sees.
    const bool ok = Buf.Close() && !fail();
    if (!ok)
        setstate(std::ios_base::badbit);
    return ok;
}
