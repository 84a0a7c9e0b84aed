// The stream buffer of every notes, card and CSV file: an operating-system file handle read and
// written in blocks (512 bytes; for text up to 1 MiB) behind a 4-byte put-back reserve. Without
// ofBinary in the mode it translates line ends: input drops every carriage return, output writes LF
// as CR LF. The buffer owns its handle and closes it when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>

#include "platform/OsFile.h"

class TKSafeSave;

class TKFileBuf : public std::streambuf {
public:
    enum class TBlock { Buffered, Unbuffered };
    static constexpr int BlockSize = 512;
    // Text streams (CSV) are read and written character by character; a large block keeps
    // the number of system calls down to one per MiB.
    static constexpr int TextBlockSize = 1024 * 1024;
    // Text blocks start at most this large and double with each refill up to TextBlockSize.
    static constexpr int FirstTextBlockSize = 64 * 1024;
    static constexpr int Reserve = 4;

    TKFileBuf(TOsHandle handle, uint32_t mode, int64_t position, TBlock block = TBlock::Buffered);
    ~TKFileBuf() override;
    TKFileBuf(const TKFileBuf&) = delete;
    TKFileBuf& operator=(const TKFileBuf&) = delete;

    // Flushes pending output and closes the handle; false when either failed.
    [[nodiscard]] bool Close();
    // The handle is save's temporary file: output goes through the save, which records why a
    // write failed, and Close leaves the handle to the save.
    void SaveThrough(TKSafeSave& save);
    bool IsOpen() const { return Handle != InvalidOsHandle; }
    uint32_t Mode() const { return FileMode; }
    int64_t LastSeek() const { return SeekPosition; }
    // The size of the open file in bytes, or -1.
    int64_t FileSize() const;

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(
        off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    // Large transfers go straight between the caller and the handle (output translated on the
    // way in text mode).
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool Text() const { return !(FileMode & ofBinary); }
    int DataSize() const { return Text() ? TextBlock : BlockSize; }
    char* DataStart() const { return Block.get() + Reserve; }
    void EmptyAreas();
    int_type UnbufferedUnderflow();
    int_type UnbufferedOverflow(int_type c);
    bool FlushOutput();
    bool WriteTranslated(const char* p, size_t n);
    bool WriteAll(const char* p, size_t n);
    void GrowTextBlock(int keep);
    int64_t UnreadFileBytes() const;

    TOsHandle Handle;
    uint32_t FileMode;
    int64_t SeekPosition;
    TKSafeSave* Save = nullptr;
    char OneByte = 0;
    int TextBlock = FirstTextBlockSize; // the text block's size now
    std::unique_ptr<char[]> Block; // put-back reserve, then DataSize() bytes; none unbuffered
    // Text mode: the last block as the file holds it, carriage returns included, so that unread
    // input maps back to its exact file position.
    std::unique_ptr<char[]> RawBlock;
    int RawLength = 0;
    std::unique_ptr<char[]> Translated; // text output: the block with LF written as CR LF
};
