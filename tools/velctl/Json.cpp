/*
 * Turns strings and notes into JSON and reads one note object back. On the way out
 * AppendJsonString does the work for the other writers: it reserves the worst case in the caller's
 * buffer, copies runs of plain bytes eight at a time, and falls back to a lookup table for ASCII
 * and to AppendNonAscii for the rest. On the way in ParseNoteJson drives a TJsonReader, whose
 * position only moves forward over the line. The reader keeps the first error it meets;
 * ParseNoteJson passes that on or words its own when the object's shape is wrong.
 */
#include "tools/velctl/Json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unicode/utf8.h>

#include "platform/CodePage.h"

namespace {

// What each ASCII byte becomes inside a JSON string: itself, or an escape for quotes,
// backslashes and control characters.
struct TJsonEntry {
    // How many of Bytes belong to the output; the rest are zero padding.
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
            // AppendJsonString copies all seven bytes whatever Length says, so the ones behind the
            // escape need a defined value.
            std::memset(Entries[b].Bytes, 0, sizeof Entries[b].Bytes);
            out.copy(Entries[b].Bytes, out.size());
        }
    }
};

const TJsonTable& Table()
{
    // Built on the first call; the language makes that initialization happen once even when
    // threads race for it.
    static const TJsonTable table;
    return table;
}

