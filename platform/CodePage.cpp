#include "platform/CodePage.h"

#include <array>
#include <cstdio>

#include <unicode/uchar.h>

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c + 32);
    // Latin-1 capitals (except the multiplication sign) and the four extra Windows-1252 pairs.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t[c] = static_cast<unsigned char>(c + 32);
    t[0x8A] = 0x9A; // S caron
    t[0x8C] = 0x9C; // OE
    t[0x8E] = 0x9E; // Z caron
    t[0x9F] = 0xFF; // Y diaeresis
    return t;
}

constexpr auto FoldTable = MakeFoldTable();

// 0x80..0x9F; the undefined 81, 8D, 8F, 90, 9D stay as C1 controls.
constexpr char32_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

void AppendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for a malformed sequence.
char32_t DecodeUtf8(std::string_view s, size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    int extra;
    char32_t u;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        u = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        u = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        u = c & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    static constexpr char32_t Min[] = { 0, 0x80, 0x800, 0x10000 };
    if (u < Min[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0xFFFD;
    return u;
}

// The UTF-8 bytes of every Windows-1252 byte: Length bytes of Utf8 are used.
struct TUtf8Entry {
    unsigned char Length;
    char Utf8[3];
};

struct TUtf8Table {
    TUtf8Entry Entries[256];
    TUtf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            std::string utf8;
            AppendUtf8(utf8, b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char32_t(b));
            Entries[b].Length = static_cast<unsigned char>(utf8.size());
            utf8.copy(Entries[b].Utf8, utf8.size());
        }
    }
};

} // namespace

unsigned char FoldCase1252(unsigned char c)
{
    return FoldTable[c];
}

char32_t Cp1252ToUnicode(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return High[c - 0x80];
    return c;
}

int UnicodeToCp1252(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (High[i] == u)
            return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

void AppendCp1252AsUtf8(std::string& out, std::string_view bytes)
{
    static const TUtf8Table table;
    const size_t start = out.size();
    out.resize(start + bytes.size() * 3);
    char* p = out.data() + start;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            *p++ = ch;
            continue;
        }
        const TUtf8Entry& e = table.Entries[b];
        p[0] = e.Utf8[0];
        p[1] = e.Utf8[1];
        p[2] = e.Utf8[2];
        p += e.Length;
    }
    out.resize(static_cast<size_t>(p - out.data()));
}

TCodePageResult Utf8ToCp1252(std::string_view utf8)
{
    TCodePageResult r;
    r.Bytes.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t u = DecodeUtf8(utf8, i);
        const int b = u == 0xFFFD ? -1 : UnicodeToCp1252(u);
        if (b < 0)
            r.Unrepresentable.push_back(u);
        else
            r.Bytes += static_cast<char>(b);
    }
    return r;
}

std::string FileNameToUtf8(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789abcdef";
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t at = i;
        const char32_t u = DecodeUtf8(bytes, i);
        if (u == 0xFFFD && bytes.substr(at, replacement.size()) != replacement) {
            const auto c = static_cast<unsigned char>(bytes[at]);
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
            i = at + 1;
        } else {
            out.append(bytes.substr(at, i - at));
        }
    }
    return out;
}

std::string CodePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string CodePointAndName(char32_t u)
{
    const std::string code = CodePointName(u);
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length
        = u_charName(static_cast<UChar32>(u), U_EXTENDED_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0 || name[0] == '<')
        return code;
    return code + " " + std::string(name, static_cast<size_t>(length));
}

std::string CharacterName(char32_t u)
{
    const std::string code = CodePointName(u);
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length
        = u_charName(static_cast<UChar32>(u), U_EXTENDED_CHAR_NAME, name, sizeof name, &status);
    // Extended names of unnamed characters look like "<control-0007>": the code point says it.
    if (U_FAILURE(status) || length <= 0 || name[0] == '<')
        return code;
    return std::string(name, static_cast<size_t>(length)) + " (" + code + ")";
}

bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1
            : (c >> 5) == 6      ? 2
            : (c >> 4) == 14     ? 3
            : (c >> 3) == 30     ? 4
                                 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t u = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            u = (u << 6) | (next & 0x3F);
        }
        static constexpr char32_t Smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (u < Smallest[length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}
