#include "document/AutosaveSchedule.h"

void TAutosaveSchedule::Start(int64_t now, uint32_t periodMinutes)
{
    Next = now + int64_t(periodMinutes) * 60;
    Period = periodMinutes;
}

bool TAutosaveSchedule::Tick(int64_t now, bool autosaveOn, uint32_t periodMinutes)
{
    // A period changed in the settings counts from the last due time at once, not after the
    // one already scheduled.
    if (periodMinutes != Period) {
        Next += (int64_t(periodMinutes) - int64_t(Period)) * 60;
        Period = periodMinutes;
    }
    if (!autosaveOn || now < Next)
        return false;
    Next += int64_t(periodMinutes) * 60;
    return true;
}

bool DocumentAutosaveDue(int64_t now, int32_t saveTime, uint32_t periodMinutes)
{
    const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(saveTime);
    return elapsed >= uint64_t(periodMinutes) * 60;
}
