// Comma-separated files: one record per note, the title first and one field per text line.
// Records end in CR LF. Outside quotes every carriage return is passed over, as a text-mode
// read did; a quoted field runs to its closing quote, across line ends, and keeps its bytes, so
// a title with a line break or a text line holding a lone CR or LF reads back as written. A
// quote left open to the end of the file ends with its line instead, as it always did. Reading
// is lenient and fails once the file is open only for a field or note too large: whatever the
// bytes, they make some notes or none. A file with a UTF-8 byte-order mark, or whose bytes are
// all valid UTF-8, is read as UTF-8, any other as Windows-1252; the notes are written in
// Windows-1252 when it holds them all (as files always were), else in UTF-8 after a byte-order
// mark.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/FileStreams.h"
#include "formats/TKBlockWriter.h"
#include "formats/TKProgress.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int EndOfFile = -1;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The first byte from p on that may end a field, quoted or not, or a run of 16 that holds one:
// any quote, line feed or carriage return in a quoted field, any comma, control character or
// blank in an unquoted one. The exact test is the caller's.
const char* SkipPlain(const char* p, const char* end, bool quoted)
{
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i printable = _mm_set1_epi8(0x21); // the first byte above the blank
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int stops = quoted
            ? _mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, lf)),
                    _mm_cmpeq_epi8(v, cr)))
            : (~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, printable), v)) & 0xFFFF)
                | _mm_movemask_epi8(_mm_cmpeq_epi8(v, comma));
        if (stops != 0)
            return p + __builtin_ctz(static_cast<unsigned>(stops));
    }
#else
    (void)end, (void)quoted;
#endif
    return p;
}

// Bytes of the file, pulled through a window so fields are copied in runs. Carriage returns
// are passed over while DropCr is set.
class TCsvInput {
public:
    explicit TCsvInput(TKFileBuf& buf)
        : Buf(buf)
        , Window(std::make_unique_for_overwrite<char[]>(WindowSize))
    {
    }

    bool DropCr = true;

    int Peek()
    {
        for (;;) {
            if (Start == End && !Fill())
                return EndOfFile;
            if (!DropCr || Window[Start] != '\r')
                return static_cast<unsigned char>(Window[Start]);
            ++Start;
        }
    }

    void Next() { ++Start; }

    // Passes over a byte-order mark at the start of the file; true when there was one.
    bool SkipByteOrderMark()
    {
        if (Peek() == EndOfFile
            || std::string_view(Window.get() + Start, End - Start).substr(0, 3) != ByteOrderMark)
            return false;
        Start += ByteOrderMark.size();
        return true;
    }

    bool TooLarge = false; // set once, after which the input reads as ended

    // Appends characters to field up to the first one for which stop is true, or the end. A
    // field that would pass MaxCsvText bytes is not taken further: TooLarge says so. Bytes that
    // cannot stop a field of the kind (quoted or not) are passed over many at a time.
    template <typename TStop> void TakeUntil(std::string& field, TStop stop, bool quoted)
    {
        while (Peek() != EndOfFile) {
            const char* from = Window.get() + Start;
            const char* end = Window.get() + End;
            const char* p = SkipPlain(from, end, quoted);
            while (p != end && !stop(*p) && !(DropCr && *p == '\r'))
                ++p;
            if (static_cast<size_t>(p - from) > MaxCsvText - field.size()) {
                TooLarge = true;
                Start = End;
                Ended = true;
                return;
            }
            field.append(from, p);
            Start += static_cast<size_t>(p - from);
            if (p != end && !(DropCr && *p == '\r'))
                return;
        }
    }

    template <typename TStop> void SkipUntil(TStop stop)
    {
        while (Peek() != EndOfFile) {
            while (Start != End && !stop(Window[Start]))
                ++Start;
            if (Start != End)
                return;
        }
    }

    // Where the next byte lies in the file, and the way back there.
    uint64_t Offset() const { return WindowOffset + Start; }
    bool SeekTo(uint64_t offset)
    {
        if (offset >= WindowOffset && offset <= WindowOffset + End) {
            Start = static_cast<size_t>(offset - WindowOffset);
            return true;
        }
        if (Buf.pubseekpos(static_cast<std::streamoff>(offset)) < 0)
            return false;
        WindowOffset = offset;
        Start = End = 0;
        Ended = false;
        return true;
    }

private:
    static constexpr size_t WindowSize = 64 * 1024;

    bool Fill()
    {
        if (Ended)
            return false;
        WindowOffset += End;
        const std::streamsize got = Buf.sgetn(Window.get(), WindowSize);
        Start = 0;
        End = got > 0 ? static_cast<size_t>(got) : 0;
        Ended = End == 0;
        return !Ended;
    }

