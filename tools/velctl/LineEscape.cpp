#include "tools/velctl/LineEscape.h"

#include "platform/CodePage.h"

namespace {

bool IsC1Lead(const std::string& text, size_t i)
{
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size()
        && static_cast<unsigned char>(text[i + 1]) < 0xA0
        && static_cast<unsigned char>(text[i + 1]) >= 0x80;
}

bool IsControl(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    return c < 0x20 || c == 0x7F || IsC1Lead(text, i);
}

void AppendHex(std::string& out, unsigned char c)
{
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[c >> 4];
    out += Digits[c & 15];
}

void AppendEscaped(std::string& out, unsigned char c)
{
    switch (c) {
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\a':
        out += "\\a";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\v':
        out += "\\v";
        break;
    default:
        AppendHex(out, c);
    }
}

} // namespace

void EscapeControlsFrom(std::string& out, size_t from)
{
    size_t i = from;
    while (i < out.size() && !IsControl(out, i))
        ++i;
    if (i == out.size())
        return; // the usual case: nothing to escape, nothing copied
    std::string escaped(out, i);
    out.resize(i);
    for (size_t k = 0; k < escaped.size(); ++k) {
        if (IsC1Lead(escaped, k)) {
            AppendHex(out, 0xC2);
            AppendHex(out, static_cast<unsigned char>(escaped[++k]));
        } else if (IsControl(escaped, k)) {
            AppendEscaped(out, static_cast<unsigned char>(escaped[k]));
        } else {
            out += escaped[k];
        }
    }
}

void AppendCp1252Escaped(std::string& out, std::string_view cp1252)
{
    const size_t from = out.size();
    AppendCp1252AsUtf8(out, cp1252);
    EscapeControlsFrom(out, from);
}
