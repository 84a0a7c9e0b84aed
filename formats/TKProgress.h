// Progress of a file read or write in the main window's status bar: a label with a count, or
// with a count and a total ("Writing: 3/10"). The text is cleared when the object goes away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TKProgress {
public:
    // A total of 0 means that none is known.
    TKProgress(std::string label, uint32_t total);
    ~TKProgress();
    TKProgress(const TKProgress&) = delete;
    TKProgress& operator=(const TKProgress&) = delete;

    void Update(uint32_t count);
    void SetText(std::string_view text);

private:
    std::string Label;
    uint32_t Total;
};
