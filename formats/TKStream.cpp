/*
 * Builds the buffer in a base, before the standard stream needs it.
 */
#include "formats/TKStream.h"

TKStream::TKStream(TOsHandle handle, uint32_t mode, int64_t position, TKFileBuf::TBlock block)
    : Buf(handle, mode, position, block)
{
}
