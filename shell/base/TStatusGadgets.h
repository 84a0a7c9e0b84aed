// The frame's three status-bar text gadgets, which the notes view writes through the program's
// wiring: the position "%u/%u", "RO" while read-only and "#" while modified.
#pragma once

#include <QString>

class TStatusGadgets {
public:
    virtual ~TStatusGadgets() = default;
    virtual void SetPositionText(const QString& text) = 0;
    virtual void SetReadOnlyText(const QString& text) = 0;
    virtual void SetModifiedText(const QString& text) = 0;
};
