/*
 * Decides whether a path belongs to a file type: the part after the last '/' is tried against the
 * filter's patterns in turn until one fits.
 */
#include "document/TDocTemplate.h"

#include <cctype>

namespace {

bool SameLetter(char a, char b)
{
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // casts.
    return std::tolower(static_cast<unsigned char>(a))
        == std::tolower(static_cast<unsigned char>(b));
}

// '*' matches any run of characters, '?' any one character. Iterative, so no pattern can make
// it recurse deeply; backtracks only to the last '*'.
bool GlobMatch(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // Lets the last '*' take one more character and resumes behind it. With "*.vel" and
            // "a.b.vel", the '.' fits at position 1 but 'v' fails on 'b', so the next try starts
            // at position 2.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "a*" fits "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

TDocTemplate::TDocTemplate(std::string description, std::string filter, std::string defaultExt,
    std::string directory, unsigned flags)
    : DescriptionText(std::move(description))
    , FilterText(std::move(filter))
    , DefaultExtText(std::move(defaultExt))
    , DirectoryText(std::move(directory))
    , FlagBits(flags)
{
}

bool TDocTemplate::MatchesPath(std::string_view path) const
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string_view rest = FilterText;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view pattern = rest.substr(0, semi);
        // An empty pattern, as between two semicolons, would otherwise match the empty name of a
        // path ending in '/'.
        if (!pattern.empty() && GlobMatch(pattern, name))
            return true;
        if (semi == std::string_view::npos)
            break;
        rest.remove_prefix(semi + 1);
    }
    return false;
}
