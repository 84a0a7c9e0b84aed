// Between the editor's UTF-16 text and a note's UTF-8. The editor holds one '\n' per line
// break; a note holds CR LF (a lone CR or LF read from a file also counts as one line break),
// so one editor position may stand for several bytes, and a character beyond U+FFFF takes two
// editor positions. All conversions and position
// mappings between the two sides go through here.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "model/NoteLimits.h"

namespace EditorText {

// The most bytes a note may reach through the editor, as the editor's lengths count.
inline constexpr int MaxNoteBytes = static_cast<int>(NoteTextMaxBytes);

QString FromNote(std::string_view bytes);

struct TNoteBytes {
    std::string Bytes; // line breaks as CR LF
    std::vector<char32_t> Unstorable; // none: a note holds every character
    bool Ok() const { return Unstorable.empty(); }
};
// '\n', U+2029 and U+2028 become CR LF.
TNoteBytes ToNote(const QString& text);

// The characters of text that Windows-1252 cannot hold (a card file, a file kept in an older
// version), each once, in order; empty when all can.
std::vector<char32_t> Unstorable(const QString& text);
// How many note bytes (UTF-8) text becomes (line breaks count two).
int NoteLength(const QString& text);

// Where a part of bytes starting at from and about length bytes long ends: after its last line
// break, else (a longer line) at a character's start; never between the CR and LF of a break.
// The end of bytes when fewer than length bytes remain. With wholeLines, a part holding no line
// break runs on to the end of its line.
size_t PartEnd(std::string_view bytes, size_t from, size_t length, bool wholeLines = false);

// The editor position of byte offset in bytes; an offset inside a CR LF counts as its start,
// or as its end when roundUp is set. Offsets beyond the text give its end.
int EditorPosition(std::string_view bytes, int offset, bool roundUp = false);
// The byte offset of editor position pos in bytes.
int ByteOffset(std::string_view bytes, int pos);

// Matching editor positions and byte offsets of one text about every 4 KB, so that the two
// mappings above walk from the nearest mark instead of from the start: Find Next in a big
// note then costs the distance to the match, not the note's size.
class TPositionIndex {
public:
    // Indexes bytes; the other members take the same bytes until the next Build.
    void Build(std::string_view bytes);
    int EditorPosition(std::string_view bytes, int offset, bool roundUp = false) const;
    int ByteOffset(std::string_view bytes, int pos) const;

private:
    struct TMark {
        size_t Byte;
        int Pos;
    };
    std::vector<TMark> Marks; // ascending in both; the first is { 0, 0 }
};

// The message that refuses text holding unstorable characters; they are named by their Unicode
// names and code points ("CJK UNIFIED IDEOGRAPH-4E2D (U+4E2D)"), since the message itself
// travels as Windows-1252.
std::string RefusalText(const std::vector<char32_t>& unstorable);

} // namespace EditorText
