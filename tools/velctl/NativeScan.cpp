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

// The UTF-8 of every Windows-1252 byte, padded to three bytes so that each is copied whole.
struct TUtf8Entry {
    char Bytes[3];
    unsigned char Length;
};

const TUtf8Entry* Utf8Table()
{
    static const auto table = [] {
        std::array<TUtf8Entry, 256> t {};
        for (unsigned c = 0; c < 256; ++c) {
            const std::string utf8 = Utf8Character(Cp1252ToUnicode(static_cast<unsigned char>(c)));
            std::memcpy(t[c].Bytes, utf8.data(), utf8.size());
            t[c].Length = static_cast<unsigned char>(utf8.size());
        }
        return t;
    }();
    return table.data();
}

// Writes the UTF-8 of bytes at out, which has room for three bytes each; returns the end.
char* CopyAsUtf8(std::string_view bytes, char* out)
{
    const TUtf8Entry* table = Utf8Table();
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    while (in < end) {
        for (uint64_t w; end - in >= 8; in += 8, out += 8) {
            std::memcpy(&w, in, 8);
            if (w & 0x8080808080808080ULL)
                break;
            std::memcpy(out, in, 8);
        }
        for (; in < end && static_cast<unsigned char>(*in) < 0x80; ++in)
            *out++ = *in;
        if (in == end)
            break;
        const TUtf8Entry& e = table[static_cast<unsigned char>(*in++)];
        std::memcpy(out, e.Bytes, 3);
        out += e.Length;
    }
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
}

bool TNativeScan::Open(const std::string& path, TParts parts)
{
    if (Map)
        ::munmap(Map, MapSize);
    Map = nullptr;
    Views.clear();
    Arenas.clear();
    ArenaAt = nullptr;
    ArenaLeft = 0;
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
    Arenas.clear();
    return false;
}

std::string_view TNativeScan::AsUtf8(std::string_view cp1252)
{
    if (IsAscii(cp1252))
        return cp1252;
    // Arenas are large and left uninitialised, so the notes cost no allocation each.
    static constexpr size_t ArenaSize = size_t { 8 } << 20;
    const size_t room = 3 * cp1252.size();
    if (room > ArenaLeft) {
        ArenaLeft = std::max(room, ArenaSize);
        Arenas.push_back(std::make_unique_for_overwrite<char[]>(ArenaLeft));
        ArenaAt = Arenas.back().get();
    }
    char* const start = ArenaAt;
    ArenaAt = CopyAsUtf8(cp1252, start);
    ArenaLeft -= static_cast<size_t>(ArenaAt - start);
    return { start, static_cast<size_t>(ArenaAt - start) };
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
            if (parts == TitlesOnly)
                note.Text = {};
            if (!unicode) {
                note.Title = AsUtf8(note.Title);
                note.Text = AsUtf8(note.Text);
            }
            // Notes arriving out of title order are sorted by the list; leave that to it.
            if (!Views.empty() && CompareTitles(note.Title, Views.back().Title) < 0)
                return false;
            Views.push_back(note);
        } else if (!take(length)) {
            return false;
        }
    }
}
