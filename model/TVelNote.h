// A note: a title, a body of text and the editor's remembered caret. Titles and texts are
// Windows-1252 bytes; text lines end in CR LF. The caret is never stored in a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TVelNote {
public:
    TVelNote() = default;
    TVelNote(std::string title, std::string text)
        : TitleBytes(std::move(title))
        , TextBytes(std::move(text))
    {
    }
    TVelNote(const TVelNote&) = default;
    TVelNote& operator=(const TVelNote&) = default;

    const std::string& Title() const { return TitleBytes; }
    const std::string& Text() const { return TextBytes; }
    void SetTitle(std::string title) { TitleBytes = std::move(title); }
    void SetText(std::string text) { TextBytes = std::move(text); }

    uint32_t Caret() const { return CaretOffset; }
    void SetCaret(uint32_t offset) { CaretOffset = offset; }

    // CRC-32 (zip/PNG) over the title bytes followed by the text bytes.
    uint32_t CheckValue() const;

private:
    std::string TitleBytes;
    std::string TextBytes;
    uint32_t CaretOffset = 0;
};

bool TitleLess(const TVelNote& a, const TVelNote& b);
bool TitleEqual(const TVelNote& a, const TVelNote& b);
