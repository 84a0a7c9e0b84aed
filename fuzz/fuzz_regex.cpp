// The regular-expression compiler and matcher on arbitrary bytes: the input up to its first
// zero byte is the expression, the rest the text searched. Every match found is stepped past
// as Next does, so the matcher runs over the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "resources/TextIds.h"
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
        return 0;
    }
    if (program.Cells > RegexMaxCells)
        std::abort();
    TRegexMatcher matcher;
    size_t start = 0;
    while (const auto match = matcher.Search(program, text, start)) {
        if (match->Pos < start || match->End < match->Pos || match->End > text.size())
            std::abort();
        start = match->Pos + 1;
    }
    return 0;
}
