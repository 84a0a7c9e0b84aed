// The version-6 native file, after its 6-byte header (all numbers little-endian):
//
//   file header chunk (1001, 8):  0 reserved (2), 0 reserved (1), protection 2 (1),
//                                 text encoding 1252 (2), 0 reserved (2)
//   key derivation chunk (1003):  algorithm 2 = Argon2id v1.3 (2), lanes (2), passes (4),
//                                 memory in KiB (4), salt length 16 (2), 0 (2), salt
//   stream header chunk (1004):   the 24-byte header of the secret stream
//   record chunks (1005):         sealed records of at most 64 KiB of plain bytes; the last is
//                                 marked final
//   end chunk (0, 0)              and nothing after it
//
// The plain bytes of the records, taken together, are the notes in list order, each as title
// length (2), text length (2), title, text; a note may run on from one record into the next.
// The note count stays inside, so the clear bytes tell no more than the file's size.
#include "formats/StrongFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/LittleEndian.h"
#include "formats/TKFileBuf.h"
#include "formats/TKProgress.h"
#include "formats/TKStrongCipher.h"
#include "formats/TVelFile.h"

namespace {

constexpr uint16_t ctEnd = 0;
constexpr uint16_t ctFileHeader = 1001;
constexpr uint8_t StrongProtectionByte = 2; // 0 plain, 1 the legacy cipher
constexpr uint16_t Argon2id13 = 2;
constexpr size_t FileHeaderSize = 8;
constexpr size_t KeyDerivationSize = 16 + TKStrongCipher::SaltSize;
// The chunks before the records are few and small; more than this is a damaged file.
constexpr size_t MaxAssociated = 4096;
constexpr size_t MaxNote = 4 + 2 * size_t { 0xFFFF };
constexpr size_t MaxSealed = StrongRecordSize + TKStrongCipher::TagSize;
constexpr char Header[6] = { '\x8C', '\xD5', 1, 0, StrongVersion, 0 };

using LittleEndian::Get16;
using LittleEndian::Get32;
using LittleEndian::Put16;
using LittleEndian::Put32;

bool IsEndChunk(const uint8_t* chunk)
{
    return Get16(chunk) == StrongChunkTag && Get16(chunk + 2) == 0 && Get32(chunk + 4) == 0;
}

uint8_t* PutChunkHeader(uint8_t* p, uint16_t type, uint32_t length)
{
    return Put32(Put16(Put16(p, StrongChunkTag), type), length);
}

// A plain-bytes buffer that is wiped when it goes away.
class TPlainBuffer {
public:
    explicit TPlainBuffer(size_t size)
        : Bytes(std::make_unique<uint8_t[]>(size))
        , Size(size)
    {
    }
    ~TPlainBuffer() { WipeBytes(Bytes.get(), Size); }
    uint8_t* get() const { return Bytes.get(); }

private:
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Size;
};

// The file's bytes after the header; a length read from the file is honoured only when that
// many bytes are left.
class TStrongInput {
public:
    explicit TStrongInput(TKFileBuf& buf)
        : Buf(buf)
    {
        const int64_t size = buf.FileSize();
        Left = size > 6 ? static_cast<uint64_t>(size) - 6 : 0;
    }

    [[nodiscard]] bool Read(void* to, size_t n)
    {
        if (n > Left)
            return false;
        const auto got = Buf.sgetn(static_cast<char*>(to), static_cast<std::streamsize>(n));
        if (got != static_cast<std::streamsize>(n))
            return false;
        Left -= n;
        return true;
    }

    bool AtEnd() const { return Left == 0; }

private:
    TKFileBuf& Buf;
    uint64_t Left;
};

class TStrongReader {
public:
    TStrongReader(TVelFile& file, TKFileBuf& buf)
        : File(file)
        , In(buf)
    {
    }