    TKFileBuf& Buf;
    std::unique_ptr<char[]> Window;
    size_t Start = 0;
    size_t End = 0;
    uint64_t WindowOffset = 0; // of Window[0] in the file
    bool Ended = false;
};

class TCsvReader {
public:
    explicit TCsvReader(TKFileBuf& buf)
        : In(buf)
    {
    }

    // False when the record is at its end: a line feed (consumed) or the end of the file.
    bool ReadField(std::string& field);
    bool SkipByteOrderMark() { return In.SkipByteOrderMark(); }
    bool TooLarge() const { return In.TooLarge; }

private:
    void ReadQuoted(std::string& field);
    // Passes over everything up to and including the next comma, or up to the line feed.
    void SkipToNextField();

    TCsvInput In;
};

bool TCsvReader::ReadField(std::string& field)
{
    field.clear();
    int c = In.Peek();
    while (c != EndOfFile && IsBlank(static_cast<char>(c))) {
        In.Next();
        c = In.Peek();
    }
    if (c == EndOfFile)
        return false;
    In.Next();
    if (c == '\n')
        return false;
    if (c == ',')
        return true;
    if (c == '"') {
        ReadQuoted(field);
        return true;
    }
    field.push_back(static_cast<char>(c));
    In.TakeUntil(
        field, [](char ch) { return ch == ',' || ch == '\n' || IsBlank(ch); }, false);
    c = In.Peek();
    if (c == ',')
        In.Next();
    else if (c != '\n' && c != EndOfFile)
        SkipToNextField(); // white space ends an unquoted field
    return true;
}

void TCsvReader::ReadQuoted(std::string& field)
{
    In.DropCr = false;
    size_t lineEnd = std::string::npos; // in field: where its first line ended
    uint64_t lineEndOffset = 0;
    for (;;) {
        In.TakeUntil(
            field, [](char ch) { return ch == '"' || ch == '\n'; }, true);
        const int c = In.Peek();
        if (c == '\n') {
            if (lineEnd == std::string::npos) {
                lineEnd = field.size();
                lineEndOffset = In.Offset();
            }
            field.push_back('\n');
            In.Next();
            continue;
        }
        if (c == EndOfFile) {
            // Never closed: the field ends with its line, which is left for the next read.
            In.DropCr = true;
            if (lineEnd != std::string::npos && !In.TooLarge && In.SeekTo(lineEndOffset))
                field.resize(lineEnd);
            std::erase(field, '\r');
            return;
        }
        In.Next();
        if (In.Peek() != '"')
            break;
        field.push_back('"');
        In.Next();
    }
    In.DropCr = true;
    SkipToNextField();
}

void TCsvReader::SkipToNextField()
{
    In.SkipUntil([](char ch) { return ch == ',' || ch == '\n'; });
    if (In.Peek() == ',')
        In.Next();
}

// Notes lie scattered on the heap: while note i is worked on, the objects of a few notes ahead
// and the bytes of the next but one are fetched, so that the work does not wait for memory.
void FetchAhead(std::span<const TVelNote* const> notes, size_t i)
{
    constexpr size_t Line = 64;
    constexpr size_t MostBytes = 4096;
    if (i + 4 < notes.size())
        __builtin_prefetch(notes[i + 4]);
    if (i + 2 < notes.size()) {
        const TVelNote& note = *notes[i + 2];
        __builtin_prefetch(note.Title().data());
        const std::string& text = note.Text();
        for (size_t at = 0; at < std::min(text.size(), MostBytes); at += Line)
            __builtin_prefetch(text.data() + at);
    }
}

// What a look at some notes found: a character Windows-1252 cannot hold, whether all their
// Windows-1252 bytes are valid UTF-8, and whether any byte is beyond ASCII.
struct TEncodingScan {
    bool Refused = false;
    bool Valid = true;
    bool BeyondAscii = false;
};

// ascii[i] receives whether note i's title and text are ASCII, the same bytes in either
// encoding (up to the first refusal).
TEncodingScan ScanEncoding(std::span<const TVelNote* const> notes, uint8_t* ascii)
{
    TEncodingScan scan;
    std::string stored;
    for (size_t i = 0; i < notes.size(); ++i) {
        FetchAhead(notes, i);
        const TVelNote* note = notes[i];
        ascii[i] = 1;
        for (const std::string* field : { &note->Title(), &note->Text() }) {
            const std::optional<size_t> size = Cp1252Size(*field);
            if (!size) {
                scan.Refused = true;
                return scan;
            }
            if (*size == field->size())
                continue;
            ascii[i] = 0;
            scan.BeyondAscii = true;
            if (scan.Valid) {
                stored.resize(field->size());
                stored.resize(
                    static_cast<size_t>(CopyUtf8AsCp1252(*field, stored.data()) - stored.data()));
                scan.Valid = IsUtf8(stored);
            }
        }
    }
    return scan;
}

