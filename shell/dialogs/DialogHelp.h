// The Help buttons of the dialogs ask for help at their dialog's context number through the
// function their forms were given: the application's opens its help window there, tests record
// the numbers. An empty one makes Help do nothing.
#pragma once

#include <functional>

using TDialogHelp = std::function<void(unsigned context)>;
