#include "formats/TKFileBuf.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

#include "platform/TKSafeSave.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Drops every carriage return in place; returns the new length.
int DropCarriageReturns(char* p, int n)
{
    char* out = std::remove(p, p + n, CR);
    return static_cast<int>(out - p);
}

} // namespace

TKFileBuf::TKFileBuf(TOsHandle handle, uint32_t mode, int64_t position, TBlock block)
    : Handle(handle)
    , FileMode(mode)
    , SeekPosition(position)
{
    if (Text()) {
        // Text blocks start small (no larger than a small file) and grow as the transfer does.
        const int64_t size = FileSize();
        // The extra byte lets one read take the whole file and still leave the block short of
        // full, so underflow does not grow it: 10000 bytes get a block of 10001. An empty file
        // gets 4096, and an unknown size gets FirstTextBlockSize.
        TextBlock = size >= 0 && size < FirstTextBlockSize
            ? std::max(static_cast<int>(size) + 1, 4096)
            : FirstTextBlockSize;
    }
    if (block == TBlock::Buffered) {
        Block = std::make_unique_for_overwrite<char[]>(Reserve + DataSize());
        // The raw copy serves only reading, the translation only writing.
        if (Text() && (FileMode & ofRead))
            RawBlock = std::make_unique_for_overwrite<char[]>(DataSize());
        if (Text() && (FileMode & ofWrite))
            Translated = std::make_unique_for_overwrite<char[]>(2 * DataSize());
    }
    EmptyAreas();
}

TKFileBuf::~TKFileBuf()
{
    (void)Close();
}

bool TKFileBuf::Close()
{
    if (!IsOpen())
        return true;
    const bool flushed = sync() == 0;
    // A save's handle is synced and closed by the save, after the last byte.
    const bool closed = Save || CloseOsFile(Handle) == 0;
    // With the handle invalid, a second Close, such as the destructor's, returns true at once and
    // closes nothing twice.
    Handle = InvalidOsHandle;
    Save = nullptr;
    return flushed && closed;
}

void TKFileBuf::SaveThrough(TKSafeSave& save)
{
    Save = &save;
}

bool TKFileBuf::WriteAll(const char* p, size_t n)
{
    if (n == 0)
        return true;
    if (Save)
        return Save->Write(std::string_view(p, n));
    // A short write counts as a failure; the rest is not tried again.
    return WriteOsFile(Handle, p, n) == static_cast<ssize_t>(n);
}

int64_t TKFileBuf::FileSize() const
{
    struct stat st;
    if (!IsOpen() || fstat(Handle, &st) != 0)
        return -1;
    return st.st_size;
}

void TKFileBuf::EmptyAreas()
{
    // Without a block both areas sit empty on OneByte, so a write goes to overflow and a read to
    // underflow.
    char* start = Block ? DataStart() : &OneByte;
    setg(start, start, start);
    setp(start, start);
}

TKFileBuf::int_type TKFileBuf::UnbufferedUnderflow()
{
    for (;;) {
        if (ReadOsFile(Handle, &OneByte, 1) != 1)
            return traits_type::eof();
        if (!Text() || OneByte != CR)
            break;
    }
    setg(&OneByte, &OneByte, &OneByte + 1);
    return traits_type::to_int_type(OneByte);
}

TKFileBuf::int_type TKFileBuf::underflow()
{
    if (!(FileMode & ofRead) || !IsOpen())
        return traits_type::eof();
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!Block)
        return UnbufferedUnderflow();
    if (pptr() > pbase() && !FlushOutput())
        return traits_type::eof();

    // Keep the last bytes read as the put-back reserve of the new block.
    const int keep = static_cast<int>(std::min<std::ptrdiff_t>(Reserve, gptr() - eback()));
    // Source and target can overlap when the old block was short, hence memmove. It must come
    // before the read below, which overwrites the old bytes.
    std::memmove(DataStart() - keep, gptr() - keep, static_cast<size_t>(keep));
    if (Text() && RawLength == DataSize())
        GrowTextBlock(keep); // the last block came full: there is likely more

    for (;;) {
        const ssize_t n = ReadOsFile(Handle, DataStart(), DataSize());
        if (n <= 0)
            return traits_type::eof();
        int length = static_cast<int>(n);
        if (Text()) {
            std::memcpy(RawBlock.get(), DataStart(), static_cast<size_t>(n));
            RawLength = length;
            length = DropCarriageReturns(DataStart(), length);
        }
        if (length == 0)
            continue; // a block of nothing but carriage returns
        setg(DataStart() - keep, DataStart(), DataStart() + length);
        // The put area gets no room, so the next write calls overflow, which first seeks back over
        // the unread input.
        setp(DataStart(), DataStart());
        return traits_type::to_int_type(*gptr());
    }
}

TKFileBuf::int_type TKFileBuf::UnbufferedOverflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    static constexpr char crlf[] = { CR, LF };
    const bool ok = Text() && ch == LF ? WriteAll(crlf, 2) : WriteAll(&ch, 1);
    return ok ? c : traits_type::eof();
}

