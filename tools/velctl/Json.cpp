#include "tools/velctl/Json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unicode/utf8.h>

namespace {

// What each ASCII byte becomes inside a JSON string: itself, or an escape for quotes,
// backslashes and control characters.
struct TJsonEntry {
    unsigned char Length;
    char Bytes[7];
};

struct TJsonTable {
    TJsonEntry Entries[128];
    TJsonTable()
    {
        for (int b = 0; b < 128; ++b) {
            std::string out;
            switch (b) {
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
                if (b < 0x20 || b == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(b));
                    out = esc;
                } else {
                    out = std::string(1, static_cast<char>(b));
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

// A sequence that is not UTF-8 (a note read from a damaged file) becomes U+FFFD, so the
// output stays valid JSON; C1 controls are escaped like the other controls.
char* AppendNonAscii(char* p, const char*& in, const char* end)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(in);
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<int32_t>(end - in), c);
    if (c < 0 || c < 0xA0) {
        const int n = std::snprintf(p, 7, "\\u%04x", c < 0 ? 0xFFFD : static_cast<unsigned>(c));
        p += n;
    } else {
        std::memcpy(p, in, static_cast<size_t>(i));
        p += i;
    }
    in += i;
    return p;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view utf8)
{
    const TJsonTable& table = Table();
    const size_t start = out.size();
    // Six bytes is the longest any byte becomes ("\u0001"); eight are copied at a time.
    out.resize(start + utf8.size() * 6 + 2 + 8);
    char* p = out.data() + start;
    *p++ = '"';
    const char* in = utf8.data();
    const char* end = in + utf8.size();
    while (in < end) {
        uint64_t w;
        if (end - in >= 8 && (std::memcpy(&w, in, 8), EightPlain(w))) {
            std::memcpy(p, in, 8);
            p += 8;
            in += 8;
            continue;
        }
        const char* stop = std::min(end, in + 8);
        while (in < stop) {
            const auto b = static_cast<unsigned char>(*in);
            if (b >= 0x80) {
                p = AppendNonAscii(p, in, end);
                continue;
            }
            // Every entry is copied whole, without a branch on the byte.
            const TJsonEntry& e = table.Entries[b];
            std::memcpy(p, e.Bytes, sizeof e.Bytes);
            p += e.Length;
            ++in;
        }
    }
    *p++ = '"';
    out.resize(static_cast<size_t>(p - out.data()));
}

std::string JsonString(std::string_view utf8)
{
    std::string out;
    AppendJsonString(out, utf8);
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
