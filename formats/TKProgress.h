// Progress of a file read or write in the main window's status bar: a label with a count, or
// with a count and a total ("Writing: 3/10"). The text is cleared when the object goes away.
// It writes to the status sink the reader or writer was handed (not owned); null shows nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TKDesktop;

class TKProgress {
public:
    // A total of 0 means that none is known.
    TKProgress(TKDesktop* status, std::string label, uint32_t total);
    ~TKProgress();
    TKProgress(const TKProgress&) = delete;
    TKProgress& operator=(const TKProgress&) = delete;

    void Update(uint32_t count);
    void SetText(std::string_view text);

private:
    TKDesktop* Status;
    std::string Label;
    uint32_t Total;
};
