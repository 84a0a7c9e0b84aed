/*
 * Splits a header or footer text at its section codes and later turns each part into the words to
 * print. SplitBorderText cuts the raw text and leaves the field codes in place; ExpandBorderPart
 * replaces them for one page, asking the clock it is given only when a date or time code occurs.
 * The clock defined here reads the system time afresh at each request.
 */
#include "printing/PageDecorations.h"

#include <ctime>

#include <langinfo.h>
#include <locale.h>

#include "platform/CodePage.h"

namespace {

class TLocalClock final : public TKBorderClock {
public:
    std::string ShortDate() override { return Format("%x", 127, "%Y-%m-%d"); }
    std::string Time() override { return Format("%X", 47, "%H:%M:%S"); }

private:
    // A locale whose text is not UTF-8 falls back to numbers.
    static std::string Format(const char* format, size_t limit, const char* fallback)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char buffer[256];
        std::string text;
        bool utf8 = false;
        if (locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", locale_t(0))) {
            // The result is 0 when the text does not fit, and the buffer is then undefined, so the
            // text is taken by length.
            const size_t n = strftime_l(buffer, sizeof buffer, format, &local, locale);
            text.assign(buffer, n);
            // The code set has to be compared before freelocale, as the returned string may go
            // with the locale.
            utf8 = std::string_view(nl_langinfo_l(CODESET, locale)) == "UTF-8";
            freelocale(locale);
        } else {
            text.assign(buffer, std::strftime(buffer, sizeof buffer, format, &local));
        }
        // Printed text is UTF-8; a locale of another code set gives the fallback's digits.
        if (!utf8 && !IsUtf8(text))
            text.assign(buffer, std::strftime(buffer, sizeof buffer, fallback, &local));
        return text.substr(0, limit);
    }
};

size_t CodeAt(std::string_view text, char code)
{
    const char pair[2] = { '&', code };
    return text.find(std::string_view(pair, 2));
}

// From start (or from the end when missing) up to the first of the ends that is present.
std::string Part(std::string_view text, size_t start, size_t end1, size_t end2)
{
    if (start == std::string_view::npos)
        return {};
    const size_t end = end1 != std::string_view::npos ? end1 : end2;
    if (end == std::string_view::npos || end < start)
        return std::string(text.substr(start));
    return std::string(text.substr(start, end - start));
}

} // namespace

TKBorderClock& LocalClock()
{
    // Made on the first call and kept until the program ends, so callers may hold on to its
    // address.
    static TLocalClock clock;
    return clock;
}

TBorderParts SplitBorderText(std::string_view text)
{
    // In "&lA&cB&rC" the codes stand at 0, 3 and 6, which gives "A", "B" and "C"; a text without
    // codes goes wholly into the left part.
    const size_t left = CodeAt(text, 'l');
    const size_t centre = CodeAt(text, 'c');
    const size_t right = CodeAt(text, 'r');
    const auto after = [](size_t at) { return at == std::string_view::npos ? at : at + 2; };
    TBorderParts parts;
    parts.Left = Part(text, left == std::string_view::npos ? 0 : left + 2, centre, right);
    parts.Centre = Part(text, after(centre), right, std::string_view::npos);
    parts.Right = Part(text, after(right), std::string_view::npos, std::string_view::npos);
    return parts;
}

std::string ExpandBorderPart(
    std::string_view part, std::string_view title, int page, TKBorderClock& clock)
{
    std::string text;
    text.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '&') {
            text += part[i];
            continue;
        }
        if (++i == part.size())
            break;
        switch (part[i]) {
        case 'd':
            text += clock.ShortDate();
            break;
        case 't':
            text += clock.Time();
            break;
        case 'f':
            // The title is copied as it stands: the loop walks only the part, so an '&' inside a
            // title is not read as a code.
            text += title;
            break;
        case 'p':
            text += std::to_string(page);
            break;
        default:
            text += part[i];
        }
    }
    return text;
}
