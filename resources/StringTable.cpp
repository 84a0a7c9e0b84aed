#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

struct TEntry {
    unsigned Id;
    std::string_view Text;
};

// Keep the table sorted by number.
// clang-format off
constexpr TEntry Table[] = {
    { 10001, "Unable to open the Clipboard" },
    { 10002, "Unable to write data to the Clipboard" },
    { 10003, "Unable to configure port %1" },
    { 10004, "Unable to open port %1" },
    { 10005, "Text not found:\n'%1'" },
    { 10006, "Error reading file" },
    { 10007, "Graphics in the file were not loaded" },
    { 10008, "Error writing file" },
    { 10010, "Print area too small\nTry reducing the margins or number of columns" },
    { 10014, "Unable to empty Clipboard" },
    { 10015, "No search string" },
    { 10016, "Invalid search string" },
    { 10020, "Illegal regular expression" },
    { 10021, "Regular expression is too long" },
    { 10022, "Error with regular expression" },
    { 10023, "Null password - not accepted" },
    { 10024, "Password entries don't match - not accepted" },
    { 10025, "No document path" },
    { 10026, "Unable to create file:\n%1" },
    { 10027, "Invalid note - aborting" },
    { 11001, "Okay to delete note:\n'%1' ?" },
    { 11002, "Dialing %1...\nPlease pick up the handset" },
    { 11003, "Replace\n'%1'\nwith\n'%2' ?" },
    { 11005, "Title for new note:" },
    { 11006, "New title for note:" },
    { 11007, "Text to find:" },
    { 11008, "%u replacement%s made" },
    // Document framework texts.
    { 32504, "Unable to open document." },
    { 32505, "Unable to close document." },
    { 32506, "The document %1 has been changed.\n\nDo you want to save the changes?" },
    { 32507, "Untitled" },
    { 32509, "The document has not been changed." },
    { 32511, "Insufficient memory for view." },
    { 32512, "Document already loaded." },
};
// clang-format on

constexpr bool IsSorted()
{
    for (size_t i = 1; i < std::size(Table); ++i)
        if (Table[i - 1].Id >= Table[i].Id)
            return false;
    return true;
}
static_assert(IsSorted(), "string table must be sorted by number");

} // namespace

std::string_view FindStringResource(unsigned id)
{
    auto it = std::lower_bound(std::begin(Table), std::end(Table), id,
        [](const TEntry& e, unsigned key) { return e.Id < key; });
    return it != std::end(Table) && it->Id == id ? it->Text : std::string_view();
}
