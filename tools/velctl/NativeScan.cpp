#include "tools/velctl/NativeScan.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/ProtectionMemory.h"
#include "formats/LittleEndian.h"
#include "formats/NativeLayout.h"
#include "model/TitleOrder.h"
#include "platform/CodePage.h"
#include "platform/Crc32.h"
#include "platform/OsFile.h"
#include "tools/velctl/NotesFile.h"

namespace {

// The chunked layout as the native reader reads it (formats/NativeFormat.cpp).
using namespace NativeLayout;
using LittleEndian::Get16;
using LittleEndian::Get32;

// A mapped file that another program cuts short raises SIGBUS when its lost pages are read.
// velctl then ends as a failed read, with a message, instead of dying of the signal.
void FileCutShort(int)
{
    static constexpr char Text[] = "velctl: the file was cut short while it was read\n";
    (void)!::write(STDERR_FILENO, Text, sizeof Text - 1);
    ::_exit(1);
}

void CatchCutShort()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = FileCutShort;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

// The UTF-8 of every Windows-1252 byte, in the low bytes of a word stored whole each time.
struct TUtf8Entry {
    uint32_t Bytes;
    uint32_t Length;
};

const TUtf8Entry* Utf8Table()
{
    static const auto table = [] {
        std::array<TUtf8Entry, 256> t {};
        for (unsigned c = 0; c < 256; ++c) {
            const std::string utf8 = Utf8Character(Cp1252ToUnicode(static_cast<unsigned char>(c)));
            unsigned char bytes[4] = {};
            std::memcpy(bytes, utf8.data(), utf8.size());
            std::memcpy(&t[c].Bytes, bytes, 4);
            t[c].Length = static_cast<uint32_t>(utf8.size());
        }
        return t;
    }();
    return table.data();
}

// Room CopyAsUtf8 may write for n bytes: three each, and the last word stored whole.
constexpr size_t Utf8Room(size_t n)
{
    return 3 * n + 4;
}

// Writes the UTF-8 of bytes at out, which has Utf8Room of them; returns the end. Words of
// ASCII are copied as they are, the rest byte by byte through the table without branches.
char* CopyAsUtf8(std::string_view bytes, char* out)
{
    const TUtf8Entry* table = Utf8Table();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = in + bytes.size();
    const auto step = [&] {
        const TUtf8Entry& e = table[*in++];
        std::memcpy(out, &e.Bytes, 4);
        out += e.Length;
    };
    while (end - in >= 8) {
        uint64_t w;
        std::memcpy(&w, in, 8);
        if ((w & 0x8080808080808080ULL) == 0) {
            std::memcpy(out, in, 8);
            in += 8;
            out += 8;
            continue;
        }
        for (int k = 0; k < 8; ++k)
            step();
    }
    while (in < end)
        step();
    return out;
}

bool IsAscii(std::string_view bytes)
{
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        high |= w;
    }
    for (; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

} // namespace

TNativeScan::~TNativeScan()
{
    if (Map)
        ::munmap(Map, MapSize);
    ReleaseArenas();
}

bool TNativeScan::Open(const std::string& path, TParts parts)
{
    if (Map)
        ::munmap(Map, MapSize);
    Map = nullptr;
    Views.clear();
    Later.clear();
    ReleaseArenas();
    // A plain file remembered as saved encrypted may have been swapped; the document warns of it.
    if (const std::optional<TProtectionLevel> level = RememberedProtection(path);
        level && *level != TProtectionLevel::None)
        return false;
    const int fd = OpenRegularForReading(path);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    void* map = regular ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                    MAP_PRIVATE | MAP_POPULATE, fd, 0)
                        : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    CatchCutShort();
    Map = map;
    MapSize = static_cast<size_t>(st.st_size);
    ::madvise(Map, MapSize, MADV_SEQUENTIAL);
    if (Walk(static_cast<const char*>(Map), MapSize, parts))
        return true;
    Views.clear();
    Later.clear();
    ReleaseArenas();
    return false;
}

bool TNativeScan::AsUtf8(std::string_view& field)
{
    const std::string_view cp1252 = field;
    if (IsAscii(cp1252))
        return true;
    // Large arenas in huge pages where the system has them: the kernel faults and clears
    // them a few times instead of at every small page.
    static constexpr size_t ArenaSize = size_t { 64 } << 20;
    const size_t room = Utf8Room(cp1252.size());
    if (room > ArenaLeft) {
        const size_t size = std::max(room, ArenaSize);
        void* arena
            = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (arena == MAP_FAILED)
            return false;
        ::madvise(arena, size, MADV_HUGEPAGE);
        Arenas.push_back({ arena, size });
        ArenaAt = static_cast<char*>(arena);
        ArenaLeft = size;
    }
    char* const start = ArenaAt;
    ArenaAt = CopyAsUtf8(cp1252, start);
    ArenaLeft -= static_cast<size_t>(ArenaAt - start);
    field = { start, static_cast<size_t>(ArenaAt - start) };
    return true;
}

