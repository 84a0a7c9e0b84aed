#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(u));
    out.append(bytes, static_cast<size_t>(length));
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for a malformed sequence.
char32_t DecodeUtf8(std::string_view s, size_t& i)
{
    UChar32 u;
    U8_NEXT(s.data(), i, s.size(), u);
    return u < 0 ? 0xFFFD : static_cast<char32_t>(u);
}

// The Windows-1252 byte of every code point from U+0000 to U+FFFF the code page holds, -1
// elsewhere; the code page holds nothing beyond.
struct TCp1252Reverse {
    int16_t Byte[0x2200];
    TCp1252Reverse()
    {
        for (auto& b : Byte)
            b = -1;
        for (int c = 0; c < 256; ++c)
            Byte[c >= 0x80 && c < 0xA0 ? High[c - 0x80] : char32_t(c)] = static_cast<int16_t>(c);
    }
    int Of(char32_t u) const { return u < 0x2200 ? Byte[u] : -1; }
};

// The first byte at or after i that is not ASCII, or the end.
size_t AsciiUntil(std::string_view s, size_t i)
{
    const size_t n = s.size();
#ifdef __SSE2__
    // Sixteen bytes a step, the first high byte found at once: accented text has short runs.
    for (; i + 16 <= n; i += 16) {
        const int high
            = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
        if (high != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
#endif
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

// Whether the character at i is U+00A0 to U+00FF in two bytes (lead C2 A0-BF or C3 80-BF),
// which Windows-1252 holds as the code point's own byte.
bool TwoByteLatin1(std::string_view s, size_t i)
{
    if (i + 1 >= s.size())
        return false;
    const auto lead = static_cast<unsigned char>(s[i]);
    const auto next = static_cast<unsigned char>(s[i + 1]);
    return (lead == 0xC3 && (next & 0xC0) == 0x80)
        || (lead == 0xC2 && next >= 0xA0 && next <= 0xBF);
}

const TCp1252Reverse& Reverse()
{
    static const TCp1252Reverse table;
    return table;
}

// The UTF-8 bytes of every Windows-1252 byte: Length bytes of Utf8 are used.
struct TUtf8Entry {
    // Three bytes in Utf8 are enough: the largest code point in High is 0x2122, below the 0x10000
    // where four begin.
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
    return Reverse().Of(u);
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
    // The exact size first: a note's string keeps its capacity, so none is left spare.
    size_t size = bytes.size();
    for (size_t i = AsciiUntil(bytes, 0); i < bytes.size(); i = AsciiUntil(bytes, i + 1))
        size += table.Entries[static_cast<unsigned char>(bytes[i])].Length - 1;
    const size_t start = out.size();
    if (size == bytes.size()) {
        out.append(bytes);
        return;
    }
    out.resize(start + size + 2); // each entry is copied whole, three bytes
    char* p = out.data() + start;
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    while (in < end) {
        const char* ascii
            = bytes.data() + AsciiUntil(bytes, static_cast<size_t>(in - bytes.data()));
        std::memcpy(p, in, static_cast<size_t>(ascii - in));
        p += ascii - in;
        in = ascii;
        if (in == end)
            break;
        const TUtf8Entry& e = table.Entries[static_cast<unsigned char>(*in++)];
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
        // A name may really contain U+FFFD, encoded EF BF BD; comparing the bytes tells it from a
        // decoding failure and keeps it as it is.
        if (u == 0xFFFD && bytes.substr(at, replacement.size()) != replacement) {
            const auto c = static_cast<unsigned char>(bytes[at]);
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
            // Steps back to just after the escaped byte, because DecodeUtf8 may have consumed
            // more. E2 82 41 becomes \xe2\x82A.
            i = at + 1;
        } else {
            out.append(bytes.substr(at, i - at));
        }
    }
    return out;
}

std::string CodePointName(char32_t c)
{
    // Room for "U+", the eight digits a 32-bit value can need and the final zero.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

namespace {

// ICU's name of the character; none for an unnamed one, whose extended name looks like
// "<control-0007>" and says no more than its code point.
std::optional<std::string> UnicodeName(char32_t u)
{
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length
        = u_charName(static_cast<UChar32>(u), U_EXTENDED_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0 || name[0] == '<')
        return std::nullopt;
    return std::string(name, static_cast<size_t>(length));
}

} // namespace

std::string CodePointAndName(char32_t u)
{
    const std::optional<std::string> name = UnicodeName(u);
    return name ? CodePointName(u) + " " + *name : CodePointName(u);
}

std::string CharacterName(char32_t u)
{
    const std::optional<std::string> name = UnicodeName(u);
    return name ? *name + " (" + CodePointName(u) + ")" : CodePointName(u);
}

std::optional<size_t> Cp1252Size(std::string_view utf8)
{
    const TCp1252Reverse& reverse = Reverse();
    size_t count = 0;
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const size_t ascii = AsciiUntil(utf8, i);
        count += ascii - i;
        i = ascii;
        if (i == n)
            break;
        if (TwoByteLatin1(utf8, i)) {
            i += 2; // U+00A0 to U+00FF, the commonest letters beyond ASCII, are their own byte
        } else if (reverse.Of(DecodeUtf8(utf8, i)) < 0) {
            return std::nullopt; // U+FFFD has no byte either
        }
        ++count;
    }
    return count;
}

char* CopyUtf8AsCp1252(std::string_view utf8, char* out)
{
    const TCp1252Reverse& reverse = Reverse();
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const size_t ascii = AsciiUntil(utf8, i);
        std::memcpy(out, utf8.data() + i, ascii - i);
        out += ascii - i;
        i = ascii;
        if (i == n)
            break;
        if (TwoByteLatin1(utf8, i)) {
            *out++ = static_cast<char>(((utf8[i] & 0x03) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        const int b = reverse.Of(DecodeUtf8(utf8, i));
        if (b >= 0)
            *out++ = static_cast<char>(b);
    }
    return out;
}

std::vector<char32_t> CharactersOutsideCp1252(std::string_view utf8)
{
    std::vector<char32_t> outside;
    const TCp1252Reverse& reverse = Reverse();
    size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        const char32_t u = DecodeUtf8(utf8, i);
        if (reverse.Of(u) < 0 && std::find(outside.begin(), outside.end(), u) == outside.end())
            outside.push_back(u);
    }
    return outside;
}

bool IsUtf8(std::string_view bytes)
{
    size_t i = 0;
    while ((i = AsciiUntil(bytes, i)) < bytes.size()) {
        UChar32 u;
        U8_NEXT(bytes.data(), i, bytes.size(), u);
        if (u < 0)
            return false;
    }
    return true;
}

std::string Utf8Character(char32_t u)
{
    std::string out;
    AppendUtf8(out, u);
    return out;
}

std::string CharacterNameList(const std::vector<char32_t>& characters, std::string_view separator)
{
    std::string names;
    for (const char32_t c : characters) {
        if (!names.empty())
            names += separator;
        names += CharacterName(c);
    }
    return names;
}
