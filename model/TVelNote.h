// A note: a title, a body of text and the editor's remembered caret. Titles and texts are
// UTF-8; text lines end in CR LF. The caret is never stored in a file.
// Every note made (a copy too) gets a serial number, so a note can be told from a later one
// made at the same address after it was freed. Serials are 32 bits, beside the caret, to keep
// the note at 72 bytes: a larger note costs reading a 100,000-note file about a quarter more
// (allocator size classes). A serial comes round again only after 2^32 - 1 other notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/NoteLimits.h"

class TVelNote {
public:
    TVelNote()
        : SerialNumber(NextSerial())
    {
    }
    TVelNote(std::string title, std::string text)
        : TitleBytes(std::move(title))
        , TextBytes(std::move(text))
        , SerialNumber(NextSerial())
    {
    }
    // A copy is another note: the same title, text and caret under a serial of its own.
    TVelNote(const TVelNote& other)
        : TitleBytes(other.TitleBytes)
        , TextBytes(other.TextBytes)
        , CaretOffset(other.CaretOffset)
        , SerialNumber(NextSerial())
    {
    }
    // Takes the other note's contents; this note keeps its serial.
    TVelNote& operator=(const TVelNote& other)
    {
        TitleBytes = other.TitleBytes;
        TextBytes = other.TextBytes;
        CaretOffset = other.CaretOffset;
        return *this;
    }

    const std::string& Title() const { return TitleBytes; }
    const std::string& Text() const { return TextBytes; }
    void SetTitle(std::string title) { TitleBytes = std::move(title); }
    void SetText(std::string text) { TextBytes = std::move(text); }

    uint32_t Caret() const { return CaretOffset; }
    void SetCaret(uint32_t offset) { CaretOffset = offset; }

    // CRC-32 (zip/PNG) over the title bytes followed by the text bytes.
    uint32_t CheckValue() const;

    // Never 0; repeated only after 2^32 - 1 other notes.
    uint32_t Serial() const { return SerialNumber; }
    // The serial of the note made last, for telling notes made before a moment from later ones:
    // a note was made by then when (int32_t)(Serial() - mark) <= 0.
    static uint32_t LatestSerial();

private:
    static uint32_t NextSerial();

    std::string TitleBytes;
    std::string TextBytes;
    uint32_t CaretOffset = 0;
    uint32_t SerialNumber;
};

bool TitleLess(const TVelNote& a, const TVelNote& b);
bool TitleEqual(const TVelNote& a, const TVelNote& b);
