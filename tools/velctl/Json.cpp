#include "tools/velctl/Json.h"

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
    bool Plain[256]; // the byte stands for itself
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
            Plain[b] = out.size() == 1 && out[0] == static_cast<char>(b);
        }
    }
};

const TJsonTable& Table()
{
    static const TJsonTable table;
    return table;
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
    for (const char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        if (table.Plain[b]) {
            *p++ = ch;
            continue;
        }
        const TJsonEntry& e = table.Entries[b];
        std::memcpy(p, e.Bytes, sizeof e.Bytes);
        p += e.Length;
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
