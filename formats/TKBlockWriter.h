// Output gathered into large blocks on its way to a file buffer. Once a first block is full, a
// second thread writes each full block while the caller fills the next, so laying out notes and
// the system's copy into the file overlap; a small file is written by the caller alone. The
// writer owns its blocks and its thread, and joins the thread before it goes. A failed write
// ends the output: every later call says so, and the buffer's owner (the save) knows why.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

class TKFileBuf;

class TKBlockWriter {
public:
    static constexpr size_t BlockSize = 1024 * 1024;

    explicit TKBlockWriter(TKFileBuf& buf);
    ~TKBlockWriter();
    TKBlockWriter(const TKBlockWriter&) = delete;
    TKBlockWriter& operator=(const TKBlockWriter&) = delete;

    // Room for up to n bytes (n at most BlockSize) at the end of the block, taken by Advance;
    // null after a failed write.
    char* Reserve(size_t n);
    // The first n bytes of the room Reserve gave are used.
    void Advance(size_t n) { Used += n; }
    // Room for exactly n bytes, used; null after a failed write.
    char* Space(size_t n)
    {
        char* p = Reserve(n);
        if (p)
            Used += n;
        return p;
    }
    // Any number of bytes, in pieces of a block.
    [[nodiscard]] bool Put(std::string_view bytes);
    // Writes what is left and waits until every block was written: true when all were.
    [[nodiscard]] bool Finish();

private:
    bool Hand();
    bool Idle();
    void Stop();
    void Work();

    TKFileBuf& Buf;
    std::unique_ptr<char[]> Blocks[2];
    int Filling = 0; // the block the caller fills
    size_t Used = 0;
    bool Failed = false; // the caller's view: a write failed
    bool Threaded = false; // the thread runs (it could be started)

    // Shared with the thread, under Lock.
    std::mutex Lock;
    std::condition_variable Changed;
    const char* Pending = nullptr; // the block the thread is to write, or writes
    size_t PendingSize = 0;
    bool WriteFailed = false;
    bool Stopping = false;
    std::thread Thread; // last: started after the rest is made
};
