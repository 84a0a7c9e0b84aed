// The native notes file: the chunked layouts of versions 5 and 7 (read and written) and the two
// older layouts (read only). All numbers are little-endian. Up to version 5 the text is
// Windows-1252 on disk and converted here; version 7 stores the notes' UTF-8 as it is.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "formats/FileStreams.h"
#include "formats/LittleEndian.h"
#include "formats/NativeLayout.h"
#include "formats/PasswordRules.h"
#include "formats/StrongFormat.h"
#include "formats/TKCipher.h"
#include "formats/TKProgress.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"
#include "platform/Crc32.h"

namespace {

using namespace NativeLayout;
using LittleEndian::Get16;
using LittleEndian::Get32;
using LittleEndian::Put16;
using LittleEndian::Put32;

constexpr uint16_t OldHeaderMagic = 0xD4F3;
constexpr char OldMagic[3] = { 'V', 'E', 'L' };
constexpr uint16_t OldRecordMark = 0xF000;
constexpr uint32_t MaxField = MaxLegacyField;
constexpr size_t OldHeaderSize = 64;

// Reads and writes move through windows this large, so a file costs few system calls (one per
// MiB). A whole title or text always fits in the input window, a whole note chunk in the output
// window.
constexpr size_t WindowSize = 1024 * 1024;
constexpr size_t OutputWindowSize = 1024 * 1024;

uint32_t Crc(uint32_t crc, std::string_view bytes)
{
    return Crc32(crc, bytes);
}

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool TrustChecks = false; // lets the fuzzer past the check value and password test
#else
constexpr bool TrustChecks = true;
#endif

// Bytes of the input stream, pulled in large pieces. Nothing is allocated beyond the size of
// the file, and a count read from the file is honoured only when that many bytes are left.
class TInput {
public:
    explicit TInput(TKFileBuf& buf)
        : Buf(buf)
    {
        const int64_t size = buf.FileSize();
        Left = size > 0 ? static_cast<uint64_t>(size) : 0;
        Capacity = static_cast<size_t>(std::min<uint64_t>(WindowSize, std::max<uint64_t>(Left, 1)));
        Window = std::make_unique_for_overwrite<char[]>(Capacity);
    }

    // The next n bytes (n at most the window), or null when the file ends first.
    char* Take(size_t n)
    {
        if (n > Available() && !Fill(n))
            return nullptr;
        char* p = Window.get() + Start;
        Start += n;
        return p;
    }

    [[nodiscard]] bool Read(void* to, size_t n)
    {
        const char* p = Take(n);
        if (p)
            std::memcpy(to, p, n);
        return p != nullptr;
    }

    // The next n bytes into bytes, however many; false (nothing allocated) when the file holds
    // fewer, so a length read from a damaged file costs no memory beyond the file's size.
    [[nodiscard]] bool ReadInto(std::string& bytes, uint64_t n)
    {
        if (n > Available() + Left)
            return false;
        bytes.resize(static_cast<size_t>(n));
        const size_t first = static_cast<size_t>(std::min<uint64_t>(n, Available()));
        std::memcpy(bytes.data(), Window.get() + Start, first);
        Start += first;
        const auto rest = static_cast<std::streamsize>(n - first);
        if (rest > 0 && Buf.sgetn(bytes.data() + first, rest) != rest)
            return false;
        Left -= static_cast<uint64_t>(rest);
        return true;
    }

    [[nodiscard]] bool Skip(uint64_t n)
    {
        if (n <= Available()) {
            Start += static_cast<size_t>(n);
            return true;
        }
        n -= Available();
        Start = End = 0;
        if (n > Left)
            return false;
        if (Buf.pubseekoff(static_cast<std::streamoff>(n), std::ios_base::cur) < 0)
            return false;
        Left -= n;
        return true;
    }

private:
    size_t Available() const { return End - Start; }

