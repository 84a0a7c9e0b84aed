// The regular-expression compiler and matcher on arbitrary bytes: the input up to its first
// zero byte is the expression, the rest the text searched. Every match found is stepped past
// as Next does, so the matcher runs over the whole text; each must begin and end between
// characters, and the search that stops at the start must agree. The same expression then goes
// through the plain search, both letter-case modes and both directions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/TextScan.h"
#include "resources/TextIds.h"
#include "search/PlainSearch.h"
#include "search/RegexMatcher.h"
#include "search/RegexProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view expression = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);

    TRegexProgram program;
    const unsigned error = CompileRegex(expression, program);
    if (error != 0) {
        if (error != IdsIllegalRegex && error != IdsRegexTooLong && error != IdsRegexError)
            std::abort();
    } else {
        if (program.Cells > RegexMaxCells)
            std::abort();
        TRegexMatcher matcher;
        size_t start = 0;
        while (const auto match = matcher.Search(program, text, start)) {
            if (match->Pos < start || match->End < match->Pos || match->End > text.size()
                || !IsUnitStart(text, match->Pos) || !IsUnitStart(text, match->End))
                std::abort();
            const auto startOnly = matcher.Search(program, text, start, TRegexBounds::StartOnly);
            if (!startOnly || startOnly->Pos != match->Pos)
                std::abort();
            start = match->Pos + 1;
        }
    }
    if (expression.empty())
        return 0;
    for (const TLetterCase mode : { TLetterCase::Exact, TLetterCase::Fold }) {
        const TPlainFinder finder(expression, mode);
        const auto check = [&](const TPlainMatch& m) {
            if (m.End < m.Pos || m.End > text.size() || !IsUnitStart(text, m.Pos)
                || !IsUnitStart(text, m.End) || !finder.Equals(text.substr(m.Pos, m.End - m.Pos)))
                std::abort();
        };
        for (size_t start = 0; const auto m = finder.Forward(text, start); start = m->Pos + 1) {
            if (m->Pos < start)
                std::abort();
            check(*m);
        }
        for (size_t end = text.size(); const auto m = finder.Backward(text, end); end = m->Pos) {
            if (m->End > end)
                std::abort();
            check(*m);
            if (m->Pos == 0)
                break;
        }
    }
    return 0;
}