    int Read()
    {
        const int result = ReadAll();
        if (result != frOk)
            File.Notes.Flush();
        return result;
    }

private:
    int ReadAll();
    int ReadBound();
    int CheckBoundChunk(uint16_t type, const uint8_t* payload, uint32_t length);
    bool AskPassword();
    int ReadRecords();
    void TakeNotes();

    TVelFile& File;
    TStrongInput In;
    TKStrongCipher Cipher;
    std::vector<uint8_t> Associated { Header, Header + sizeof Header };
    uint16_t Encoding = 0;
    uint8_t Salt[TKStrongCipher::SaltSize] = {};
    uint8_t StreamHeader[TKStrongCipher::HeaderSize] = {};
    bool SeenFileHeader = false;
    bool SeenKeyDerivation = false;
    // Plain bytes of the records not yet taken as notes: at most one note cut short, then a
    // whole record.
    TPlainBuffer Plain { MaxNote + StrongRecordSize };
    size_t PlainStart = 0;
    size_t PlainEnd = 0;
    std::unique_ptr<uint8_t[]> Sealed = std::make_unique<uint8_t[]>(MaxSealed + 8);
    uint32_t Count = 0;
    std::unique_ptr<TKProgress> Progress;
};

int TStrongReader::ReadAll()
{
    if (const int result = ReadBound(); result != frOk)
        return result;
    File.Encrypted = 1;
    File.Protection = TProtection::Strong;
    if (!AskPassword())
        return frBadPassword;
    if (!Cipher.DeriveKey(File.Password, Salt, File.KeyCosts) || !Cipher.BeginRead(StreamHeader))
        return frReadError;
    Progress = std::make_unique<TKProgress>("Notes Read", 0);
    return ReadRecords();
}

// The chunks up to the stream header, kept whole as the records' associated data. Everything
// here is checked before any password is asked for or any key derived.
int TStrongReader::ReadBound()
{
    for (;;) {
        uint8_t chunk[8];
        if (!In.Read(chunk, sizeof chunk) || Get16(chunk) != StrongChunkTag)
            return frReadError;
        const uint16_t type = Get16(chunk + 2);
        const uint32_t length = Get32(chunk + 4);
        const size_t at = Associated.size();
        if (at + sizeof chunk + uint64_t { length } > MaxAssociated)
            return frReadError;
        Associated.insert(Associated.end(), chunk, chunk + sizeof chunk);
        Associated.resize(at + sizeof chunk + length);
        uint8_t* payload = Associated.data() + at + sizeof chunk;
        if (!In.Read(payload, length))
            return frReadError;
        if (const int result = CheckBoundChunk(type, payload, length); result != frOk)
            return result;
        if (type == ctStrongStreamHeader)
            return frOk;
    }
}

int TStrongReader::CheckBoundChunk(uint16_t type, const uint8_t* payload, uint32_t length)
{
    if (!SeenFileHeader && type != ctFileHeader)
        return frReadError;
    switch (type) {
    case ctFileHeader:
        if (SeenFileHeader || length < FileHeaderSize || payload[3] != StrongProtectionByte)
            return frReadError;
        Encoding = Get16(payload + 4); // checked once the first record proves it genuine
        SeenFileHeader = true;
        return frOk;
    case ctStrongKeyDerivation: {
        if (SeenKeyDerivation || length < KeyDerivationSize || Get16(payload) != Argon2id13
            || Get16(payload + 12) != TKStrongCipher::SaltSize)
            return frReadError;
        const TKeyCosts costs { Get32(payload + 4), Get32(payload + 8), Get16(payload + 2) };
        if (!costs.Sane())
            return frReadError;
        File.KeyCosts = costs;
        std::memcpy(Salt, payload + 16, sizeof Salt);
        SeenKeyDerivation = true;
        return frOk;
    }
    case ctStrongStreamHeader:
        if (!SeenKeyDerivation || length != sizeof StreamHeader)
            return frReadError;
        std::memcpy(StreamHeader, payload, sizeof StreamHeader);
        return frOk;
    case ctEnd:
        return frReadError;
    default:
        return frOk; // bound like the rest, so a later writer may add chunks here
    }
}

bool TStrongReader::AskPassword()
{
    std::string entered;
    const bool given = File.AskPassword && File.AskPassword(entered) && !entered.empty();
    File.Password = given ? std::string_view(entered) : std::string_view();
    WipeBytes(entered.data(), entered.size());
    return given;
}

// Nothing may stand between the records: a chunk there would not be authenticated. Each record
// is read together with the chunk header after it, so the file is read in one call a record.
int TStrongReader::ReadRecords()
{
    uint8_t chunk[8];
    if (!In.Read(chunk, sizeof chunk))
        return frReadError;
    for (bool first = true;; first = false) {
        if (Get16(chunk) != StrongChunkTag || Get16(chunk + 2) != ctStrongRecord)
            return frReadError;
        const uint32_t length = Get32(chunk + 4);
        if (length < TKStrongCipher::TagSize || length > MaxSealed
            || !In.Read(Sealed.get(), length + sizeof chunk))
            return frReadError;
        std::memcpy(chunk, Sealed.get() + length, sizeof chunk);
        std::memmove(Plain.get(), Plain.get() + PlainStart, PlainEnd - PlainStart);
        PlainEnd -= PlainStart;
        PlainStart = 0;
        bool final = false;
        if (!Cipher.Open({ Sealed.get(), length }, Associated, Plain.get() + PlainEnd, final))
            return first ? frBadPassword : frReadError; // at the first record, the key is wrong
        PlainEnd += length - TKStrongCipher::TagSize;
        if (first && Encoding != Windows1252)
            return frNewerVersion; // genuine, but written for another text encoding
        TakeNotes();
        if (final)
            return PlainStart == PlainEnd && IsEndChunk(chunk) && In.AtEnd() ? frOk : frReadError;
    }
}

void TStrongReader::TakeNotes()
{
    const uint8_t* p = Plain.get();
    while (PlainEnd - PlainStart >= 4) {
        const size_t titleLength = Get16(p + PlainStart);
        const size_t textLength = Get16(p + PlainStart + 2);
        if (PlainEnd - PlainStart < 4 + titleLength + textLength)
            return;
        const char* title = reinterpret_cast<const char*>(p + PlainStart + 4);
        auto note = std::make_unique<TVelNote>(
            std::string(title, titleLength), std::string(title + titleLength, textLength));
        File.Notes.Add(std::move(note));
        PlainStart += 4 + titleLength + textLength;
        Progress->Update(++Count);
    }
}

class TStrongWriter {
public:
    TStrongWriter(TVelFile& file, TKFileBuf& buf)
        : File(file)
        , Buf(buf)
    {
    }

