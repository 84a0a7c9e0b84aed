#include "tools/velctl/Json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"

namespace {

// What each Windows-1252 byte becomes inside a JSON string: the UTF-8 of its character, or an
// escape for quotes, backslashes and control characters (C1 controls included).
struct TJsonEntry {
    unsigned char Length;
    char Bytes[7];
};

struct TJsonTable {
    TJsonEntry Entries[256];
    TJsonTable()
    {
        for (int b = 0; b < 256; ++b) {
            const char32_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
            std::string out;
            switch (u) {
            case '"':
                out = "\\\"";
                break;
            case '\\':
                out = "\\\\";
                break;
            case '\r':
                out = "\\r";
                break;
            case '\n':
                out = "\\n";
                break;
            case '\t':
                out = "\\t";
                break;
            default:
                if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(u));
                    out = esc;
                } else {
                    const char ch = static_cast<char>(b);
                    out = Cp1252ToUtf8(std::string_view(&ch, 1));
                }
            }
            Entries[b].Length = static_cast<unsigned char>(out.size());
            std::memset(Entries[b].Bytes, 0, sizeof Entries[b].Bytes);
            out.copy(Entries[b].Bytes, out.size());
        }
    }
};

const TJsonTable& Table()
{
    static const TJsonTable table;
    return table;
}

// Whether all eight bytes of w stand for themselves: printable ASCII other than '"', '\\'
// and DEL. The usual test for a zero byte, applied to w and to w against each excluded value.
bool EightPlain(uint64_t w)
{
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    const auto hasZero = [](uint64_t v) { return (v - Ones) & ~v & Highs; };
    const uint64_t below = (w - Ones * 0x20) & ~w & Highs; // a byte under 0x20
    return ((w & Highs) | below | hasZero(w ^ (Ones * '"')) | hasZero(w ^ (Ones * '\\'))
               | hasZero(w ^ (Ones * 0x7F)))
        == 0;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view cp1252)
{
    const TJsonTable& table = Table();
    const size_t start = out.size();
    // Six bytes is the longest any byte becomes ("\u0081"); eight are copied at a time.
    out.resize(start + cp1252.size() * 6 + 2 + 8);
    char* p = out.data() + start;
    *p++ = '"';
    const char* in = cp1252.data();
    const char* end = in + cp1252.size();
    while (in < end) {
        uint64_t w;
        if (end - in >= 8 && (std::memcpy(&w, in, 8), EightPlain(w))) {
            std::memcpy(p, in, 8);
            p += 8;
            in += 8;
            continue;
        }
        // Otherwise byte by byte without a branch on the byte: every entry is copied whole.
        const char* stop = std::min(end, in + 8);
        for (; in < stop; ++in) {
            const TJsonEntry& e = table.Entries[static_cast<unsigned char>(*in)];
            std::memcpy(p, e.Bytes, sizeof e.Bytes);
            p += e.Length;
        }
    }
    *p++ = '"';
    out.resize(static_cast<size_t>(p - out.data()));
}

std::string JsonString(std::string_view cp1252)
{
    std::string out;
    AppendJsonString(out, cp1252);
    return out;
}

void AppendNoteJson(std::string& out, std::string_view title, std::string_view text)
{
    out += "{\"title\":";
    AppendJsonString(out, title);
    out += ",\"text\":";
    AppendJsonString(out, text);
    out += "}";
}

std::string NoteJson(std::string_view title, std::string_view text)
{
    std::string out;
    AppendNoteJson(out, title, text);
    return out;
}