    bool Fill(size_t n)
    {
        if (n > Capacity || n - Available() > Left)
            return false;
        std::memmove(Window.get(), Window.get() + Start, Available());
        End = Available();
        Start = 0;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(Capacity - End, Left));
        const std::streamsize got
            = Buf.sgetn(Window.get() + End, static_cast<std::streamsize>(wanted));
        if (got <= 0)
            return false;
        End += static_cast<size_t>(got);
        Left -= static_cast<uint64_t>(got);
        return Available() >= n;
    }

    TKFileBuf& Buf;
    std::unique_ptr<char[]> Window;
    size_t Capacity;
    size_t Start = 0;
    size_t End = 0;
    uint64_t Left; // bytes of the file not yet pulled into the window
};

class TNativeReader {
public:
    TNativeReader(TVelFile& file, TKFileBuf& buf)
        : File(file)
        , In(buf)
    {
    }

    int Read();

private:
    int Chunked();
    int ChunkedNote();
    int UnicodeNote(uint32_t length);
    int OldLayout();
    int OldNote();
    bool AskPassword();
    void Insert(std::string title, std::string text);

    TVelFile& File;
    TInput In;
    TKCipher Cipher;
    TSecret Key; // the password as the legacy cipher keys with it
    bool PasswordAsked = false;
    bool Unicode = false; // version 7
    std::string Stored; // a version-5 field as stored, on its way to UTF-8
};

int TNativeReader::Read()
{
    File.Storage = TTextStorage::Windows1252;
    char magic[OldHeaderSize];
    if (!In.Read(magic, 2))
        return frReadError;
    const uint16_t word = Get16(magic);
    if (word == ChunkedMagic)
        return Chunked();
    if (word == OldHeaderMagic) {
        if (!In.Read(magic + 2, OldHeaderSize - 2))
            return frWrongFormat;
        if (Get16(magic + 2) != 1)
            return frNewerVersion;
        return OldLayout();
    }
    if (!In.Read(magic + 2, 1))
        return frReadError;
    if (std::memcmp(magic, OldMagic, sizeof OldMagic) != 0)
        return frWrongFormat;
    return OldLayout();
}

int TNativeReader::Chunked()
{
    char header[4];
    if (!In.Read(header, sizeof header))
        return frReadError;
    if (Get16(header) != FormatNumber)
        return frWrongFormat;
    const uint16_t version = Get16(header + 2);
    if (version > File.NewestVersion || (version > VersionNumber && version != UnicodeVersion))
        return frNewerVersion;
    Unicode = version == UnicodeVersion;
    const uint16_t tag = Unicode ? UnicodeChunkTag : ChunkTag;

    File.Encrypted = 0;
    File.Storage = Unicode ? TTextStorage::Utf8 : TTextStorage::Windows1252;
    TKProgress progress(File.Status, "Notes Read", 0);
    uint32_t count = 0;
    for (;;) {
        char chunk[8];
        if (!In.Read(chunk, sizeof chunk))
            return frReadError;
        if (Get16(chunk) != tag)
            return frBadChunk;
        const uint16_t type = Get16(chunk + 2);
        const uint32_t length = Get32(chunk + 4);
        if (type == ctEnd)
            return frOk;
        if (type == ctFileHeader) {
            char payload[UnicodeFileHeaderSize];
            const uint32_t size = Unicode ? UnicodeFileHeaderSize : 4;
            if (length < size || !In.Read(payload, size))
                return frBadChunk;
            // Version 7 is never encrypted (its encrypted form is version 6), and says UTF-8.
            if (Unicode && (payload[3] != 0 || Get16(payload + 4) != Utf8Encoding))
                return frNewerVersion;
            if (payload[3] != 0) {
                File.Encrypted = 1;
                if (!AskPassword())
                    return frBadPassword;
            }
            if (length > size && !In.Skip(length - size))
                return frReadError;
        } else if (type == ctNote) {
            const int result = Unicode ? UnicodeNote(length) : ChunkedNote();
            if (result != frOk)
                return result;
            progress.Update(++count);
        } else if (!In.Skip(length)) {
            return frReadError;
        }
    }
}

