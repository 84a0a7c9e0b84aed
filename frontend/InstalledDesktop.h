// The desktop installed for the whole run of a front end: the shell installs its Qt one at
// start-up, velctl its console one, a test its scripted one, and the automation one of its own for
// the length of an open. Only the front ends (shell/, tools/velctl/) and tests reach for it; the
// core is handed the desktop it shows on.
#pragma once

#include "platform/TKDesktop.h"

// The installed desktop (never null): the silent default until one is installed.
TKDesktop& Desktop();
// Installs a desktop (not owned); null restores the silent default. Returns the previous one.
TKDesktop* SetDesktop(TKDesktop* desktop);
