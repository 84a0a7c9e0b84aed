// The frame's three status-bar text gadgets, which the notes view writes through the program's
// wiring: the position "%u/%u", "RO" while read-only and "#" while modified; and the notices of
// the hint area, which stay until the next text there.
#pragma once

#include <QString>

class TStatusGadgets {
public:
    virtual ~TStatusGadgets() = default;
    virtual void SetPositionText(const QString& text) = 0;
    virtual void SetReadOnlyText(const QString& text) = 0;
    virtual void SetModifiedText(const QString& text) = 0;
    // A line for the user that asks nothing ("The file was changed by another program …").
    virtual void ShowNotice(const QString& text) { (void)text; }
};