// Whether the notes must be written as UTF-8: Windows-1252 cannot hold them, or their
// Windows-1252 bytes would read back as other characters because they happen to be valid UTF-8
// (the reader takes such a file as UTF-8). ascii receives, per note, whether it is ASCII
// (complete only when the answer is no). Many notes are looked at in parts by a few threads:
// one pass over a large file's notes takes as long as the copy into the file.
bool NeedsUtf8(std::span<const TVelNote* const> notes, std::vector<uint8_t>& ascii)
{
    constexpr size_t NotesPerPart = 8192;
    constexpr size_t MaxParts = 4;
    ascii.assign(notes.size(), 0);
    const size_t parts = std::clamp<size_t>(
        std::min<size_t>(notes.size() / NotesPerPart, std::thread::hardware_concurrency()), 1,
        MaxParts);
    TEncodingScan scans[MaxParts];
    std::exception_ptr failures[MaxParts]; // out of memory, on the part's own thread
    std::thread helpers[MaxParts];
    const size_t step = (notes.size() + parts - 1) / parts;
    const auto part = [&](size_t k) {
        const size_t from = std::min(k * step, notes.size());
        try {
            scans[k] = ScanEncoding(
                notes.subspan(from, std::min(step, notes.size() - from)), ascii.data() + from);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    for (size_t k = 1; k < parts; ++k) {
        try {
            helpers[k] = std::thread(part, k);
        } catch (const std::system_error&) {
            part(k); // no thread to be had: this one does the part
        }
    }
    part(0);
    for (size_t k = 0; k < parts; ++k) {
        if (helpers[k].joinable())
            helpers[k].join();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    TEncodingScan all;
    for (size_t k = 0; k < parts; ++k) {
        all.Refused = all.Refused || scans[k].Refused;
        all.Valid = all.Valid && scans[k].Valid;
        all.BeyondAscii = all.BeyondAscii || scans[k].BeyondAscii;
    }
    return all.Refused || (all.Valid && all.BeyondAscii);
}

// The most bytes PutRecord writes for a note: every byte of title and text a doubled quote.
size_t RecordBound(const TVelNote& note)
{
    return 2 * note.Title().size() + 2 * note.Text().size() + 8;
}

char* PutQuoted(char* out, std::string_view field)
{
    *out++ = '"';
    for (size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        std::memcpy(out, field.data(), quote + 1);
        out += quote + 1;
        *out++ = '"';
        field.remove_prefix(quote + 1);
    }
    std::memcpy(out, field.data(), field.size());
    out += field.size();
    *out++ = '"';
    return out;
}

// The text's lines as fields, each CR LF becoming the quote, comma and quote between two
// fields and each quote doubled, copied 16 bytes at a time: most lines hold neither.
char* PutLines(char* out, std::string_view text)
{
    const char* p = text.data();
    const char* const start = p;
    const char* const end = p + text.size();
    const auto special = [&](const char* at, char*& to) {
        if (*at == '"') {
            *to++ = '"';
            *to++ = '"';
        } else if (at > start && at[-1] == '\r') {
            std::memcpy(to - 1, "\",\"", 3); // the CR already copied becomes the closing quote
            to += 2;
        } else {
            *to++ = '\n';
        }
    };
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    // The store never passes the record's end: what is left to write is at least as long.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const int hits
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, quote)));
        if (hits == 0) {
            p += 16;
            out += 16;
            continue;
        }
        const int k = __builtin_ctz(static_cast<unsigned>(hits));
        out += k;
        special(p + k, out);
        p += k + 1;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '"' || *p == '\n')
            special(p, out);
        else
            *out++ = *p;
    }
    return out;
}

