// The version-6 native file, after its 6-byte header (all numbers little-endian):
//
//   file header chunk (1001, 8):  0 reserved (2), 0 reserved (1), protection 2 (1),
//                                 text encoding 1252 or 65001 (2), 0 reserved (2)
//   key derivation chunk (1003):  algorithm 2 = Argon2id v1.3 (2), lanes (2), passes (4),
//                                 memory in KiB (4), salt length 16 (2), 0 (2), salt
//   stream header chunk (1004):   the 24-byte header of the secret stream
//   record chunks (1005):         sealed records of at most 64 KiB of plain bytes; the last is
//                                 marked final
//   end chunk (0, 0)              and nothing after it
//
// The plain bytes of the records, taken together, are the notes in list order, each as title
// length (2), text length (2), title, text, in Windows-1252 (1252) or UTF-8 (65001); a note
// may run on from one record into the next.
// The note count stays inside, so the clear bytes tell no more than the file's size.
#include "formats/StrongFormat.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/LittleEndian.h"
#include "formats/TKFileBuf.h"
#include "formats/TKProgress.h"
#include "formats/TKStrongCipher.h"
#include "formats/TVelFile.h"
#include "platform/CodePage.h"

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

// Slots handed in order between two threads, round a ring of Count: the producer fills slot n
// once the consumer has given slot n - Count back, the consumer takes slot n once it is filled.
// Either side may stop the ring; the other then stops waiting.
class TSlotRing {
public:
    static constexpr size_t Count = 8;

    // The producer's wait for slot n to be free; false once the ring is stopped.
    bool WaitFree(size_t n)
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Stopped || n < GivenUpTo + Count; });
        return !Stopped;
    }
    void Filled(size_t n) { Set(FilledUpTo, n + 1); }
    // The consumer's wait for slot n to be filled; false once the ring is stopped.
    bool WaitFilled(size_t n)
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Stopped || n < FilledUpTo; });
        return !Stopped;
    }
    void Given(size_t n) { Set(GivenUpTo, n + 1); }
    // The producer's look at, and wait for, the slots given back so far.
    size_t GivenCount()
    {
        std::lock_guard lock(Lock);
        return GivenUpTo;
    }
    bool WaitGiven(size_t n)
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Stopped || n < GivenUpTo; });
        return !Stopped;
    }
    // A third stage, after the consumer: slot n is done with for good.
    void Done(size_t n) { Set(DoneUpTo, n + 1); }
    bool WaitDone(size_t n)
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Stopped || n < DoneUpTo; });
        return !Stopped;
    }
    void Stop()
    {
        {
            std::lock_guard lock(Lock);
            Stopped = true;
        }
        Changed.notify_all();
    }

private:
    void Set(size_t& counter, size_t value)
    {
        {
            std::lock_guard lock(Lock);
            counter = value;
        }
        Changed.notify_all();
    }

    std::mutex Lock;
    std::condition_variable Changed;
    size_t FilledUpTo = 0;
    size_t GivenUpTo = 0;
    size_t DoneUpTo = 0;
    bool Stopped = false;
};

// A thread that is stopped and joined before its owner's state goes, whichever way the owner
// leaves. Starting may fail when the system has no thread to give; the owner then does the
// work itself.
class TWorker {
public:
    explicit TWorker(TSlotRing& ring)
        : Ring(ring)
    {
    }
    ~TWorker() { Stop(); }

