// An add-on: a named export command the notes view lists in its Tool menu. The application
// keeps its add-ons in one TAddOnList, built at start-up before the main window.
#pragma once

#include <string_view>

class TVelDocument;
class TView;

class TAddOn {
public:
    // The export's result is not used: it reports its own failures.
    using TExport = void (*)(TVelDocument& document, TView* view);

    TAddOn(std::string_view name, TExport run)
        : Name(name)
        , Export(run)
    {
    }

    const std::string_view Name; // shown in the menu; a constant string
    const TExport Export;
};
