#include "tools/velctl/Json.h"

#include <cstdio>

#include "platform/CodePage.h"

std::string JsonString(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 8 + 2);
    out += '"';
    for (char ch : cp1252) {
        const char32_t u = Cp1252ToUnicode(static_cast<unsigned char>(ch));
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(u));
                out += esc;
            } else {
                out += Cp1252ToUtf8(std::string_view(&ch, 1));
            }
        }
    }
    out += '"';
    return out;
}

std::string NoteJson(std::string_view title, std::string_view text)
{
    return "{\"title\":" + JsonString(title) + ",\"text\":" + JsonString(text) + "}";
}