// Whether all eight bytes of w stand for themselves: printable ASCII other than '"', '\\'
// and DEL. The usual test for a zero byte, applied to w and to w against each excluded value.
bool EightPlain(uint64_t w)
{
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    // A zero byte turns into 0xFF when 1 is subtracted, and its high bit was clear before, so 0x80
    // remains. XOR with a repeated character makes that character the zero: 0x22 ^ 0x22 for a
    // quote.
    const auto hasZero = [](uint64_t v) { return (v - Ones) & ~v & Highs; };
    // For a byte 0x1F the subtraction of 0x20 borrows and sets the high bit, while 0x20 gives 0
    // and stays unmarked. A borrow may mark the next higher byte wrongly, but only when a lower
    // byte was really below 0x20, so the yes or no answer holds. Byte order does not matter
    // either, since the same test is applied to all eight bytes.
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
    // The limit is the end of the whole text, not of the caller's block of eight, so a character
    // across that border is read in one piece. U8_NEXT moves i on by at least one byte even for a
    // bad sequence, which keeps the caller's loop advancing.
    U8_NEXT(bytes, i, static_cast<int32_t>(end - in), c);
    if (c < 0 || c < 0xA0) {
        // Six characters and snprintf's terminating zero make the 7. The zero lands behind the new
        // p and is overwritten by the next write or cut off at the end.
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

// utf8 must not point into out: the resize may move the buffer and would leave the view dangling.
void AppendJsonString(std::string& out, std::string_view utf8)
{
    const TJsonTable& table = Table();
    // Text already in out stays in front; the literal starts here.
    const size_t start = out.size();
    // Six bytes is the longest any byte becomes ("\u0001"); eight are copied at a time.
    out.resize(start + utf8.size() * 6 + 2 + 8);
    // Taken after the resize. Nothing below may change the size of out until the last line, or p
    // would dangle.
    char* p = out.data() + start;
    *p++ = '"';
    const char* in = utf8.data();
    const char* end = in + utf8.size();
    while (in < end) {
        uint64_t w;
        // The length test comes first, so memcpy does not read past the end; memcpy also allows an
        // unaligned address. The comma loads w before EightPlain looks at it.
        if (end - in >= 8 && (std::memcpy(&w, in, 8), EightPlain(w))) {
            std::memcpy(p, in, 8);
            p += 8;
            in += 8;
            continue;
        }
        // A block with something to escape, or the tail shorter than eight bytes, goes byte by
        // byte; after that the wide test is tried again. AppendNonAscii can carry in beyond stop,
        // which simply ends the inner loop.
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
            // Only Length bytes count; the next write covers the padding.
            p += e.Length;
            ++in;
        }
    }
    *p++ = '"';
    // Cuts the unused reserve. An empty text leaves just the two quotes.
    out.resize(static_cast<size_t>(p - out.data()));
}

std::string JsonString(std::string_view utf8)
{
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

// Adds no line break, so a caller that writes one object a line has to end the line itself. The
// member names are the ones ParseNoteJson looks for.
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

namespace {

// A reader of one JSON text: just enough JSON for a line `list` writes, and strict about it.
class TJsonReader {
public:
    // Keeps a view only, so the text has to outlive the reader.
    explicit TJsonReader(std::string_view text)
        : Text(text)
    {
    }

    void SkipBlanks()
    {
        while (Pos < Text.size()
            && (Text[Pos] == ' ' || Text[Pos] == '\t' || Text[Pos] == '\r' || Text[Pos] == '\n'))
            ++Pos;
    }
    // Blanks are skipped even when c is not found. String reads Text directly after its opening
    // quote, so blanks inside a string are kept.
    bool Take(char c)
    {
        SkipBlanks();
        if (Pos < Text.size() && Text[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return Pos == Text.size();
    }
    // Consumes blanks but not the character; '\0' stands for the end of the text.
    char Peek()
    {
        SkipBlanks();
        return Pos < Text.size() ? Text[Pos] : '\0';
    }

    // A string's UTF-8; none after setting Error.
    std::optional<std::string> String()
    {
        if (!Take('"'))
            return Fail("a string was expected");
        std::string out;
        while (Pos < Text.size()) {
            const char c = Text[Pos++];
            if (c == '"')
                return out;
            // Without the cast, UTF-8 bytes from 0x80 on would be negative where char is signed
            // and be refused as controls.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character ends up at the missing quote error below.
            if (Pos >= Text.size())
                break;
            const char e = Text[Pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::optional<char32_t> u = Hex4();
                if (!u)
                    return Fail("a bad \\u escape");
                if (*u >= 0xD800 && *u < 0xDC00) {
                    std::optional<char32_t> low;
                    if (Text.substr(Pos, 2) == "\\u") {
                        Pos += 2;
                        low = Hex4();
                    }
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return Fail("a lone surrogate in a \\u escape");
                    *u = 0x10000 + ((*u - 0xD800) << 10) + (*low - 0xDC00);
                } else if (*u >= 0xDC00 && *u < 0xE000) {
                    return Fail("a lone surrogate in a \\u escape");
                }
                AppendUtf8(out, *u);
                break;
            }
            default:
                return Fail("a bad escape in a string");
            }
        }
        return Fail("a string without its closing quote");
    }

    // Skips any JSON value; false after setting Error.
    bool SkipValue(int depth = 0)
    {
        // Bounds the recursion, so a line of many opening brackets cannot use up the stack. Fail's
        // result is empty, hence has_value() yields false.
        if (depth > 64)
            return Fail("nested too deeply").has_value();
        const char c = Peek();
        if (c == '"')
            return String().has_value();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++Pos;
            if (Take(close))
                return true;
            do {
                // String has set Error if the name was bad; an empty Error means that only the
                // colon was missing.
                if (c == '{' && (!String() || !Take(':')))
                    return Error.empty() ? Fail("':' was expected").has_value() : false;
                if (!SkipValue(depth + 1))
                    return false;
            } while (Take(','));
            // After a comma the loop demands another value, so "[1,]" fails in SkipValue before
            // this line is reached.
            return Take(close) || Fail("',' or the end was expected").has_value();
        }
        const size_t start = Pos;
        // strchr also finds its string's terminator, so a NUL byte in the text is taken into the
        // word; the comparisons below then refuse it.
        while (Pos < Text.size() && std::strchr("+-.0123456789eEtruefalsn", Text[Pos]))
            ++Pos;
        const std::string_view word = Text.substr(start, Pos - start);
        if (word == "true" || word == "false" || word == "null"
            || (!word.empty() && word.find_first_not_of("+-.0123456789eE") == word.npos))
            return true;
        return Fail("a JSON value was expected").has_value();
    }

    std::string Error;

private:
    // Returns an empty optional so that a caller can report and return in one statement. The first
    // message wins, being the closest to the cause.
    std::optional<std::string> Fail(const char* what)
    {
        if (Error.empty())
            Error = what;
        return std::nullopt;
    }
    // Leaves Error alone, as the callers word the message. The digits 00e9 build up as 0, 0, 0xE,
    // 0xE9.
    std::optional<char32_t> Hex4()
    {
        if (Pos + 4 > Text.size())
            return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = Text[Pos++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= char32_t(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= char32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= char32_t(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }
    static void AppendUtf8(std::string& out, char32_t c) { out += Utf8Character(c); }

    std::string_view Text;
    // Does not exceed Text.size(), which the substr calls rely on: they would throw beyond it.
    size_t Pos = 0;
};

} // namespace

std::optional<TJsonNote> ParseNoteJson(std::string_view line, std::string& error)
{
    TJsonReader in(line);
    std::optional<std::string> title, text;
    if (!in.Take('{')) {
        error = "a JSON object {\"title\":...,\"text\":...} was expected";
        return std::nullopt;
    }
    // "{}" skips the loop and is refused further down for its missing title.
    if (!in.Take('}')) {
        do {
            const std::optional<std::string> name = in.String();
            if (!name || !in.Take(':')) {
                error = in.Error.empty() ? "':' was expected" : in.Error;
                return std::nullopt;
            }
            std::optional<std::string>* field = *name == "title" ? &title
                : *name == "text"                                ? &text
                                                                 : nullptr;
            // Only title and text are held to one occurrence; skipped members may repeat.
            if (field && field->has_value()) {
                error = "\"" + *name + "\" given twice";
                return std::nullopt;
            }
            // Checked ahead of String so that the message can name the member.
            if (field && in.Peek() != '"') {
                error = "\"" + *name + "\" is not a string";
                return std::nullopt;
            }
            // For a wanted member the assignment stores the string and the test sees whether there
            // is one.
            if (field ? !(*field = in.String()) : !in.SkipValue()) {
                error = in.Error;
                return std::nullopt;
            }
        } while (in.Take(','));
        if (!in.Take('}')) {
            error = "',' or '}' was expected";
            return std::nullopt;
        }
    }
    if (!in.AtEnd()) {
        error = "text after the object";
        return std::nullopt;
    }
    // With both missing, the title is the one reported.
    if (!title || !text) {
        error = title ? "no \"text\"" : "no \"title\"";
        return std::nullopt;
    }
    return TJsonNote { std::move(*title), std::move(*text) };
}
