#include "tools/velctl/NativeScan.h"

#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/LittleEndian.h"
#include "formats/NativeLayout.h"
#include "model/TitleOrder.h"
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

bool TNativeScan::Open(const std::string& path)
{
    if (Map)
        ::munmap(Map, MapSize);
    Map = nullptr;
    Views.clear();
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
    if (Walk(static_cast<const char*>(Map), MapSize))
        return true;
    Views.clear();
    return false;
}

// Version 5 qualifies while every title and text is ASCII, where its Windows-1252 bytes are
// the notes' UTF-8; version 7 holds UTF-8 as it is.
bool TNativeScan::Walk(const char* data, size_t size)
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
            const TNoteView note { { title, titleLength }, { text, textLength } };
            if (Crc32(Crc32(0, note.Title), note.Text) != checkValue)
                continue; // the reader drops a damaged note
            if (!unicode && !(IsAscii(note.Title) && IsAscii(note.Text)))
                return false;
            // Notes arriving out of title order are sorted by the list; leave that to it.
            if (!Views.empty() && CompareTitles(note.Title, Views.back().Title) < 0)
                return false;
            Views.push_back(note);
        } else if (!take(length)) {
            return false;
        }
    }
}
