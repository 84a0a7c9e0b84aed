// When autosave copies are written. The main window keeps the schedule and its 15-second
// timer only calls Tick; the document manager then asks the current document whether a period
// has passed since it was opened or reverted. Plain functions of time and settings.
#pragma once

#include <cstdint>

inline constexpr int AutosaveTimerId = 1;
inline constexpr unsigned AutosaveTimerPeriodMs = 15000;

class TAutosaveSchedule {
public:
    // Set up when the main window is: the first autosave is one period away.
    void Start(int64_t now, uint32_t periodMinutes);
    // One timer tick: true when an autosave is due, in which case the schedule moves on by
    // one period from its previous value (not from now), so a schedule left behind while
    // autosave was off catches up one period per tick. A changed period applies at once.
    [[nodiscard]] bool Tick(int64_t now, bool autosaveOn, uint32_t periodMinutes);
    int64_t NextAutosave() const { return Next; }

private:
    int64_t Next = 0;
    uint32_t Period = 0; // minutes, as the schedule was last set
};

// The document manager's test: at least one period since the document's SaveTime, compared as
// an unsigned difference of seconds.
bool DocumentAutosaveDue(int64_t now, int32_t saveTime, uint32_t periodMinutes);
