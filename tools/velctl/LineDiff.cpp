#include "tools/velctl/LineDiff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace {

// Lines as numbers, equal lines the same number, so that the search compares integers.
std::vector<uint32_t> Numbered(
    std::span<const std::string_view> lines, std::unordered_map<std::string_view, uint32_t>& ids)
{
    std::vector<uint32_t> numbers;
    numbers.reserve(lines.size());
    for (std::string_view line : lines)
        numbers.push_back(ids.try_emplace(line, static_cast<uint32_t>(ids.size())).first->second);
    return numbers;
}

// Marks the lines of a the shortest script removes and those of b it adds.
class TMyers {
public:
    TMyers(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
        : RemovedA(a.size(), false)
        , AddedB(b.size(), false)
        , A(a)
        , B(b)
    {
        Compare(0, A.size(), 0, B.size());
    }

    std::vector<bool> RemovedA, AddedB;

private:
    using TIndex = std::ptrdiff_t;

    void Compare(size_t aLo, size_t aHi, size_t bLo, size_t bHi)
    {
        while (aLo < aHi && bLo < bHi && A[aLo] == B[bLo])
            ++aLo, ++bLo;
        while (aLo < aHi && bLo < bHi && A[aHi - 1] == B[bHi - 1])
            --aHi, --bHi;
        size_t x = 0, y = 0;
        if (aLo == aHi || bLo == bHi || !MiddleSnake(aLo, aHi, bLo, bHi, x, y)) {
            std::fill(RemovedA.begin() + TIndex(aLo), RemovedA.begin() + TIndex(aHi), true);
            std::fill(AddedB.begin() + TIndex(bLo), AddedB.begin() + TIndex(bHi), true);
            return;
        }
        Compare(aLo, x, bLo, y);
        Compare(x, aHi, y, bHi);
    }

    // A point (x, y) in the middle of a shortest path from (aLo, bLo) to (aHi, bHi), found by
    // searching forward from the start and backward from the end until the two meet; both
    // ranges are non-empty and differ in their first and last lines. False when no line is
    // common to both.
    bool MiddleSnake(size_t aLo, size_t aHi, size_t bLo, size_t bHi, size_t& x, size_t& y) const
    {
        const TIndex n = TIndex(aHi - aLo), m = TIndex(bHi - bLo);
        const TIndex maxD = (n + m + 1) / 2, offset = maxD, length = 2 * maxD + 2;
        // The furthest x reached on each diagonal k = x - y, forward and (from the end) backward.
        std::vector<TIndex> forward(size_t(length), -1), backward(size_t(length), -1);
        forward[size_t(offset + 1)] = 0;
        backward[size_t(offset + 1)] = 0;
        const TIndex delta = n - m;
        const bool meetForward = delta % 2 != 0; // the paths meet on a forward step
        const auto a = [&](TIndex i) { return A[aLo + size_t(i)]; };
        const auto b = [&](TIndex j) { return B[bLo + size_t(j)]; };
        const auto at = [](std::vector<TIndex>& v, TIndex i) -> TIndex& { return v[size_t(i)]; };
        // Diagonals that ran off the grid are not searched again.
        TIndex k1Start = 0, k1End = 0, k2Start = 0, k2End = 0;
        for (TIndex d = 0; d < maxD; ++d) {
            for (TIndex k1 = -d + k1Start; k1 <= d - k1End; k1 += 2) {
                const TIndex i = offset + k1;
                TIndex x1 = k1 == -d || (k1 != d && at(forward, i - 1) < at(forward, i + 1))
                    ? at(forward, i + 1)
                    : at(forward, i - 1) + 1;
                TIndex y1 = x1 - k1;
                while (x1 < n && y1 < m && a(x1) == b(y1))
                    ++x1, ++y1;
                at(forward, i) = x1;
                if (x1 > n) {
                    k1End += 2;
                } else if (y1 > m) {
                    k1Start += 2;
                } else if (meetForward) {
                    const TIndex j = offset + delta - k1;
                    if (j >= 0 && j < length && at(backward, j) != -1
                        && x1 >= n - at(backward, j)) {
                        x = aLo + size_t(x1);
                        y = bLo + size_t(y1);
                        return true;
                    }
                }
            }
            for (TIndex k2 = -d + k2Start; k2 <= d - k2End; k2 += 2) {
                const TIndex j = offset + k2;
                TIndex x2 = k2 == -d || (k2 != d && at(backward, j - 1) < at(backward, j + 1))
                    ? at(backward, j + 1)
                    : at(backward, j - 1) + 1;
                TIndex y2 = x2 - k2;
                while (x2 < n && y2 < m && a(n - x2 - 1) == b(m - y2 - 1))
                    ++x2, ++y2;
                at(backward, j) = x2;
                if (x2 > n) {
                    k2End += 2;
                } else if (y2 > m) {
                    k2Start += 2;
                } else if (!meetForward) {
                    const TIndex i = offset + delta - k2;
                    if (i >= 0 && i < length && at(forward, i) != -1) {
                        const TIndex x1 = at(forward, i);
                        if (x1 >= n - x2) {
                            x = aLo + size_t(x1);
                            y = bLo + size_t(offset + x1 - i);
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    const std::vector<uint32_t>& A;
    const std::vector<uint32_t>& B;
};

void AppendRange(std::string& out, size_t start, size_t count)
{
    // As diff -u: an empty range names the line before it.
    out += std::to_string(count == 0 ? start : start + 1);
    if (count != 1)
        out += "," + std::to_string(count);
}

} // namespace

std::vector<TEditLine> DiffLines(
    std::span<const std::string_view> a, std::span<const std::string_view> b)
{
    std::unordered_map<std::string_view, uint32_t> ids;
    const std::vector<uint32_t> aNumbers = Numbered(a, ids);
    const std::vector<uint32_t> bNumbers = Numbered(b, ids);
    const TMyers marks(aNumbers, bNumbers);
    std::vector<TEditLine> script;
    script.reserve(std::max(a.size(), b.size()));
    for (size_t i = 0, j = 0; i < a.size() || j < b.size();) {
        if (i < a.size() && marks.RemovedA[i])
            script.push_back({ TLineEdit::Removed, a[i++] });
        else if (j < b.size() && marks.AddedB[j])
            script.push_back({ TLineEdit::Added, b[j++] });
        else
            script.push_back({ TLineEdit::Same, a[i++] }), ++j;
    }
    return script;
}

std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    if (text.empty())
        return lines;
    for (size_t start = 0;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 2;
    }
}

void AppendHunks(std::string& out, std::span<const TEditLine> script, size_t context,
    void (*put)(std::string& out, std::string_view line))
{
    const size_t n = script.size();
    // The lines of a and of b before each entry of the script.
    std::vector<size_t> aBefore(n + 1, 0), bBefore(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        aBefore[i + 1] = aBefore[i] + (script[i].Edit != TLineEdit::Added);
        bBefore[i + 1] = bBefore[i] + (script[i].Edit != TLineEdit::Removed);
    }
    const auto nextChange = [&](size_t from) {
        while (from < n && script[from].Edit == TLineEdit::Same)
            ++from;
        return from;
    };
    for (size_t change = nextChange(0); change < n;) {
        const size_t start = change > context ? change - context : 0;
        size_t last = change; // the hunk's last changed line
        for (size_t next = nextChange(last + 1); next < n && next - last - 1 <= 2 * context;
             next = nextChange(last + 1))
            last = next;
        const size_t end = std::min(n, last + 1 + context);
        out += "@@ -";
        AppendRange(out, aBefore[start], aBefore[end] - aBefore[start]);
        out += " +";
        AppendRange(out, bBefore[start], bBefore[end] - bBefore[start]);
        out += " @@\n";
        for (size_t i = start; i < end; ++i) {
            out += static_cast<char>(script[i].Edit);
            put(out, script[i].Line);
            out += '\n';
        }
        change = nextChange(end);
    }
}