// One note's record at out, which has room for RecordBound bytes; returns its end. The title
// and each text line are quoted fields, the record ends in CR LF.
char* PutRecord(char* out, const TVelNote& note)
{
    out = PutQuoted(out, note.Title());
    std::string_view text = note.Text();
    if (!text.empty()) {
        if (text.ends_with("\r\n"))
            text.remove_suffix(2); // the last line's end makes no empty field
        *out++ = ',';
        *out++ = '"';
        out = PutLines(out, text);
        *out++ = '"';
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// A note's record as the file stores it: UTF-8 as it is, or its Windows-1252 bytes (the same
// bytes for an ASCII note).
struct TRecordScratch {
    std::string Record, Stored;
};

struct TRecordLayout {
    static constexpr size_t RunNotes = 1024; // the notes a thread lays out at a time

    std::span<const TVelNote* const> Notes;
    const uint8_t* Ascii;
    bool Utf8;

    bool AsStored(size_t i) const { return Utf8 || Ascii[i]; }
    // The most bytes Put writes for note i.
    size_t Bound(size_t i) const { return RecordBound(*Notes[i]); }
    // Note i's record at out (room for Bound bytes); returns its size.
    size_t Put(size_t i, char* out, TRecordScratch& scratch) const
    {
        FetchAhead(Notes, i);
        if (AsStored(i))
            return static_cast<size_t>(PutRecord(out, *Notes[i]) - out);
        const std::string_view stored = Whole(i, scratch);
        std::memcpy(out, stored.data(), stored.size());
        return stored.size();
    }
    // Note i's record, in scratch.
    std::string_view Whole(size_t i, TRecordScratch& scratch) const
    {
        std::string& record = scratch.Record;
        record.resize(Bound(i));
        record.resize(static_cast<size_t>(PutRecord(record.data(), *Notes[i]) - record.data()));
        if (AsStored(i))
            return record;
        std::string& stored = scratch.Stored;
        stored.resize(record.size());
        stored.resize(static_cast<size_t>(CopyUtf8AsCp1252(record, stored.data()) - stored.data()));
        return stored;
    }
};

// The records of many notes laid out by a few threads, a run of notes each into a slot of its
// own, while this thread writes the slots in order: the layout is shared and overlaps the
// system's copy into the file. A run's slot is reused once it was written.
class TParallelLayout {
public:
    explicit TParallelLayout(const TRecordLayout& layout)
        : Layout(layout)
        , Runs((layout.Notes.size() + TRecordLayout::RunNotes - 1) / TRecordLayout::RunNotes)
    {
        const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4) - 1;
        for (size_t k = 0; k < workers; ++k) {
            try {
                Workers.emplace_back(&TParallelLayout::Work, this);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~TParallelLayout() { Stop(); }
    TParallelLayout(const TParallelLayout&) = delete;
    TParallelLayout& operator=(const TParallelLayout&) = delete;

    // Whether a thread could be had; without one, nothing was written.
    bool Started() const { return !Workers.empty(); }

    bool Write(TKFileBuf& buf, TKProgress& progress)
    {
        const auto put = [&buf](std::string_view bytes) {
            const auto n = static_cast<std::streamsize>(bytes.size());
            return buf.sputn(bytes.data(), n) == n;
        };
        bool written = !Layout.Utf8 || put(ByteOrderMark);
        for (size_t n = 0; written && n < Runs; ++n) {
            TSlot& slot = Slots[n % SlotCount];
            {
                std::unique_lock lock(Lock);
                Changed.wait(lock, [&] { return Stopped || slot.Run == n + 1; });
                if (Stopped)
                    break;
            }
            written = put({ slot.Bytes.get(), slot.Size });
            progress.Update(static_cast<uint32_t>(
                std::min((n + 1) * TRecordLayout::RunNotes, Layout.Notes.size())));
            {
                std::lock_guard lock(Lock);
                WrittenUpTo = n + 1;
            }
            Changed.notify_all();
        }
        Stop();
        if (Failure)
            std::rethrow_exception(Failure);
        return written;
    }

private:
    static constexpr size_t SlotCount = 8;

    struct TSlot {
        std::unique_ptr<char[]> Bytes;
        size_t Capacity = 0;
        size_t Size = 0;
        size_t Run = 0; // the run it holds, plus one; 0 while it is laid out

        char* Room(size_t n)
        {
            if (Size + n > Capacity) {
                const size_t capacity = std::max(2 * Capacity, Size + n);
                auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
                if (Size != 0)
                    std::memcpy(bytes.get(), Bytes.get(), Size);
                Bytes = std::move(bytes);
                Capacity = capacity;
            }
            return Bytes.get() + Size;
        }
    };

    void Work()
    {
        TRecordScratch scratch;
        for (;;) {
            size_t n;
            {
                std::unique_lock lock(Lock);
                n = NextRun++;
                if (n >= Runs)
                    return;
                Changed.wait(lock, [&] { return Stopped || n < WrittenUpTo + SlotCount; });
                if (Stopped)
                    return;
            }
            TSlot& slot = Slots[n % SlotCount];
            try {
                slot.Size = 0;
                const size_t from = n * TRecordLayout::RunNotes;
                const size_t to = std::min(from + TRecordLayout::RunNotes, Layout.Notes.size());
                for (size_t i = from; i < to; ++i)
                    slot.Size += Layout.Put(i, slot.Room(Layout.Bound(i)), scratch);
            } catch (...) {
                std::lock_guard lock(Lock);
                Failure = std::current_exception();
                Stopped = true;
                Changed.notify_all();
                return;
            }
            {
                std::lock_guard lock(Lock);
                slot.Run = n + 1;
            }
            Changed.notify_all();
        }
    }

    void Stop()
    {
        {
            std::lock_guard lock(Lock);
            Stopped = true;
        }
        Changed.notify_all();
        for (std::thread& worker : Workers)
            worker.join();
        Workers.clear();
    }

    const TRecordLayout& Layout;
    const size_t Runs;
    TSlot Slots[SlotCount];
    std::mutex Lock;
    std::condition_variable Changed;
    size_t NextRun = 0;
    size_t WrittenUpTo = 0;
    bool Stopped = false;
    std::exception_ptr Failure; // what stopped a worker
    std::vector<std::thread> Workers; // last: joined before the rest goes
};

} // namespace

TKResult TVelFile::ReadCsv(const std::string& path)
{
    auto in = OpenInStream(*this, path, TStreamMode::Binary);
    if (!in)
        return FileCodeResult(frCannotOpen);
    TKProgress progress(Status, "CSV Read", 0);
    TCsvReader reader(in->FileBuf());
    const bool marked = reader.SkipByteOrderMark();
    bool utf8 = true;
    std::vector<std::unique_ptr<TVelNote>> records;
    std::string title;
    std::string field;
    // The text grows in a buffer kept from note to note; each note takes an exact copy.
    std::string lines;
    uint32_t count = 0;
    while (reader.ReadField(title)) {
        lines.clear();
        while (reader.ReadField(field) && !reader.TooLarge()) {
            if (field.size() + 2 > MaxCsvText - lines.size()) {
                lines.clear();
                field.clear();
                (void)in->FileBuf().Close();
                return FileCodeResult(frTooLarge);
            }
            lines += field;
            lines += "\r\n";
        }
        if (reader.TooLarge()) {
            (void)in->FileBuf().Close();
            return FileCodeResult(frTooLarge);
        }
        utf8 = utf8 && (marked || (IsUtf8(title) && IsUtf8(lines)));
        records.push_back(std::make_unique<TVelNote>(std::move(title), std::string(lines)));
        progress.Update(++count);
    }
    (void)in->FileBuf().Close(); // nothing was written, so closing cannot lose anything
    // The encoding is known once every byte was seen; the notes are ordered by their UTF-8.
    for (std::unique_ptr<TVelNote>& note : records) {
        if (!utf8) {
            std::string converted, text;
            AppendCp1252AsUtf8(converted, note->Title());
            AppendCp1252AsUtf8(text, note->Text());
            note->SetTitle(std::move(converted));
            note->SetText(std::move(text));
        }
        Notes.Add(std::move(note));
    }
    return FileCodeResult(frOk);
}

TKResult TVelFile::WriteCsv(const std::string& path)
{
    return WriteSafely(path, true, [this](TKOutStream& out) { return WriteCsvRecords(out); });
}

bool TVelFile::WriteCsvRecords(TKOutStream& out)
{
    TKProgress progress(Status, "Writing", ToWrite.size());
    std::vector<uint8_t> ascii;
    const bool utf8 = NeedsUtf8(ToWrite, ascii);
    const TRecordLayout layout { ToWrite, ascii.data(), utf8 };
    if (ToWrite.size() > 2 * TRecordLayout::RunNotes) {
        TParallelLayout parallel(layout);
        if (parallel.Started())
            return parallel.Write(out.FileBuf(), progress);
    }
    TKBlockWriter writer(out.FileBuf());
    if (utf8 && !writer.Put(ByteOrderMark))
        return false;
    uint32_t count = 0;
    TRecordScratch scratch;
    for (size_t i = 0; i < ToWrite.size(); ++i) {
        const size_t bound = layout.Bound(i);
        if (bound <= TKBlockWriter::BlockSize) {
            char* p = writer.Reserve(bound);
            if (!p)
                return false;
            writer.Advance(layout.Put(i, p, scratch));
        } else if (!writer.Put(layout.Whole(i, scratch))) {
            return false;
        }
        progress.Update(++count);
    }
    return writer.Finish();
}