bool TNativeReader::AskPassword()
{
    if (!PasswordAsked) {
        PasswordAsked = true;
        std::string entered;
        if (File.AskPassword && File.AskPassword(entered))
            File.Password = entered;
        else
            File.Password.clear();
        WipeBytes(entered.data(), entered.size());
        if (!LegacyKeyBytes(File.Password, Key))
            File.Password.clear(); // no password of the legacy rule opens a legacy file
    }
    return !File.Password.empty();
}

int TNativeReader::ChunkedNote()
{
    char fields[8];
    if (!In.Read(fields, sizeof fields))
        return frReadError;
    const uint16_t titleLength = Get16(fields);
    const uint16_t textLength = Get16(fields + 2);
    const uint32_t checkValue = Get32(fields + 4);
    const bool encrypted = File.Encrypted != 0;
    if (encrypted) {
        uint8_t header[TKCipher::HeaderSize];
        if (!In.Read(header, sizeof header))
            return frReadError;
        if (!Cipher.TestNote(Key, checkValue, header) && TrustChecks)
            return frBadPassword;
    }
    // The window only moves on a refill, so the title is converted out before the text is
    // taken. An encrypted field is decrypted on its way out of the window; the check value is
    // taken over the stored bytes, before they become UTF-8.
    uint32_t actual = 0;
    const auto field = [&](uint16_t length, std::string& bytes) {
        const char* from = In.Take(length);
        if (!from)
            return false;
        if (encrypted) {
            Stored.resize(length);
            Cipher.DecryptInto({ from, length }, Stored.data());
            from = Stored.data();
        }
        actual = Crc(actual, { from, length });
        AppendCp1252AsUtf8(bytes, { from, length });
        return true;
    };
    std::string titleBytes, textBytes;
    if (!field(titleLength, titleBytes) || !field(textLength, textBytes))
        return frReadError;
    if (actual == checkValue || !TrustChecks)
        Insert(std::move(titleBytes), std::move(textBytes)); // a damaged note goes without a word
    return frOk;
}

int TNativeReader::UnicodeNote(uint32_t length)
{
    char fields[UnicodeNoteFields];
    if (length < sizeof fields || !In.Read(fields, sizeof fields))
        return frReadError;
    const uint32_t titleLength = Get32(fields);
    const uint32_t textLength = Get32(fields + 4);
    const uint32_t checkValue = Get32(fields + 8);
    if (uint64_t { titleLength } + textLength != length - sizeof fields)
        return frBadChunk;
    if (titleLength > MaxCsvText || textLength > MaxCsvText)
        return frTooLarge; // more than any writer stores: refused before it is allocated
    std::string titleBytes, textBytes;
    if (!In.ReadInto(titleBytes, titleLength) || !In.ReadInto(textBytes, textLength))
        return frReadError;
    if (Crc(Crc(0, titleBytes), textBytes) == checkValue || !TrustChecks)
        Insert(std::move(titleBytes), std::move(textBytes));
    return frOk;
}

int TNativeReader::OldLayout()
{
    char count[4];
    if (!In.Read(count, sizeof count)) // two bytes not read, then the note count
        return frReadError;
    for (uint16_t n = Get16(count + 2); n > 0; --n)
        if (const int result = OldNote(); result != frOk)
            return result;
    return frOk;
}

int TNativeReader::OldNote()
{
    char fields[6];
    if (!In.Read(fields, sizeof fields) || Get16(fields) != OldRecordMark)
        return frReadError;
    char* title = In.Take(Get16(fields + 4));
    if (!title)
        return frReadError;
    std::string titleBytes;
    AppendCp1252AsUtf8(titleBytes, { title, Get16(fields + 4) });
    if (!In.Read(fields, 4))
        return frReadError;
    const uint16_t textLength = Get16(fields + 2);
    const char* text = In.Take(textLength);
    if (!text)
        return frReadError;
    std::string textBytes;
    AppendCp1252AsUtf8(textBytes, { text, textLength });
    Insert(std::move(titleBytes), std::move(textBytes));
    return frOk;
}