    bool Start(void (*work)(void*), void* owner)
    {
        try {
            Thread = std::thread(work, owner);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    bool Running() const { return Thread.joinable(); }
    // Waits for the work to end by itself.
    void Join()
    {
        if (Thread.joinable())
            Thread.join();
    }
    void Stop()
    {
        if (!Thread.joinable())
            return;
        Ring.Stop();
        Thread.join();
    }

private:
    TSlotRing& Ring;
    std::thread Thread;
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
    uint64_t BytesLeft() const { return Left; }

private:
    TKFileBuf& Buf;
    uint64_t Left;
};

// The records are read and opened ahead of the notes by a few worker threads: each in turn reads
// the next record into a slot of its own (one read call a record), then checks and decrypts it
// in place beside the others, while the reader takes the notes of the records in file order. A
// record's stream state is guessed before the one ahead of it is opened (moved on by that one's
// stored tag); a record opened under a wrong guess is opened again in order, under the true
// state. A note cut short at the end of one record is copied in before the plain bytes of the
// next, so every note is taken from one run of bytes.
constexpr size_t ReadPlainAt = (MaxNote + 63) / 64 * 64; // room for a note cut short
constexpr size_t ReadSlotSize = ReadPlainAt - 1 + MaxSealed + 8; // record, next chunk header
constexpr size_t ReadSlotCount = 16;
constexpr size_t MaxOpeners = 4;
constexpr size_t StateSize = TKStrongCipher::StateSize;

class TStrongReader {
public:
    TStrongReader(TVelFile& file, TKFileBuf& buf)
        : File(file)
        , In(buf)
    {
    }
    ~TStrongReader() { StopOpeners(); }

    int Read()
    {
        int result = frReadError;
        try {
            result = ReadAll();
        } catch (...) {
            StopOpeners();
            File.Notes.Flush();
            throw;
        }
        StopOpeners();
        if (result != frOk)
            File.Notes.Flush();
        return result;
    }

private:
    // What was found in a record; filled in before the record is marked ready.
    struct TRecord {
        int Result = frOk; // of reading it; opening it is Opened
        size_t Length = 0; // sealed, at ReadPlainAt - 1
        bool Opened = false; // under the state guessed for it
        bool Final = false;
        bool EndAfter = false; // the end chunk, and nothing after it
    };

    int ReadAll();
    int ReadBound();
    int CheckBoundChunk(uint16_t type, const uint8_t* payload, uint32_t length);
    bool AskPassword();
    int ReadRecords();
    bool StartOpeners();
    void StopOpeners();
    bool ReadRecord(size_t n);
    void OpenRecord(size_t n);
    void Open();
    size_t TakeNotes(const uint8_t* p, size_t n);
    uint8_t* Slot(size_t n) const { return Slots.get() + n % ReadSlotCount * ReadSlotSize; }
    uint8_t* Sealed(size_t n) const { return Slot(n) + ReadPlainAt - 1; }
    // The guarded stream states: before and after each slot's record, the next record's guess,
    // and the true state before the record whose notes are taken next.
    uint8_t* Before(size_t n) const { return States + n % ReadSlotCount * 2 * StateSize; }
    uint8_t* After(size_t n) const { return Before(n) + StateSize; }
    uint8_t* Guess() const { return States + ReadSlotCount * 2 * StateSize; }
    uint8_t* TrueState() const { return Guess() + StateSize; }

    TVelFile& File;
    TStrongInput In;
    TKStrongCipher Cipher;
    std::vector<uint8_t> Associated { Header, Header + sizeof Header };
    uint16_t Encoding = 0;
    uint8_t Salt[TKStrongCipher::SaltSize] = {};
    uint8_t StreamHeader[TKStrongCipher::HeaderSize] = {};
    bool SeenFileHeader = false;
    bool SeenKeyDerivation = false;
    TPlainBuffer Slots { ReadSlotCount * ReadSlotSize };
    TSecret StateBytes;
    uint8_t* States = nullptr; // in StateBytes
    TRecord Records[ReadSlotCount];
    uint32_t Count = 0;
    std::unique_ptr<TKProgress> Progress;
    // Shared with the openers. Under InputLock, held by one opener at a time while it reads: In,
    // NextChunk, the guess, NextRead, InputEnded. Under Lock: which records are ready, TakenUpTo
    // and who waits for them.
    std::mutex InputLock;
    uint8_t NextChunk[8] = {}; // the chunk header after the last record read
    size_t NextRead = 0; // the record read next
    bool InputEnded = false; // a record could not be read
    std::mutex Lock;
    std::condition_variable RecordReady, SlotFree;
    size_t Ready[ReadSlotCount] = {}; // one more than the number of the last record ready there
    size_t TakenUpTo = 0; // the records before it are done with, their slots free
    size_t Awaited = SIZE_MAX; // the record the reader waits for
    bool SlotAwaited = false;
    std::atomic<bool> Stopped = false;
    std::vector<std::thread> Openers;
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
    Progress = std::make_unique<TKProgress>(File.Status, "Notes Read", 0);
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

// Nothing may stand between the records: a chunk there would not be authenticated. The notes
// are taken in file order, and the first record that fails decides the result, so the outcome
// is the same whether or not the openers run ahead.
int TStrongReader::ReadRecords()
{
    States = StateBytes.Reserve((ReadSlotCount + 1) * 2 * StateSize);
    Cipher.CopyState(Guess());
    Cipher.CopyState(TrueState());
    if (!In.Read(NextChunk, sizeof NextChunk))
        return frReadError;
    // With a single record there is nothing to overlap; it is opened here, as is everything
    // when no thread can be had.
    const bool ahead = In.BytesLeft() > MaxSealed + sizeof NextChunk && StartOpeners();
    const uint8_t* cut = nullptr; // a note cut short at the end of the last record
    size_t cutLength = 0;
    for (size_t n = 0;; ++n) {
        TRecord& record = Records[n % ReadSlotCount];
        if (ahead) {
            std::unique_lock lock(Lock);
            Awaited = n;
            RecordReady.wait(lock, [&] { return Ready[n % ReadSlotCount] == n + 1; });
            Awaited = SIZE_MAX;
        } else {
            if (ReadRecord(n))
                OpenRecord(n);
        }
        if (record.Result != frOk)
            return record.Result;
        if (std::memcmp(Before(n), TrueState(), StateSize) != 0) {
            std::memcpy(Before(n), TrueState(), StateSize);
            OpenRecord(n);
        }
        if (!record.Opened)
            return n == 0 ? frBadPassword : frReadError; // at the first record, the key is wrong
        std::memcpy(TrueState(), After(n), StateSize);
        if (n == 0 && Encoding != Windows1252 && Encoding != Utf8Text)
            return frNewerVersion; // genuine, but written for another text encoding
        if (n == 0)
            File.Storage = Encoding == Utf8Text ? TTextStorage::Utf8 : TTextStorage::Windows1252;
        uint8_t* start = Slot(n) + ReadPlainAt - cutLength;
        if (cutLength > 0)
            std::memcpy(start, cut, cutLength);
        if (ahead && n > 0) {
            std::unique_lock lock(Lock);
            TakenUpTo = n;
            if (SlotAwaited) {
                lock.unlock();
                SlotFree.notify_one();
            }
        }
        const size_t length = cutLength + record.Length - TKStrongCipher::TagSize;
        const size_t taken = TakeNotes(start, length);
        cut = start + taken;
        cutLength = length - taken;
        if (record.Final)
            return cutLength == 0 && record.EndAfter ? frOk : frReadError;
    }
}

bool TStrongReader::StartOpeners()
{
    const size_t wanted
        = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, MaxOpeners + 1) - 1;
    for (size_t i = 0; i < wanted; ++i) {
        try {
            Openers.emplace_back(&TStrongReader::Open, this);
        } catch (const std::system_error&) {
            break;
        }
    }
    return !Openers.empty();
}

void TStrongReader::StopOpeners()
{
    {
        std::lock_guard lock(Lock);
        Stopped = true;
    }
    SlotFree.notify_all();
    for (std::thread& opener : Openers)
        opener.join();
    Openers.clear();
}

// Reads record n with the chunk header after it into its slot, and moves the guess on past it.
// False when no record can be read here; the input then ends.
bool TStrongReader::ReadRecord(size_t n)
{
    TRecord& record = Records[n % ReadSlotCount];
    record = {};
    record.Result = frReadError;
    InputEnded = true;
    if (Get16(NextChunk) != StrongChunkTag || Get16(NextChunk + 2) != ctStrongRecord)
        return false;
    const uint32_t length = Get32(NextChunk + 4);
    uint8_t* sealed = Sealed(n);
    if (length < TKStrongCipher::TagSize || length > MaxSealed
        || !In.Read(sealed, length + sizeof NextChunk))
        return false;
    std::memcpy(NextChunk, sealed + length, sizeof NextChunk);
    InputEnded = false;
    record.Result = frOk;
    record.Length = length;
    record.EndAfter = IsEndChunk(NextChunk) && In.AtEnd();
    std::memcpy(Before(n), Guess(), StateSize);
    TKStrongCipher::PassRecord(Guess(), { sealed, length });
    return true;
}

// Opens record n in place under the state before it: the plain bytes land at ReadPlainAt, one
// byte after the sealed record's start.
void TStrongReader::OpenRecord(size_t n)
{
    TRecord& record = Records[n % ReadSlotCount];
    std::memcpy(After(n), Before(n), StateSize);
    record.Opened = TKStrongCipher::OpenAt(
        After(n), { Sealed(n), record.Length }, Associated, Sealed(n) + 1, record.Final);
}

// An opener's loop: read the next record while holding the input, open it without. The one
// holding the input waits for the record's slot to be free; the others wait for the input.
void TStrongReader::Open()
{
    for (;;) {
        std::unique_lock input(InputLock);
        if (Stopped || InputEnded)
            return;
        const size_t n = NextRead;
        {
            std::unique_lock lock(Lock);
            SlotAwaited = true;
            SlotFree.wait(lock, [&] { return Stopped || n < TakenUpTo + ReadSlotCount; });
            SlotAwaited = false;
            if (Stopped)
                return;
        }
        ++NextRead;
        const bool read = ReadRecord(n);
        input.unlock();
        if (read)
            OpenRecord(n);
        std::unique_lock lock(Lock);
        Ready[n % ReadSlotCount] = n + 1;
        if (Awaited == n) {
            lock.unlock();
            RecordReady.notify_one();
        }
    }
}

// Takes the whole notes at the start of p's n bytes; returns how many bytes they held.
size_t TStrongReader::TakeNotes(const uint8_t* p, size_t n)
{
    size_t at = 0;
    while (n - at >= 4) {
        const size_t titleLength = Get16(p + at);
        const size_t textLength = Get16(p + at + 2);
        if (n - at < 4 + titleLength + textLength)
            break;
        const char* title = reinterpret_cast<const char*>(p + at + 4);
        std::string titleBytes, textBytes;
        if (Encoding == Utf8Text) {
            titleBytes.assign(title, titleLength);
            textBytes.assign(title + titleLength, textLength);
        } else {
            AppendCp1252AsUtf8(titleBytes, { title, titleLength });
            AppendCp1252AsUtf8(textBytes, { title + titleLength, textLength });
        }
        auto note = std::make_unique<TVelNote>(std::move(titleBytes), std::move(textBytes));
        File.Notes.Add(std::move(note));
        at += 4 + titleLength + textLength;
        Progress->Update(++Count);
    }
    return at;
}

// The notes are laid out as the file will hold them, four records to a slot: chunk header, a
// byte for the sealed record's tag, the plain bytes, room for the authentication. While the
// writer lays out one slot, a worker thread seals the records of the last one in place and a
// second one writes the sealed slots, one call a slot. Should the second thread not start, the
// writer writes the sealed slots itself between its slots.
constexpr size_t RecordsPerSlot = 4;
constexpr size_t RecordSpan = 8 + MaxSealed;
constexpr size_t WriteSlotSize = RecordsPerSlot * RecordSpan + 8; // and the end chunk

class TStrongWriter {
public:
    TStrongWriter(TVelFile& file, TKFileBuf& buf)
        : File(file)
        , Buf(buf)
    {
    }

    [[nodiscard]] bool Write()
    {
        try {
            const bool written = WriteAll();
            Worker.Stop();
            Output.Stop();
            return written;
        } catch (...) {
            Worker.Stop();
            Output.Stop();
            throw;
        }
    }

private:
    // What the writer laid out in a slot (the last record may be short, and final), and what
    // sealing made of it.
    struct TLayout {
        size_t Records = 0;
        size_t LastLength = 0;
        bool Final = false;
        size_t SealedBytes = 0;
    };

    bool WriteAll();
    bool Begin();
    bool Append(const void* bytes, size_t n);
    bool EndRecord(bool final);
    void SealSlot(size_t n);
    bool WriteSealed(size_t upTo);
    bool WriteSlot(size_t n);
    static void Work(void* writer);
    static void WriteWork(void* writer);
    uint8_t* Slot(size_t n) const { return Slots.get() + n % TSlotRing::Count * WriteSlotSize; }
    uint8_t* PlainOf(size_t record) const { return Slot(Current) + record * RecordSpan + 9; }

    TVelFile& File;
    TKFileBuf& Buf;
    TKStrongCipher Cipher;
    std::vector<uint8_t> Associated;
    TPlainBuffer Slots { TSlotRing::Count * WriteSlotSize };
    TLayout Layouts[TSlotRing::Count];
    size_t Current = 0; // the slot being laid out
    size_t Written = 0; // slots written
    uint8_t* Plain = nullptr; // the record being laid out, in the current slot
    size_t Used = 0;
    bool Ahead = false; // the worker seals
    bool WritesAhead = false; // and the output thread writes
    std::atomic<bool> Failed = false; // a write of the output thread
    TSlotRing Ring; // filled: laid out; given back: sealed; done: written
    TWorker Worker { Ring }; // last: stopped before the rest goes
    TWorker Output { Ring };
};

bool TStrongWriter::WriteAll()
{
    TKProgress progress(File.Status, "Writing", File.ToWrite.size());
    progress.Update(0);
    if (!Begin())
        return false;
    uint32_t written = 0;
    const bool utf8 = File.Storage == TTextStorage::Utf8;
    // A note's Windows-1252 bytes, for a file marked 1252: plain text, wiped whenever the buffer
    // is left for a larger one, and when the writer ends.
    std::string stored;
    struct TWipeOnExit {
        std::string& Bytes;
        ~TWipeOnExit() { WipeBytes(Bytes.data(), Bytes.size()); }
    } wipe { stored };
    const auto last = File.ToWrite.end();
    for (auto it = File.ToWrite.begin(); it != last; ++it) {
        // Notes lie scattered on the heap; fetch the next ones early so the copy does not wait.
        if (last - it > 4)
            __builtin_prefetch(it[4]);
        if (last - it > 1)
            __builtin_prefetch(it[1]->Text().data());
        std::string_view title = (*it)->Title();
        std::string_view text = (*it)->Text();
        if (!utf8) {
            // Found to fit before the file was opened.
            if (title.size() + text.size() > stored.size()) {
                WipeBytes(stored.data(), stored.size());
                stored.assign(title.size() + text.size(), '\0');
            }
            char* split = CopyUtf8AsCp1252(title, stored.data());
            char* end = CopyUtf8AsCp1252(text, split);
            title = { stored.data(), static_cast<size_t>(split - stored.data()) };
            text = { split, static_cast<size_t>(end - split) };
        }
        uint8_t lengths[4];
        Put16(Put16(lengths, static_cast<uint16_t>(title.size())),
            static_cast<uint16_t>(text.size()));
        if (!Append(lengths, sizeof lengths) || !Append(title.data(), title.size())
            || !Append(text.data(), text.size()))
            return false;
        progress.Update(++written);
    }
    if (!EndRecord(true))
        return false;
    Worker.Join();
    Output.Join(); // both end after the final slot
    return !Failed;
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
    p = Put16(Put16(p, File.Storage == TTextStorage::Utf8 ? Utf8Text : Windows1252), 0);
    p = PutChunkHeader(p, ctStrongKeyDerivation, KeyDerivationSize);
    p = Put16(Put16(p, Argon2id13), static_cast<uint16_t>(costs.Lanes));
    p = Put32(Put32(p, costs.Passes), costs.MemoryKiB);
    p = Put16(Put16(p, TKStrongCipher::SaltSize), 0);
    p = std::copy(std::begin(salt), std::end(salt), p);
    p = PutChunkHeader(p, ctStrongStreamHeader, TKStrongCipher::HeaderSize);
    Cipher.BeginWrite(
        std::span<uint8_t, TKStrongCipher::HeaderSize>(p, TKStrongCipher::HeaderSize));
    const auto n = static_cast<std::streamsize>(Associated.size());
    Plain = PlainOf(0);
    return Buf.sputn(reinterpret_cast<const char*>(Associated.data()), n) == n;
}

bool TStrongWriter::Append(const void* bytes, size_t n)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        const size_t take = std::min(n, StrongRecordSize - Used);
        std::memcpy(Plain + Used, from, take);
        Used += take;
        from += take;
        n -= take;
        if (Used == StrongRecordSize && !EndRecord(false))
            return false;
    }
    return true;
}