TKFileBuf::int_type TKFileBuf::overflow(int_type c)
{
    if (!(FileMode & ofWrite) || !IsOpen())
        return traits_type::eof();
    if (!Block)
        return UnbufferedOverflow(c);
    // Measured before sync, which empties the put area. Only a block that filled up grows, not one
    // flushed early.
    const bool full = pptr() - pbase() == DataSize();
    if (sync() != 0)
        return traits_type::eof();
    if (full)
        GrowTextBlock(0);
    // Both areas are set after growing, because that replaces the block they point into.
    setp(DataStart(), DataStart() + DataSize());
    setg(DataStart(), DataStart(), DataStart());
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// Doubles a text block up to TextBlockSize, so a large file moves a MiB per system call while a
// small one never allocates that much. The buffer areas are empty; the last `keep` bytes before
// the data (the put-back reserve) move along.
void TKFileBuf::GrowTextBlock(int keep)
{
    if (!Text() || !Block || TextBlock >= TextBlockSize)
        return;
    // From 65536 bytes, four doublings reach the limit.
    TextBlock = std::min(2 * TextBlock, TextBlockSize);
    auto block = std::make_unique_for_overwrite<char[]>(Reserve + DataSize());
    std::memcpy(block.get() + Reserve - keep, DataStart() - keep, static_cast<size_t>(keep));
    Block = std::move(block);
    if (RawBlock)
        RawBlock = std::make_unique_for_overwrite<char[]>(DataSize());
    if (Translated)
        Translated = std::make_unique_for_overwrite<char[]>(2 * DataSize());
}

bool TKFileBuf::FlushOutput()
{
    const char* p = pbase();
    const size_t n = static_cast<size_t>(pptr() - pbase());
    setp(DataStart(), DataStart());
    return Text() ? WriteTranslated(p, n) : WriteAll(p, n);
}

// Each LF becomes CR LF, the runs between them copied whole; one write for at most a block.
bool TKFileBuf::WriteTranslated(const char* p, size_t n)
{
    char* translated = Translated.get();
    const char* const end = p + n;
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, LF, static_cast<size_t>(end - p)));
        const char* runEnd = lf ? lf : end;
        std::memcpy(translated, p, static_cast<size_t>(runEnd - p));
        translated += runEnd - p;
        if (!lf)
            break;
        *translated++ = CR;
        *translated++ = LF;
        p = lf + 1;
    }
    return WriteAll(Translated.get(), static_cast<size_t>(translated - Translated.get()));
}

int64_t TKFileBuf::UnreadFileBytes() const
{
    const std::ptrdiff_t unread = egptr() - gptr();
    if (unread <= 0)
        return 0;
    if (!Text() || !Block || gptr() < DataStart())
        return unread;
    // Map the bytes consumed from this block back to the raw block, carriage returns included.
    std::ptrdiff_t consumed = gptr() - DataStart();
    // With CR LF after each of the letters a and b, the raw block holds 6 bytes. After two
    // characters are consumed the loop has passed a, CR and LF, so raw is 3 and 3 bytes are
    // unread. It stops right behind the last consumed character; a CR that follows counts as
    // unread and is dropped when read again.
    int raw = 0;
    while (consumed > 0 && raw < RawLength)
        if (RawBlock[static_cast<size_t>(raw++)] != CR)
            --consumed;
    return RawLength - raw;
}

int TKFileBuf::sync()
{
    if (!IsOpen())
        return -1;
    if (pptr() > pbase() && !FlushOutput())
        return -1;
    if (gptr() < egptr()) {
        // Counted before EmptyAreas, which resets the pointers the count needs.
        const int64_t back = UnreadFileBytes();
        EmptyAreas();
        const int64_t position = SeekOsFile(Handle, -back, 1);
        if (position < 0)
            return -1;
        SeekPosition = position;
    }
    return 0;
}

TKFileBuf::pos_type TKFileBuf::seekoff(
    off_type off, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    if (!IsOpen() || (pptr() > pbase() && !FlushOutput()))
        return pos_type(off_type(-1));
    int64_t distance = off;
    int method = 0;
    if (dir == std::ios_base::cur) {
        // The handle stands at the end of the block, not at the reader's place: with 512 bytes
        // read from the start and 100 consumed, an offset of 0 becomes -412 and gives position
        // 100.
        distance -= UnreadFileBytes();
        method = 1;
    } else if (dir == std::ios_base::end) {
        method = 2;
    }
    EmptyAreas();
    const int64_t position = SeekOsFile(Handle, distance, method);
    if (position < 0)
        return pos_type(off_type(-1));
    SeekPosition = position;
    return pos_type(position);
}

TKFileBuf::pos_type TKFileBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::streamsize TKFileBuf::xsgetn(char* s, std::streamsize n)
{
    // Text needs translating and small requests gain from the block, so both take the standard
    // path through underflow.
    if (!Block || Text() || n < BlockSize || !(FileMode & ofRead) || !IsOpen())
        return std::streambuf::xsgetn(s, n);
    const std::streamsize buffered = std::min<std::streamsize>(n, egptr() - gptr());
    std::memcpy(s, gptr(), static_cast<size_t>(buffered));
    gbump(static_cast<int>(buffered));
    if (buffered == n)
        return n;
    if (pptr() > pbase() && !FlushOutput())
        return buffered;
    EmptyAreas();
    const ssize_t read = ReadOsFile(Handle, s + buffered, static_cast<size_t>(n - buffered));
    return buffered + std::max<ssize_t>(read, 0);
}

std::streamsize TKFileBuf::xsputn(const char* s, std::streamsize n)
{
    if (!Block || n < BlockSize || !(FileMode & ofWrite) || !IsOpen())
        return std::streambuf::xsputn(s, n);
    if (sync() != 0)
        return 0;
    EmptyAreas();
    if (!Text())
        return WriteAll(s, static_cast<size_t>(n)) ? n : 0;
    // Translated straight from the caller's bytes, a block at a time, the blocks growing as
    // they would through the buffer.
    std::streamsize done = 0;
    while (done < n) {
        const auto take = std::min<std::streamsize>(n - done, DataSize());
        if (!WriteTranslated(s + done, static_cast<size_t>(take)))
            break;
        done += take;
        if (take == DataSize())
            GrowTextBlock(0);
    }
    EmptyAreas();
    return done;
}