void TNativeReader::Insert(std::string title, std::string text)
{
    auto note = std::make_unique<TVelNote>(std::move(title), std::move(text));
    File.Notes.Add(std::move(note));
}

// Output gathered into large pieces before it reaches the stream.
class TOutput {
public:
    explicit TOutput(TKFileBuf& buf)
        : Buf(buf)
        , Window(std::make_unique_for_overwrite<char[]>(OutputWindowSize))
    {
    }

    // Room for n more bytes (n at most the window), or null after a failed write.
    char* Space(size_t n)
    {
        if (Used + n > OutputWindowSize && !Flush())
            return nullptr;
        char* p = Window.get() + Used;
        Used += n;
        return p;
    }

    [[nodiscard]] bool Put(std::string_view bytes)
    {
        char* p = Space(bytes.size());
        if (p)
            std::memcpy(p, bytes.data(), bytes.size());
        return p != nullptr;
    }

    [[nodiscard]] bool Flush()
    {
        const auto n = static_cast<std::streamsize>(Used);
        Used = 0;
        return Ok && (Ok = Buf.sputn(Window.get(), n) == n);
    }

private:
    TKFileBuf& Buf;
    std::unique_ptr<char[]> Window;
    size_t Used = 0;
    bool Ok = true;
};

class TNativeWriter {
public:
    TNativeWriter(TVelFile& file, TKFileBuf& buf)
        : File(file)
        , Out(buf)
    {
    }

    [[nodiscard]] bool Write();

private:
    bool Note(const TVelNote& note);
    bool UnicodeNote(const TVelNote& note);

    TVelFile& File;
    TOutput Out;
    TKCipher Cipher;
    TSecret Key;
    bool Unicode = File.Storage == TTextStorage::Utf8;
};

bool TNativeWriter::Write()
{
    if (File.Encrypted && !LegacyKeyBytes(File.Password, Key))
        return false;
    TKProgress progress(File.Status, "Writing", File.ToWrite.size());
    progress.Update(0);
    const uint16_t tag = Unicode ? UnicodeChunkTag : ChunkTag;
    char head[6 + 8 + UnicodeFileHeaderSize];
    char* p = Put16(head, ChunkedMagic);
    p = Put16(p, FormatNumber);
    p = Put16(p, Unicode ? UnicodeVersion : VersionNumber);
    p = Put16(p, tag);
    p = Put16(p, ctFileHeader);
    p = Put32(p, Unicode ? UnicodeFileHeaderSize : 4);
    p = Put16(p, static_cast<uint16_t>(File.ToWrite.size() & 0xFFFF));
    *p++ = 0;
    *p++ = File.Encrypted && !Unicode ? 1 : 0;
    if (Unicode)
        p = Put16(Put16(p, Utf8Encoding), 0);
    if (!Out.Put({ head, static_cast<size_t>(p - head) }))
        return false;
    uint32_t written = 0;
    const auto last = File.ToWrite.end();
    for (auto it = File.ToWrite.begin(); it != last; ++it) {
        // Notes lie scattered on the heap; fetch the next ones early so the copy does not wait.
        if (last - it > 4)
            __builtin_prefetch(it[4]);
        if (last - it > 1)
            __builtin_prefetch(it[1]->Text().data());
        if (!(Unicode ? UnicodeNote(**it) : Note(**it)))
            return false;
        progress.Update(++written);
    }
    char end[8];
    p = Put16(end, tag);
    p = Put16(p, ctEnd);
    Put32(p, 0);
    return Out.Put({ end, sizeof end }) && Out.Flush();
}

