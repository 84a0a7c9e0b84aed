// An output file stream over its own TKFileBuf. Close reports whether the final flush and the
// close succeeded: a writer must call it, because a failure there means an incomplete file.
#pragma once

#include <ostream>

#include "formats/TKStream.h"

class TKOutStream : public TKStream, public std::ostream {
public:
    TKOutStream(TOsHandle handle, uint32_t mode, int64_t position,
        TKFileBuf::TBlock block = TKFileBuf::TBlock::Buffered);
    ~TKOutStream() override;

    // Flushes and closes; false (and the bad state) when anything written was not stored.
    [[nodiscard]] bool Close();
};
