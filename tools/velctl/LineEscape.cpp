/*
 * Both appenders remember the old length of out, append their text and let EscapeControlsFrom
 * rework only what they added.
 */
#include "tools/velctl/LineEscape.h"

#include "platform/CodePage.h"
#include "tools/velctl/ConsoleStream.h"

namespace {

bool IsControl(std::string_view text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F)
        return true;
    // U+0080 to U+009F in UTF-8.
    return c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
}

} // namespace

void EscapeControlsFrom(std::string& out, size_t from)
{
    size_t i = from;
    while (i < out.size() && !IsControl(out, i))
        ++i;
    if (i == out.size())
        return; // the usual case: nothing to escape, nothing copied
    // A string of its own, because the view it is made from reads the part of out that the resize
    // drops.
    const std::string escaped = EscapedForTerminal(std::string_view(out).substr(i), false);
    out.resize(i);
    out += escaped;
}

void AppendCp1252Escaped(std::string& out, std::string_view cp1252)
{
    const size_t from = out.size();
    // Conversion comes first, since IsControl recognizes the C1 range in UTF-8 form.
    AppendCp1252AsUtf8(out, cp1252);
    EscapeControlsFrom(out, from);
}

void AppendNoteEscaped(std::string& out, std::string_view utf8)
{
    const size_t from = out.size();
    out += utf8;
    EscapeControlsFrom(out, from);
}
