// The program's add-ons, at most ten, in the order they were added. The list owns them; the
// notes view shows one Tool-menu item per add-on, with commands from 590 up.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "document/TAddOn.h"

class TAddOnList {
public:
    static constexpr unsigned Capacity = 10;

    // Takes the add-on; false (and it is destroyed) for none or when the list is full.
    bool Add(std::unique_ptr<TAddOn> addOn);
    unsigned Count() const { return Used; }
    TAddOn* At(unsigned i) const { return i < Used ? Items[i].get() : nullptr; }
    // The menu text of add-on i: "&1 Name" ... "&9 Name", then "&0 Name" for the tenth.
    std::string MenuText(unsigned i) const;

private:
    std::array<std::unique_ptr<TAddOn>, Capacity> Items;
    unsigned Used = 0;
};