// A note version 5 cannot hold stops the write with File.Refusal set. Each note is checked as
// it is copied, while its bytes are in the cache: a separate pass over every note before the
// write would read a large file from memory twice.
bool TNativeWriter::Note(const TVelNote& note)
{
    const std::string& title = note.Title();
    const std::string& text = note.Text();
    const std::optional<size_t> titleSize = Cp1252Size(title);
    const std::optional<size_t> textSize = titleSize ? Cp1252Size(text) : std::nullopt;
    if (!textSize || *titleSize > MaxField || *textSize > MaxField) {
        const TVelNote* one[] = { &note };
        File.Refusal = FindWindows1252Refusal(one, MaxField);
        return false;
    }
    const auto titleLength = static_cast<uint16_t>(*titleSize);
    const auto textLength = static_cast<uint16_t>(*textSize);
    const size_t headerSize = File.Encrypted ? TKCipher::HeaderSize : 0;
    // The whole chunk goes into the window at once; the check value is taken from the copy
    // there, so the note's bytes are read from memory only once.
    char* chunk = Out.Space(16 + headerSize + titleLength + textLength);
    if (!chunk)
        return false;
    char* bytes = chunk + 16 + headerSize;
    // A field as long as its UTF-8 is ASCII, the same bytes in both.
    const auto put = [](const std::string& field, size_t size, char* to) {
        if (size == field.size()) {
            std::memcpy(to, field.data(), size);
            return to + size;
        }
        return CopyUtf8AsCp1252(field, to);
    };
    put(text, textLength, put(title, titleLength, bytes));
    const uint32_t checkValue = Crc(0, { bytes, size_t { titleLength } + textLength });
    char* p = Put16(chunk, ChunkTag);
    p = Put16(p, ctNote);
    p = Put32(p, uint32_t { titleLength } + textLength + static_cast<uint32_t>(headerSize));
    p = Put16(p, titleLength);
    p = Put16(p, textLength);
    p = Put32(p, checkValue);
    if (headerSize != 0) {
        // Title and text are encrypted in place, one key stream after the header's.
        Cipher.BeginNote(Key, checkValue,
            std::span<uint8_t, TKCipher::HeaderSize>(reinterpret_cast<uint8_t*>(p), headerSize));
        Cipher.EncryptBytes({ bytes, size_t { titleLength } + textLength });
    }
    return true;
}

// A note too large for the window goes out through it in pieces.
bool TNativeWriter::UnicodeNote(const TVelNote& note)
{
    const std::string& title = note.Title();
    const std::string& text = note.Text();
    const size_t size = title.size() + text.size();
    const uint32_t checkValue = Crc(Crc(0, title), text);
    char head[8 + UnicodeNoteFields];
    char* p = Put16(head, UnicodeChunkTag);
    p = Put16(p, ctNote);
    p = Put32(p, static_cast<uint32_t>(UnicodeNoteFields + size));
    p = Put32(p, static_cast<uint32_t>(title.size()));
    p = Put32(p, static_cast<uint32_t>(text.size()));
    Put32(p, checkValue);
    if (!Out.Put({ head, sizeof head }))
        return false;
    for (const std::string_view field : { std::string_view(title), std::string_view(text) }) {
        for (size_t at = 0; at < field.size(); at += OutputWindowSize)
            if (!Out.Put(field.substr(at, OutputWindowSize)))
                return false;
    }
    return true;
}

// Reads the header when it is a version-6 one; otherwise leaves buf at the start of the file.
bool SkipStrongHeader(TKFileBuf& buf)
{
    char header[6];
    if (buf.sgetn(header, sizeof header) == sizeof header && IsStrongHeader(header))
        return true;
    buf.pubseekpos(0);
    return false;
}