// A record is full (or the last). A slot of four, or with the final record, goes to be sealed;
// then the writer writes what is sealed and waits only when the next slot is not yet free. The
// worker starts with the first full slot, so a small document is sealed and written here.
bool TStrongWriter::EndRecord(bool final)
{
    TLayout& layout = Layouts[Current % TSlotRing::Count];
    layout.LastLength = Used;
    layout.Final = final;
    ++layout.Records;
    Used = 0;
    if (layout.Records < RecordsPerSlot && !final) {
        Plain = PlainOf(layout.Records);
        return true;
    }
    if (!Ahead && !final) {
        Ahead = Worker.Start(&TStrongWriter::Work, this);
        WritesAhead = Ahead && Output.Start(&TStrongWriter::WriteWork, this);
    }
    const size_t full = Current++;
    if (WritesAhead) {
        Ring.Filled(full);
        if (final)
            return true; // the threads end with it, and may still hold the next slot
        if (Current >= TSlotRing::Count && !Ring.WaitDone(Current - TSlotRing::Count))
            return false; // a write failed and stopped the ring
    } else if (Ahead) {
        Ring.Filled(full);
        const size_t needed
            = final ? Current : Current + 1 - std::min(Current + 1, TSlotRing::Count);
        if (!WriteSealed(needed))
            return false;
    } else {
        SealSlot(full);
        if (!WriteSlot(full))
            return false;
    }
    Layouts[Current % TSlotRing::Count] = {};
    Plain = PlainOf(0);
    return true;
}