    [[nodiscard]] bool Write();

private:
    bool Begin();
    bool Append(const void* bytes, size_t n);
    bool Seal(bool final);
    bool Flush();

    static constexpr size_t OutputSize = 4 * (8 + MaxSealed);

    TVelFile& File;
    TKFileBuf& Buf;
    TKStrongCipher Cipher;
    std::vector<uint8_t> Associated;
    TPlainBuffer Plain { StrongRecordSize };
    size_t Used = 0;
    // Sealed records gather here so that the file gets few, large writes.
    std::unique_ptr<uint8_t[]> Out = std::make_unique<uint8_t[]>(OutputSize);
    size_t OutUsed = 0;
};

bool TStrongWriter::Write()
{
    TKProgress progress("Writing", File.ToWrite.size());
    progress.Update(0);
    if (!Begin())
        return false;
    uint32_t written = 0;
    const auto last = File.ToWrite.end();
    for (auto it = File.ToWrite.begin(); it != last; ++it) {
        // Notes lie scattered on the heap; fetch the next ones early so the copy does not wait.
        if (last - it > 4)
            __builtin_prefetch(it[4]);
        if (last - it > 1)
            __builtin_prefetch(it[1]->Text().data());
        const std::string& title = (*it)->Title();
        const std::string& text = (*it)->Text();
        uint8_t lengths[4];
        Put16(Put16(lengths, static_cast<uint16_t>(title.size())),
            static_cast<uint16_t>(text.size()));
        if (!Append(lengths, sizeof lengths) || !Append(title.data(), title.size())
            || !Append(text.data(), text.size()))
            return false;
        progress.Update(++written);
    }
    return Seal(true); // and the end chunk
}

// Derives the key under a fresh salt, then writes the chunks the records are bound to.
bool TStrongWriter::Begin()
{
    uint8_t salt[TKStrongCipher::SaltSize];
    TKStrongCipher::RandomSalt(salt);
    if (!Cipher.DeriveKey(File.Password, salt, File.KeyCosts))
        return false;
    const TKeyCosts& costs = File.KeyCosts;
    Associated.resize(sizeof Header + 8 + FileHeaderSize + 8 + KeyDerivationSize + 8
        + TKStrongCipher::HeaderSize);
    std::memcpy(Associated.data(), Header, sizeof Header);
    uint8_t* p = PutChunkHeader(Associated.data() + sizeof Header, ctFileHeader, FileHeaderSize);
    p = Put16(p, 0);
    *p++ = 0;
    *p++ = StrongProtectionByte;
    p = Put16(Put16(p, Windows1252), 0);
    p = PutChunkHeader(p, ctStrongKeyDerivation, KeyDerivationSize);
    p = Put16(Put16(p, Argon2id13), static_cast<uint16_t>(costs.Lanes));
    p = Put32(Put32(p, costs.Passes), costs.MemoryKiB);
    p = Put16(Put16(p, TKStrongCipher::SaltSize), 0);
    p = std::copy(std::begin(salt), std::end(salt), p);
    p = PutChunkHeader(p, ctStrongStreamHeader, TKStrongCipher::HeaderSize);
    Cipher.BeginWrite(
        std::span<uint8_t, TKStrongCipher::HeaderSize>(p, TKStrongCipher::HeaderSize));
    const auto n = static_cast<std::streamsize>(Associated.size());
    return Buf.sputn(reinterpret_cast<const char*>(Associated.data()), n) == n;
}

bool TStrongWriter::Append(const void* bytes, size_t n)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        const size_t take = std::min(n, StrongRecordSize - Used);
        std::memcpy(Plain.get() + Used, from, take);
        Used += take;
        from += take;
        n -= take;
        if (Used == StrongRecordSize && !Seal(false))
            return false;
    }
    return true;
}

