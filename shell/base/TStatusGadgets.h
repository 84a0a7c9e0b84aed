// The frame's three status-bar text gadgets, reachable process-wide so that the notes view can
// write them: the position "%u/%u", "RO" while read-only and "#" while modified.
#pragma once

#include <QString>

class TStatusGadgets {
public:
    virtual ~TStatusGadgets() = default;
    virtual void SetPositionText(const QString& text) = 0;
    virtual void SetReadOnlyText(const QString& text) = 0;
    virtual void SetModifiedText(const QString& text) = 0;
};

// The frame installs itself; null while there is no frame. Writes without a frame go nowhere.
void SetStatusGadgets(TStatusGadgets* gadgets);
TStatusGadgets* StatusGadgets();
