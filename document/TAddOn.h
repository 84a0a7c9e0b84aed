// An add-on: a named export command the notes view lists in its Tool menu. The application
// keeps its add-ons in one TAddOnList, built at start-up before the main window. An export
// shows nothing; it returns what it came to, and the command that ran it shows that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/TKResult.h"

class TKDesktop;
class TVelDocument;
class TView;

// What an export came to: its result, the file it writes, and the warnings (text ids) it met on
// the way without failing, such as an invalid note that ended it early.
struct TExportOutcome {
    TKResult Result;
    std::string Target; // the export's file; empty when it got no name
    std::vector<unsigned> Warnings;
    bool Ok() const { return Result.Ok(); }
};

// The caller's report of an export: each warning in a stop box, then a failure in an
// exclamation box. Neither beeps.
void ShowExportOutcome(TKDesktop& user, const TExportOutcome& outcome);

class TAddOn {
public:
    using TExport = TExportOutcome (*)(TVelDocument& document, TView* view);

    TAddOn(std::string_view name, TExport run)
        : Name(name)
        , Export(run)
    {
    }

    const std::string_view Name; // shown in the menu; a constant string
    const TExport Export;
};