bool TStrongWriter::Seal(bool final)
{
    const auto sealed = static_cast<uint32_t>(Used + TKStrongCipher::TagSize);
    const size_t needed = 8 + sealed + (final ? 8 : 0); // the end chunk follows the final one
    if (OutUsed + needed > OutputSize && !Flush())
        return false;
    uint8_t* p = PutChunkHeader(Out.get() + OutUsed, ctStrongRecord, sealed);
    Cipher.Seal({ Plain.get(), Used }, Associated, final, p);
    OutUsed += 8 + sealed;
    Used = 0;
    if (final) {
        PutChunkHeader(Out.get() + OutUsed, ctEnd, 0);
        OutUsed += 8;
        return Flush();
    }
    return true;
}

bool TStrongWriter::Flush()
{
    const auto n = static_cast<std::streamsize>(OutUsed);
    OutUsed = 0;
    return Buf.sputn(reinterpret_cast<const char*>(Out.get()), n) == n;
}

} // namespace

bool IsStrongHeader(std::span<const char, 6> header)
{
    return std::equal(header.begin(), header.end(), std::begin(Header));
}

int ReadStrongNative(TVelFile& file, TKFileBuf& buf)
{
    return TStrongReader(file, buf).Read();
}

bool WriteStrongNative(TVelFile& file, TKFileBuf& buf)
{
    return TStrongWriter(file, buf).Write();
}
