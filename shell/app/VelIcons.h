// The program's pictures: its icon (resource 1002) and the tool-bar buttons. Buttons take the
// desktop icon theme's picture when there is one and fall back to small drawings of their own,
// so the tool bar reads the same on a bare X server as on a full desktop.
#pragma once

#include <QIcon>

QIcon AppIcon();
// The button picture of a tool-bar command, or a null icon for an unknown one.
QIcon ToolBarIcon(int id);
