/*
 * Stateless helpers that search a document's notes by serial, rewrite line breaks in one pass, and
 * check a title, answering with the refusal text itself.
 */
#include "dde/ScriptNotes.h"

#include "document/TVelDocument.h"

int FindNoteId(const TVelDocument& doc, uint32_t id)
{
    // 0 means no note, so it is never looked up.
    if (id == 0)
        return -1;
    int position = 0;
    for (const TVelNote* note : doc.GetNotes()) {
        if (note->Serial() == id)
            return position;
        ++position;
    }
    return -1;
}

std::string WithCrLf(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            lines += "\r\n";
            // Skips the LF of a pair already written: "a\r\n\nb" gives two breaks, not three.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    return lines;
}

std::string TitleProblem(std::string_view title)
{
    if (title.size() > ScriptTitleLimit)
        return "Refused: a title has at most " + std::to_string(ScriptTitleLimit) + " characters";
    // Without the cast, bytes from 0x80 up would count as control characters where char is signed.
    for (const char c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "Refused: a title holds no control characters (line breaks, tabs)";
    return {};
}
