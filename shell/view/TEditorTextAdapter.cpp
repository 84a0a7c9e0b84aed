/*
 * Note bytes are UTF-8 with CR LF breaks, editor text is UTF-16 with one '\n' per break; the code
 * here converts between the two and maps byte offsets to editor positions and back. Both mappings
 * walk character by character using the same widths, so they agree on where characters begin.
 * TPositionIndex shortens those walks by starting from stored marks, and must be given the same
 * bytes it was built from. PartEnd picks places to cut a long note without splitting a character
 * or a CR LF pair.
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

// CR LF, a lone CR and a lone LF each become one '\n'. The bytes between breaks are converted in
// one go; neither CR nor LF occurs inside a UTF-8 sequence, so cutting there cannot split a
// character.
QString FromNote(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    size_t run = 0; // the start of the bytes not yet converted
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        text += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(i - run));
        // One less than the width, because the loop adds the last step. In "a\r\nb" the CR at 1
        // moves i to 2, and the next run starts at 3.
        i += BreakWidth(bytes, i) - 1;
        run = i + 1;
        text += u'\n';
    }
    text += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(bytes.size() - run));
    return text;
}

TNoteBytes ToNote(const QString& text)
{
    TNoteBytes result;
    const QByteArray utf8 = text.toUtf8();
    // A '\n' grows by one byte when stored; the 16 spare bytes cover a few breaks before the
    // string has to reallocate.
    result.Bytes.reserve(static_cast<size_t>(utf8.size()) + 16);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\n') {
            result.Bytes += "\r\n";
        } else if (c == '\xE2' && i + 2 < utf8.size() && utf8[i + 1] == '\x80'
            && (utf8[i + 2] == '\xA8' || utf8[i + 2] == '\xA9')) {
            result.Bytes += "\r\n"; // U+2028, U+2029
            i += 2;
        } else {
            result.Bytes += c;
        }
    }
    return result;
}

// Lists each character once, in order of first appearance. Breaks are passed over because ToNote
// writes them as CR LF whichever form they have.
std::vector<char32_t> Unstorable(const QString& text)
{
    std::vector<char32_t> refused;
    for (const char32_t c : text.toUcs4()) {
        if (!IsBreak(c) && UnicodeToCp1252(c) < 0)
            AddOnce(refused, c);
    }
    return refused;
}

// Gives the size ToNote would produce without building the bytes: "é\n" counts 2 + 2 = 4.
int NoteLength(const QString& text)
{
    int length = 0;
    for (const char32_t c : text.toUcs4())
        length += IsBreak(c) ? 2 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return length;
}

namespace {

    // Bytes of the UTF-8 sequence led by b, and the UTF-16 units of its character.
    size_t SequenceLength(unsigned char b)
    {
        // A stray continuation byte (0x80 to 0xBF) counts as one, so a walk over malformed bytes
        // still moves forward.
        return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }

} // namespace

namespace {

    // Bytes taken by the character at bytes[i] and its editor positions (a character beyond
    // U+FFFF is a surrogate pair).
    size_t CharacterWidth(std::string_view bytes, size_t i)
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        return b == '\r' || b == '\n' ? BreakWidth(bytes, i) : SequenceLength(b);
    }

    int PositionsOf(size_t width)
    {
        // Width 4 occurs only for characters beyond U+FFFF. CR LF has width 2 but is the single
        // '\n' of the editor.
        return width == 4 ? 2 : 1;
    }

    // Both walks go character by character from a place on that walk (i, pos), so starting from
    // any mark gives what starting from the text's start gives.
    int EditorPositionFrom(std::string_view bytes, int offset, bool roundUp, size_t i, int pos)
    {
        const size_t target = offset < 0 ? 0 : static_cast<size_t>(offset);
        while (i < bytes.size() && i < target) {
            const size_t width = CharacterWidth(bytes, i);
            // An offset inside a character gives the position before it, or after it with roundUp.
            // In "a\r\nb", offset 2 lies between CR and LF: position 1, or 2 when rounding up.
            if (i + width > target && !roundUp)
                break;
            i += width;
            pos += PositionsOf(width);
        }
        return pos;
    }

    int ByteOffsetFrom(std::string_view bytes, int pos, size_t i, int p)
    {
        while (p < pos && i < bytes.size()) {
            const size_t width = CharacterWidth(bytes, i);
            // The minimum keeps a sequence cut short by the end from carrying the offset past the
            // text. A position in the middle of a surrogate pair yields the offset after the whole
            // character.
            i += std::min(width, bytes.size() - i);
            p += PositionsOf(width);
        }
        return static_cast<int>(i);
    }

    constexpr size_t MarkDistance = 4096;

} // namespace

// Looks for the last line break within length bytes, then either runs on to the next break
// (wholeLines) or cuts between characters. For "ab\r\ncd" from 0 with length 3, the result is 4
// with wholeLines and 2 without.
size_t PartEnd(std::string_view bytes, size_t from, size_t length, bool wholeLines)
{
    // Compared by subtraction so that from + length cannot overflow; a remainder that fits is
    // returned whole.
    if (from >= bytes.size() || length >= bytes.size() - from)
        return bytes.size();
    size_t end = from + length; // < bytes.size()
    const auto breakEnd = [&](size_t i) { // whether a line break ends just before bytes[i]
        const char c = bytes[i - 1];
        // A CR followed by LF does not end a break, which keeps the pair in one part.
        return c == '\n' || (c == '\r' && (i == bytes.size() || bytes[i] != '\n'));
    };
    for (size_t i = end; i > from; --i)
        if (breakEnd(i))
            return i;
    if (wholeLines) {
        for (size_t i = end + 1; i <= bytes.size(); ++i)
            if (breakEnd(i))
                return i;
        return bytes.size();
    }
    const auto inside = [&](size_t i) {
        return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80
            || (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r');
    };
    while (end > from && inside(end))
        --end;
    // The part always holds at least one character, even for length 0, so a caller stepping from
    // part to part makes progress.
    if (end == from) { // one character longer than length: it goes whole
        end = from + 1;
        while (end < bytes.size() && inside(end))
            ++end;
    }
    return end;
}

int EditorPosition(std::string_view bytes, int offset, bool roundUp)
{
    return EditorPositionFrom(bytes, offset, roundUp, 0, 0);
}

int ByteOffset(std::string_view bytes, int pos)
{
    return ByteOffsetFrom(bytes, pos, 0, 0);
}

void TPositionIndex::Build(std::string_view bytes)
{
    // Starting again from the single mark { 0, 0 } discards the marks of an earlier text.
    Marks.assign(1, { 0, 0 });
    Marks.reserve(bytes.size() / MarkDistance + 1);
    size_t i = 0;
    int pos = 0;
    size_t next = MarkDistance;
    while (i < bytes.size()) {
        const size_t width = CharacterWidth(bytes, i);
        if (i + width > bytes.size())
            break; // a sequence cut short by the end: no mark after it
        i += width;
        pos += PositionsOf(width);
        // Marks are set only at character starts, at least MarkDistance bytes apart, and none at
        // the very end.
        if (i >= next && i < bytes.size()) {
            Marks.push_back({ i, pos });
            next = i + MarkDistance;
        }
    }
}

int TPositionIndex::EditorPosition(std::string_view bytes, int offset, bool roundUp) const
{
    const size_t target = offset < 0 ? 0 : static_cast<size_t>(offset);
    // Finds the first mark beyond the target and steps back one. In a long ASCII note, offset 5000
    // starts at the mark for 4096 and walks 904 characters instead of 5000.
    const auto after = std::upper_bound(Marks.begin(), Marks.end(), target,
        [](size_t value, const TMark& mark) { return value < mark.Byte; });
    const TMark from = after == Marks.begin() ? TMark { 0, 0 } : *(after - 1);
    return EditorPositionFrom(bytes, offset, roundUp, from.Byte, from.Pos);
}

int TPositionIndex::ByteOffset(std::string_view bytes, int pos) const
{
    // Byte and Pos both rise from mark to mark, so the same list can be searched by position. A
    // negative position finds no mark before it and gives offset 0.
    const auto after = std::upper_bound(Marks.begin(), Marks.end(), pos,
        [](int value, const TMark& mark) { return value < mark.Pos; });
    const TMark from = after == Marks.begin() ? TMark { 0, 0 } : *(after - 1);
    return ByteOffsetFrom(bytes, pos, from.Byte, from.Pos);
}

std::string RefusalText(const std::vector<char32_t>& unstorable)
{
    return UnstorableMessage(unstorable);
}

} // namespace EditorText