TNoteRefusal FindUtf8FieldRefusal(std::span<const TVelNote* const> notes, size_t fieldLimit)
{
    TNoteRefusal refusal;
    for (const TVelNote* note : notes) {
        const size_t size = std::max(note->Title().size(), note->Text().size());
        if (size > fieldLimit) {
            refusal.Kind = TNoteRefusal::TKind::TooLong;
            refusal.Title = note->Title();
            refusal.Bytes = size;
            refusal.Limit = fieldLimit;
            break;
        }
    }
    return refusal;
}

} // namespace

namespace {

int ReadNativeOnce(TVelFile& file, const std::string& path)
{
    auto in = OpenInStream(file, path, TStreamMode::Binary);
    if (!in)
        return frCannotOpen;
    const bool strong = file.NewestVersion >= StrongVersion && SkipStrongHeader(in->FileBuf());
    const int result = strong ? ReadStrongNative(file, in->FileBuf())
                              : TNativeReader(file, in->FileBuf()).Read();
    (void)in->FileBuf().Close(); // nothing was written, so closing cannot lose anything
    return result;
}

} // namespace

TKResult TVelFile::ReadNative(const std::string& path)
{
    int result = ReadNativeOnce(*this, path);
    // Strong files written while passwords followed the legacy rule keyed with the
    // Windows-1252 bytes: the typed password in that form is tried once, and kept as typed.
    if (result != frBadPassword || !Encrypted || Protection != TProtection::Strong)
        return FileCodeResult(result);
    TSecret older;
    if (!LegacyKeyBytes(Password, older) || older.View() == Password.View())
        return FileCodeResult(result);
    const TSecret typed = Password;
    const std::function<bool(std::string&)> ask = std::move(AskPassword);
    AskPassword = [&older](std::string& password) { return password = older, true; };
    Notes.Flush();
    result = ReadNativeOnce(*this, path);
    AskPassword = ask;
    if (result == frOk)
        Password = typed;
    return FileCodeResult(result);
}

TKResult TVelFile::WriteNative(const std::string& path)
{
    // What the chosen layout cannot store is refused, and the file left as it was: version 7's
    // lengths and a strong file's encoding are settled before the output exists; a note
    // version 5 cannot hold abandons that write, and one that may take version 7 is written so
    // again. The legacy cipher stores Windows-1252 only.
    const bool strong = Encrypted && Protection == TProtection::Strong;
    if (Encrypted && !strong)
        Storage = TTextStorage::Windows1252;
    Refusal = {};
    if (strong) {
        if (Storage != TTextStorage::Utf8) {
            Refusal = FindWindows1252Refusal(ToWrite, MaxField);
            if (Refusal && Storage == TTextStorage::Windows1252)
                return FileCodeResult(frWriteError);
            Storage = Refusal ? TTextStorage::Utf8 : TTextStorage::Windows1252;
        }
        // Version 6 keeps its 16-bit lengths in UTF-8 too.
        Refusal = Storage == TTextStorage::Utf8 ? FindUtf8FieldRefusal(ToWrite, MaxField)
                                                : TNoteRefusal {};
        if (Refusal)
            return FileCodeResult(frWriteError);
        return WriteSafely(path, true,
            [this](TKOutStream& out) { return WriteStrongNative(*this, out.FileBuf()); });
    }
    const auto write = [this, &path] {
        return WriteSafely(path, true,
            [this](TKOutStream& out) { return TNativeWriter(*this, out.FileBuf()).Write(); });
    };
    if (Storage != TTextStorage::Utf8) {
        const bool mayMove = Storage == TTextStorage::Oldest;
        Storage = TTextStorage::Windows1252;
        TKResult result = write();
        if (!Refusal || !mayMove)
            return result;
        Refusal = {};
        Storage = TTextStorage::Utf8;
    }
    // Version 7 stores what its readers take: a title or text up to MaxCsvText.
    Refusal = FindUtf8FieldRefusal(ToWrite, MaxCsvText);
    return Refusal ? FileCodeResult(frWriteError) : write();
}
