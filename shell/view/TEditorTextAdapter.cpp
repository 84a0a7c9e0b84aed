/*
 * Converts text between the editor's UTF-16 and note bytes and maps positions between them. A CR
 * LF pair stands for one '\n' and each other byte for one UTF-16 unit; the position functions step
 * by BreakWidth, as FromNote does, so editor position n is n steps into the bytes. Going back,
 * ToNote leaves out and reports what Windows-1252 lacks.
 */
#include "shell/view/TEditorTextAdapter.h"

#include <QList>
#include <algorithm>

#include "platform/CodePage.h"
#include "settings/Messages.h"

namespace EditorText {

namespace {

    bool IsBreak(char32_t c)
    {
        return c == U'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
    }

    void AddOnce(std::vector<char32_t>& list, char32_t c)
    {
        if (std::find(list.begin(), list.end(), c) == list.end())
            list.push_back(c);
    }

    // Bytes taken by the character at bytes[i]: 2 for CR LF, else 1.
    size_t BreakWidth(std::string_view bytes, size_t i)
    {
        return bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    }

} // namespace

QString FromNote(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            i += BreakWidth(bytes, i) - 1;
            text += u'\n';
        } else {
            text += QChar(static_cast<char16_t>(Cp1252ToUnicode(c)));
        }
    }
    return text;
}

TNoteBytes ToNote(const QString& text)
{
    TNoteBytes result;
    result.Bytes.reserve(static_cast<size_t>(text.size()) + 16);
    // toUcs4 joins surrogate pairs, so an emoji is looked up and reported as one character.
    for (const char32_t c : text.toUcs4()) {
        if (IsBreak(c)) {
            result.Bytes += "\r\n";
            continue;
        }
        const int byte = UnicodeToCp1252(c);
        if (byte >= 0)
            result.Bytes += static_cast<char>(byte);
        else
            AddOnce(result.Unstorable, c);
    }
    return result;
}

std::vector<char32_t> Unstorable(const QString& text)
{
    std::vector<char32_t> refused;
    for (const char32_t c : text.toUcs4()) {
        if (!IsBreak(c) && UnicodeToCp1252(c) < 0)
            AddOnce(refused, c);
    }
    return refused;
}

int NoteLength(const QString& text)
{
    int length = static_cast<int>(text.size());
    // Counts UTF-16 units without testing them, so the sum equals ToNote's byte count only when
    // the text is storable.
    for (const QChar c : text)
        length += IsBreak(c.unicode()) ? 1 : 0;
    return length;
}

int EditorPosition(std::string_view bytes, int offset, bool roundUp)
{
    int pos = 0;
    size_t i = 0;
    const size_t target = offset < 0 ? 0 : static_cast<size_t>(offset);
    while (i < bytes.size() && i < target) {
        const size_t width = BreakWidth(bytes, i);
        // In "ab\r\ncd" offset 3 lies inside the pair: the result is 2, or 3 with roundUp; offset
        // 4 gives 3 either way.
        if (i + width > target && !roundUp)
            break;
        i += width;
        ++pos;
    }
    return pos;
}

// A position past the text gives its length, a negative one 0.
int ByteOffset(std::string_view bytes, int pos)
{
    size_t i = 0;
    for (int p = 0; p < pos && i < bytes.size(); ++p)
        i += BreakWidth(bytes, i);
    return static_cast<int>(i);
}

std::string RefusalText(const std::vector<char32_t>& unstorable)
{
    return UnstorableMessage(unstorable);
}

} // namespace EditorText
