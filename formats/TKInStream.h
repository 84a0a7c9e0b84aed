// An input file stream over its own TKFileBuf; the handle closes when the stream is destroyed.
// Short reads at the end of the file set the failed state, as for any istream.
#pragma once

#include <istream>

#include "formats/TKStream.h"

class TKInStream : public TKStream, public std::istream {
public:
    TKInStream(TOsHandle handle, uint32_t mode, int64_t position,
        TKFileBuf::TBlock block = TKFileBuf::TBlock::Buffered);
    ~TKInStream() override;
};
