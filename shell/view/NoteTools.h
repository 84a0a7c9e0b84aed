// The text tools of the notes view over note bytes (CR LF line breaks): Fill Text's joining of
// hard line breaks and the Timestamp text.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Joins the lines of each paragraph with one space; an empty line between paragraphs becomes a
// single line break, a line opening with a blank keeps its break, a final break stays.
std::string FillText(std::string_view text);

// "%d-%b-%y %H:%M" with English month names, then " - ".
std::string TimestampText(const std::tm& local);
std::string TimestampText();