// Seals the records of slot n in place, with the end chunk after the final one.
void TStrongWriter::SealSlot(size_t n)
{
    TLayout& layout = Layouts[n % TSlotRing::Count];
    uint8_t* const start = Slot(n);
    uint8_t* p = start;
    for (size_t i = 0; i < layout.Records; ++i) {
        const bool last = i + 1 == layout.Records;
        const size_t length = last ? layout.LastLength : StrongRecordSize;
        const auto sealed = static_cast<uint32_t>(length + TKStrongCipher::TagSize);
        PutChunkHeader(p, ctStrongRecord, sealed);
        Cipher.Seal({ p + 9, length }, Associated, last && layout.Final, p + 8);
        p += 8 + sealed;
    }
    if (layout.Final)
        p = PutChunkHeader(p, ctEnd, 0);
    layout.SealedBytes = static_cast<size_t>(p - start);
}

// Writes every slot the worker has sealed, and waits for those before upTo.
bool TStrongWriter::WriteSealed(size_t upTo)
{
    for (;;) {
        const size_t sealed = Ring.GivenCount();
        if (Written >= sealed && Written >= upTo)
            return true;
        if (Written >= sealed)
            (void)Ring.WaitGiven(Written); // only this side stops the ring
        if (!WriteSlot(Written))
            return false;
    }
}

bool TStrongWriter::WriteSlot(size_t n)
{
    ++Written;
    const auto bytes = static_cast<std::streamsize>(Layouts[n % TSlotRing::Count].SealedBytes);
    return Buf.sputn(reinterpret_cast<const char*>(Slot(n)), bytes) == bytes;
}

void TStrongWriter::WriteWork(void* writer)
{
    auto& self = *static_cast<TStrongWriter*>(writer);
    for (size_t n = 0; self.Ring.WaitGiven(n); ++n) {
        if (!self.WriteSlot(n)) {
            self.Failed = true;
            self.Ring.Stop();
            return;
        }
        const bool final = self.Layouts[n % TSlotRing::Count].Final;
        self.Ring.Done(n);
        if (final)
            return;
    }
}

void TStrongWriter::Work(void* writer)
{
    auto& self = *static_cast<TStrongWriter*>(writer);
    for (size_t n = 0; self.Ring.WaitFilled(n); ++n) {
        self.SealSlot(n);
        const bool final = self.Layouts[n % TSlotRing::Count].Final;
        self.Ring.Given(n);
        if (final)
            return;
    }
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
