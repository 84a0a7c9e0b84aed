// Headers and footers: the user writes each as one text with section codes (&l, &c, &r: left,
// centre and right part) and field codes (&d date, &t time, &f title, &p page, && an ampersand).
// The printout splits both texts once when it is made and expands each part as a page is drawn,
// so the date and time are those of the moment the page was drawn.
#pragma once

#include <string>
#include <string_view>

struct TBorderParts {
    std::string Left;
    std::string Centre;
    std::string Right;

    bool operator==(const TBorderParts&) const = default;
};

// Where "&d" and "&t" take the date and time from.
class TKBorderClock {
public:
    virtual ~TKBorderClock() = default;
    virtual std::string ShortDate() = 0; // at most 127 characters
    virtual std::string Time() = 0; // at most 47 characters
};

// The local date and time now, in the user's locale (LC_TIME), as UTF-8.
TKBorderClock& LocalClock();

TBorderParts SplitBorderText(std::string_view text);

// The codes are lower case only; '&' and any other character give that character, a final '&'
// gives nothing.
std::string ExpandBorderPart(
    std::string_view part, std::string_view title, int page, TKBorderClock& clock);
