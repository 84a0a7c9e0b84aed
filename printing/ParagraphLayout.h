// Word-wrapping one title or text into a rectangle of a printed column: source lines end at a
// carriage return, lines wrap at white space (or split a word wider than the column), tabs stop
// every tab size from the left edge. Line fitting estimates with the style's cached widths and
// corrects with a few device measurements, so a line costs a handful of measurements.
#pragma once

#include <cstdint>
#include <string_view>

#include "printing/TKParaStyle.h"

struct TParagraphEnd {
    int32_t Pos; // where the next column goes on; the end of the string when all of it fitted
    int32_t Y; // below the last line
};

// Lays s out from pos (before its end) in r with the selected style, drawing the lines that lie
// in the clipping area. At least one line is taken, even when it does not fit.
TParagraphEnd LayoutParagraph(TKDevice& dc, const TKParaStyle& style, int32_t tabSize,
    std::string_view s, int32_t pos, const TRect& r);

// The end of the longest run s[pos, q) with q up to eol whose tabbed extent is at most width;
// at least pos + 1.
int32_t FitEnd(TKDevice& dc, const TKParaStyle& style, int32_t tabSize, std::string_view s,
    int32_t pos, int32_t eol, int32_t width);

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool IsPrintWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
