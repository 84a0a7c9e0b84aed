#include "printing/ParagraphLayout.h"

#include <algorithm>

namespace {

// Past this many single steps the correction bisects, so even a font whose cached widths are
// far off costs a logarithmic number of measurements per line.
constexpr int LinearSteps = 4;

// The text is UTF-8: a line ends between characters, never inside one.
bool Inside(std::string_view s, int32_t q)
{
    return q > 0 && q < static_cast<int32_t>(s.size())
        && (static_cast<unsigned char>(s[q]) & 0xC0) == 0x80;
}
int32_t Boundary(std::string_view s, int32_t q)
{
    while (Inside(s, q))
        --q;
    return q;
}
int32_t Next(std::string_view s, int32_t q)
{
    ++q;
    while (Inside(s, q))
        ++q;
    return q;
}

int32_t Extent(TKDevice& dc, std::string_view s, int32_t from, int32_t to, int32_t tabSize)
{
    return dc.GetTabbedTextExtent(s.substr(from, to - from), tabSize);
}

int32_t Estimate(const TKParaStyle& style, int32_t tabSize, std::string_view s, int32_t pos,
    int32_t eol, int32_t width)
{
    int64_t sum = 0;
    int32_t q = pos;
    while (q < eol && sum < width) {
        const unsigned char c = s[q++];
        if ((c & 0xC0) == 0x80)
            continue; // the rest of a character, counted at its first byte
        sum = c == '\t' ? NextTabStop(static_cast<int32_t>(sum), tabSize)
                        : sum + style.CharWidths[c];
    }
    return Next(s, q - 1) > eol ? eol : Boundary(s, q);
}

} // namespace

int32_t FitEnd(TKDevice& dc, const TKParaStyle& style, int32_t tabSize, std::string_view s,
    int32_t pos, int32_t eol, int32_t width)
{
    int32_t q = Estimate(style, tabSize, s, pos, eol, width);
    int32_t extent = Extent(dc, s, pos, q, tabSize);
    // Forward: the first q whose extent reaches the width, or eol.
    for (int step = 0; extent < width && q < eol; ++step) {
        if (step == LinearSteps) {
            int32_t low = q, high = eol; // extent(low) < width; find the first reaching it
            while (low + 1 < high) {
                const int32_t mid = std::max(Boundary(s, low + (high - low) / 2), Next(s, low));
                if (mid >= high)
                    break;
                (Extent(dc, s, pos, mid, tabSize) < width ? low : high) = mid;
            }
            q = high;
            extent = Extent(dc, s, pos, q, tabSize);
            break;
        }
        q = Next(s, q);
        extent = Extent(dc, s, pos, q, tabSize);
    }
    // Back: the last q whose extent does not pass the width.
    for (int step = 0; extent > width && q > pos; ++step) {
        if (step == LinearSteps) {
            int32_t low = pos, high = q; // extent(high) > width; find the last within it
            while (low + 1 < high) {
                const int32_t mid = std::max(Boundary(s, low + (high - low) / 2), Next(s, low));
                if (mid >= high)
                    break;
                (Extent(dc, s, pos, mid, tabSize) > width ? high : low) = mid;
            }
            q = low;
            break;
        }
        q = Boundary(s, q - 1);
        extent = Extent(dc, s, pos, q, tabSize);
    }
    return q > pos ? q : Next(s, pos);
}

TParagraphEnd LayoutParagraph(TKDevice& dc, const TKParaStyle& style, int32_t tabSize,
    std::string_view s, int32_t pos, const TRect& r)
{
    const int32_t end = static_cast<int32_t>(s.size());
    const int32_t width = r.Right - r.Left;
    const int32_t h = style.LineHeight;
    int32_t y = r.Top;
    do {
        const size_t cr = s.find('\r', pos);
        const int32_t eol = cr == std::string_view::npos ? end : static_cast<int32_t>(cr);
        if (eol == pos) {
            y += h;
        } else {
            do {
                const int32_t q = FitEnd(dc, style, tabSize, s, pos, eol, width);
                int32_t lineEnd = q;
                // Starting at q itself keeps a word that just fits: "ab cd" with q at 2 gives
                // "ab". Stopping above pos rules out an empty line; without white space the word
                // is split at q.
                if (q < eol)
                    for (int32_t i = q; i > pos; --i)
                        if (IsPrintWhiteSpace(s[i])) {
                            lineEnd = i;
                            break;
                        }
                // A line outside the clipping area still advances y and pos, so clipping does not
                // move the breaks.
                if (dc.RectVisible({ r.Left, y, r.Right, y + h }))
                    dc.TabbedTextOut(r.Left, y, s.substr(pos, lineEnd - pos), tabSize);
                y += h;
                pos = lineEnd;
                while (pos < eol && IsPrintWhiteSpace(s[pos]))
                    ++pos;
            } while (pos < eol && y + h <= r.Bottom);
        }
        // A run of carriage returns counts as one line end, while a second CR LF pair is met at
        // the next pass as an empty line and adds one line height.
        if (pos < end && s[pos] == '\r') {
            while (pos < end && s[pos] == '\r')
                ++pos;
            if (pos < end && s[pos] == '\n')
                ++pos;
        }
    } while (pos < end && y + h <= r.Bottom);
    return { pos, y };
}
