#include "formats/TKBlockWriter.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "formats/TKFileBuf.h"

TKBlockWriter::TKBlockWriter(TKFileBuf& buf)
    : Buf(buf)
{
    Blocks[0] = std::make_unique_for_overwrite<char[]>(BlockSize);
}

TKBlockWriter::~TKBlockWriter()
{
    Stop();
}

char* TKBlockWriter::Reserve(size_t n)
{
    if (Used + n > BlockSize && !Hand())
        return nullptr;
    return Failed ? nullptr : Blocks[Filling].get() + Used;
}

bool TKBlockWriter::Put(std::string_view bytes)
{
    while (!bytes.empty()) {
        const size_t take = std::min(bytes.size(), BlockSize);
        char* p = Space(take);
        if (!p)
            return false;
        std::memcpy(p, bytes.data(), take);
        bytes.remove_prefix(take);
    }
    return true;
}

bool TKBlockWriter::Finish()
{
    const bool handed = Used == 0 || Hand();
    const bool idle = Idle();
    Stop();
    return handed && idle && !Failed;
}

// The full block goes to the thread, which is started with the first; the caller writes itself
// when no thread can be had.
bool TKBlockWriter::Hand()
{
    if (Failed)
        return false;
    const size_t size = Used;
    Used = 0;
    if (!Threaded && !Blocks[1]) {
        try {
            Blocks[1] = std::make_unique_for_overwrite<char[]>(BlockSize);
            Thread = std::thread(&TKBlockWriter::Work, this);
            Threaded = true;
        } catch (const std::system_error&) {
        }
    }
    if (!Threaded) {
        const auto n = static_cast<std::streamsize>(size);
        Failed = Buf.sputn(Blocks[Filling].get(), n) != n;
        return !Failed;
    }
    if (!Idle())
        return false;
    {
        std::lock_guard lock(Lock);
        Pending = Blocks[Filling].get();
        PendingSize = size;
    }
    Changed.notify_all();
    Filling = 1 - Filling;
    return true;
}

// Waits until the thread has no block left to write; false when one of its writes failed.
bool TKBlockWriter::Idle()
{
    if (!Threaded)
        return !Failed;
    std::unique_lock lock(Lock);
    Changed.wait(lock, [&] { return Pending == nullptr; });
    Failed = Failed || WriteFailed;
    return !Failed;
}

void TKBlockWriter::Stop()
{
    if (!Threaded)
        return;
    {
        std::lock_guard lock(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Thread.join();
    Threaded = false;
}

void TKBlockWriter::Work()
{
    std::unique_lock lock(Lock);
    for (;;) {
        Changed.wait(lock, [&] { return Pending != nullptr || Stopping; });
        if (!Pending)
            return;
        const char* block = Pending;
        const auto n = static_cast<std::streamsize>(PendingSize);
        // After a failure the save is abandoned: nothing more is written.
        const bool skip = WriteFailed;
        lock.unlock();
        bool written = skip;
        try {
            written = written || Buf.sputn(block, n) == n;
        } catch (...) {
            written = false; // the save could not even record why; it fails all the same
        }
        lock.lock();
        WriteFailed = WriteFailed || !written;
        Pending = nullptr;
        Changed.notify_all();
    }
}
