// The common base of the file streams: it owns the TKFileBuf (and through it the file handle)
// that TKInStream and TKOutStream attach to their standard stream.
#pragma once

#include "formats/TKFileBuf.h"

class TKStream {
public:
    TKStream(TOsHandle handle, uint32_t mode, int64_t position,
        TKFileBuf::TBlock block = TKFileBuf::TBlock::Buffered);
    TKStream(const TKStream&) = delete;
    TKStream& operator=(const TKStream&) = delete;

    TKFileBuf& FileBuf() { return Buf; }

protected:
    ~TKStream() = default;

    TKFileBuf Buf;
};