std::string_view TNativeScan::Text(size_t note, std::string& scratch) const
{
    const std::string_view stored = Later[note];
    if (Unicode || IsAscii(stored))
        return stored;
    scratch.resize(Utf8Room(stored.size()));
    return { scratch.data(),
        static_cast<size_t>(CopyAsUtf8(stored, scratch.data()) - scratch.data()) };
}

void TNativeScan::ReleaseArenas()
{
    for (const auto& [arena, size] : Arenas)
        ::munmap(arena, size);
    Arenas.clear();
    ArenaAt = nullptr;
    ArenaLeft = 0;
}

// Version 7 holds UTF-8 as it is; version 5 holds Windows-1252, which is the notes' UTF-8
// wherever it is ASCII and is converted elsewhere.
bool TNativeScan::Walk(const char* data, size_t size, TParts parts)
{
    size_t at = 0;
    auto take = [&](size_t n) -> const char* {
        if (n > size - at)
            return nullptr;
        const char* p = data + at;
        at += n;
        return p;
    };
    const char* header = take(6);
    if (!header || Get16(header) != ChunkedMagic || Get16(header + 2) != FormatNumber)
        return false;
    const uint16_t version = Get16(header + 4);
    if (version > VersionNumber && version != UnicodeVersion)
        return false;
    const bool unicode = version == UnicodeVersion;
    Unicode = unicode;
    const uint16_t tag = unicode ? UnicodeChunkTag : ChunkTag;
    for (;;) {
        const char* chunk = take(8);
        if (!chunk || Get16(chunk) != tag)
            return false;
        const uint16_t type = Get16(chunk + 2);
        const uint32_t length = Get32(chunk + 4);
        if (type == ctEnd)
            return true;
        if (type == ctFileHeader) {
            const uint32_t fields = unicode ? UnicodeFileHeaderSize : 4;
            const char* payload = length >= fields ? take(fields) : nullptr;
            if (!payload || payload[3] != 0) // encrypted: the document asks for the password
                return false;
            if (unicode && Get16(payload + 4) != Utf8Encoding)
                return false;
            if (length > fields && !take(length - fields))
                return false;
        } else if (type == ctNote) {
            // As the reader does, the note's own lengths say where it ends.
            const char* fields = take(unicode ? UnicodeNoteFields : 8);
            if (!fields)
                return false;
            const uint32_t titleLength = unicode ? Get32(fields) : Get16(fields);
            const uint32_t textLength = unicode ? Get32(fields + 4) : Get16(fields + 2);
            const uint32_t checkValue = Get32(fields + (unicode ? 8 : 4));
            if (unicode && uint64_t { titleLength } + textLength + UnicodeNoteFields != length)
                return false;
            const char* title = take(titleLength);
            const char* text = title ? take(textLength) : nullptr;
            if (!text)
                return false;
            TNoteView note { { title, titleLength }, { text, textLength } };
            if (Crc32(Crc32(0, note.Title), note.Text) != checkValue)
                continue; // the reader drops a damaged note
            const std::string_view stored = note.Text;
            if (parts != TitlesAndTexts)
                note.Text = {};
            if (!unicode && !(AsUtf8(note.Title) && AsUtf8(note.Text)))
                return false; // no memory to convert into: the document tells
            // Notes arriving out of title order are sorted by the list; leave that to it.
            if (!Views.empty() && CompareTitles(note.Title, Views.back().Title) < 0)
                return false;
            Views.push_back(note);
            if (parts == TextsLater)
                Later.push_back(stored);
        } else if (!take(length)) {
            return false;
        }
    }
}

bool TReadNotes::Open(
    const std::string& path, TNativeScan::TParts parts, const TDocumentWiring& wiring, int& status)
{
    if (ReadsAsNative(path) && Scan.Open(path, parts)) {
        Notes = Scan.Notes();
        return true;
    }
    Doc = OpenNotesFile(path, status, wiring);
    if (!Doc)
        return false;
    Notes = NoteViews(Doc->GetNotes());
    return true;
}
