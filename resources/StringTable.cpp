/*
 * Finds a fixed text by its number with a binary search over one constant table. The table is
 * built at compile time and a static_assert checks its order, so FindStringResource needs no
 * set-up, no lock and no particular order of calls. Texts come back exactly as written: markers
 * such as %1, %2 or %u are not filled in here. To add a text, put its entry where its number
 * belongs in the order; a misplaced or repeated number stops the build.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

// A plain aggregate, so each table row can be written as a brace pair. Both members can be
// constant-initialised, which is what lets the table be constexpr and be read by IsSorted during
// compilation; a std::string member would break that.
struct TEntry {
    // The search key. Numbers must rise strictly from row to row but may leave gaps: 553 is
    // followed by 555, and a lookup of 554 finds nothing.
    unsigned Id;
    // Views a string literal, which lives for the whole run, so nothing here owns or frees memory.
    // The length is measured up to the first zero byte, so a text with a zero byte inside would be
    // cut there. Keep every text non-empty, because an empty view is how the lookup reports a
    // missing number.
    std::string_view Text;
};

// Keep the table sorted by number.
// clang-format off
constexpr TEntry Table[] = {
    // Status-bar hints: a command's hint has the command's number; a popup's hint is one below
    // its first item.
    { 101, "Insert a file into the current document" },
    { 102, "Write document to a file" },
    { 191, "Open this recent file" },
    { 192, "Open this recent file" },
    { 193, "Open this recent file" },
    { 194, "Open this recent file" },
    { 201, "Select entire text of note" },
    { 300, "Note operations" },
    { 301, "Add a new note" },
    { 302, "Cut current note to Clipboard" },
    { 303, "Copy current note to Clipboard" },
    { 304, "Paste note from Clipboard" },
    { 305, "Delete current note" },
    { 306, "Duplicate current note" },
    { 307, "Rename current note" },
    { 308, "Undo all changes to current note" },
    { 391, "Move to the first note" },
    { 392, "Move to the last note" },
    { 393, "Move to the next note" },
    { 394, "Move to the previous note" },
    { 401, "Search note titles" },
    { 501, "Dial selected number using modem" },
    { 502, "Remove newlines from selection" },
    { 503, "Insert the current date/time into the note." },
    { 551, "Autodial options: port, speed, prefixes" },
    { 552, "Editor options: fonts, list size" },
    { 553, "Printing Setup: margins, fonts, borders" },
    { 555, "Set Encryption, password, readonly state" },
    { 590, "Vel Add-Ons" },
    { 591, "Vel Add-Ons" },
    { 592, "Vel Add-Ons" },
    { 593, "Vel Add-Ons" },
    { 594, "Vel Add-Ons" },
    { 595, "Vel Add-Ons" },
    { 596, "Vel Add-Ons" },
    { 597, "Vel Add-Ons" },
    { 598, "Vel Add-Ons" },
    { 599, "Vel Add-Ons" },
    { 901, "Vel Reference: DDE, Configuration" },
    // Message texts.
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
    { 10028, "A note cannot hold these characters:\n%1" },
    { 10029, "%1\n%2: %3" },
    { 10030, "Not a regular file" },
    { 10031, "The file is write-protected" },
    { 10032, "This would replace the notes file itself:\n%1" },
    { 10033, "Unable to write the settings" },
    { 10034, "%1 already exists.\nDo you want to replace it?" },
    { 10035, "Printed to %1" },
    { 10036, "%1\nThis file is write-protected.\nTry again with a different file name." },
    { 10040, "Strong (Vel for Linux 1.1 and later)" },
    { 10041, "Legacy (readable by older versions; weak)" },
    { 10042, "This file has legacy protection, which is weak: it keeps notes only from a casual glance." },
    { 10043, "Protection" },
    { 11001, "Okay to delete note:\n'%1' ?" },
    { 11002, "Dialing %1...\nPlease pick up the handset" },
    { 11003, "Replace\n'%1'\nwith\n'%2' ?" },
    { 11005, "Title for new note:" },
    { 11006, "New title for note:" },
    { 11007, "Text to find:" },
    { 11008, "%u replacement%s made" },
    // Settings key names.
    { 12001, "Size" },
    { 12002, "List-Size" },
    { 12003, "Edit-Tab-Size" },
    { 12004, "Edit-Title-Font" },
    { 12005, "Edit-Text-Font" },
    { 12006, "Make-Backups" },
    { 12007, "Autosave" },
    { 12008, "Save-Period" },
    { 12009, "Print-Title-Font" },
    { 12010, "Print-Text-Font" },
    { 12011, "Print-Border-Font" },
    { 12012, "Header" },
    { 12013, "Footer" },
    { 12014, "Margins" },
    { 12015, "Print-Tab-Size" },
    { 12016, "Columns" },
    { 12017, "Gutter" },
    { 12018, "Dial-Port" },
    { 12019, "Dial-Speed" },
    { 12020, "Dial-Prefix" },
    { 12021, "Dial-Intl-Prefix" },
    { 12022, "Dial-Modem-Init" },
    { 12023, "Dial-Pulse" },
    { 12027, "Find" },
    { 12028, "Replace" },
    { 12029, "Goto-String" },
    // HTX export preamble, written as it stands.
    { 13009, R"(\define \TITLE \sb50\sa50\f2\fs24\qc\b\cf9 \endm)" },
    { 13010, R"(\define \SUBTITLE \sb50\sa50\f2\fs20\b \endm)" },
    { 13011, R"(\define \BMPITEM \blockstart\li480\tx480\fi-250\bmc %1 \tab \endm)" },
    { 13012, R"(\define \BULLET \blockstart\li480\tx480\fi-250\bmc bluedot.bmp \tab\endm)" },
    // velctl's messages (standard error, after "velctl: ").
    { 14001, "write error on standard output: %1" },
    { 14002, "empty file name" },
    { 14003, "%1: is a directory" },
    { 14004, "%1: not a notes file of a known format (.vel, .crd, .csv)" },
    { 14005, "%1: %2" },
    { 14006, "%1: cannot read: %2" },
    { 14007, "no private temporary directory: %1" },
    { 14010, "the pattern holds characters notes cannot hold: %1" },
    { 14011, "-i and -w do not combine with -E: regular expressions match exactly" },
    { 14012, "%1 takes a number from %2" },
    { 14020, "a title is one line" },
    { 14021, "a title has at most 127 characters" },
    { 14022, "a note's text has at most 65,535 bytes" },
    { 14023, "%1 has no note %2" },
    { 14024, "%1 has no note titled '%2'" },
    { 14030, "cannot tell the format of %1 from its name; give --to native, crd or csv" },
    { 14031, "%1 is the input file; write elsewhere" },
    { 14032, "%1 exists and is not a %2 notes file; --force replaces it" },
    { 14033, "only native notes files are encrypted" },
    { 14034, "the HTX export's name ends in .htx: %1" },
    { 14035, "%1 takes native, crd or csv" },
    { 14040, "%1 is read-only" },
    { 14041, "cannot tell the format of %1 from its name (.vel, .crd or .csv)" },
    { 14042, "%1: only native notes files (.vel) have a password" },
    { 14043, "%1: no room for another note" },
    { 14044, "%1 is not encrypted: nothing to upgrade" },
    { 14045, "--upgrade and --remove do not combine" },
    { 14050, "settings reset to their defaults" },
    { 14051, "unable to write the settings" },
    { 14060, "cannot write %1" },
    // Status-bar hints of the frame's and the framework's commands.
    { 24310, "Quits VelApp and prompts to save the documents" },
    { 24320, "Edit operations" },
    { 24321, "Reverses the last operation" },
    { 24322, "Cuts the selection and puts it on the Clipboard" },
    { 24323, "Copies the selection and puts it on the Clipboard" },
    { 24324, "Inserts the clipboard contents at the insertion point" },
    { 24325, "Deletes the selection" },
    { 24326, "Clear the note" },
    { 24330, "File/document operations" },
    { 24331, "Creates a new document" },
    { 24332, "Opens an existing document" },
    { 24333, "Saves this document" },
    { 24334, "Saves this document with a new name" },
    { 24337, "Print this document" },
    { 24338, "Setup this document print characteristics" },
    { 24340, "Display full pages as read-only" },
    { 24350, "Search/replace operations" },
    { 24351, "Finds the specified text" },
    { 24352, "Finds the specified text and changes it" },
    { 24353, "Finds the next match" },
    { 24380, "Access online help" },
    { 24381, "Help table of contents" },
    { 24382, "Help on using online Help" },
    { 24389, "About the Vel application" },
    // Document framework texts.
    { 32504, "Unable to open document." },
    { 32505, "Unable to close document." },
    { 32506, "The document %1 has been changed.\n\nDo you want to save the changes?" },
    { 32507, "Untitled" },
    { 32509, "The document has not been changed." },
    { 32511, "Insufficient memory for view." },
    { 32512, "Document already loaded." },
    // The status bar's keyboard mode indicators, separated by "|".
    { 32530, "CAPS|NUM" },
};
// clang-format on

constexpr bool IsSorted()
{
    // Starts at 1 because each step looks back at the entry before it; a table of one entry has no
    // pair to test and passes. Equal neighbours fail just as falling ones do: 553 then 555 passes,
    // while 555 then 553, or 555 twice, does not.
    for (size_t i = 1; i < std::size(Table); ++i)
        if (Table[i - 1].Id >= Table[i].Id)
            return false;
    // Comparing neighbours is enough for the whole table: if each number is above the one before
    // it, no number can occur twice, even far apart.
    return true;
}
// The binary search relies on this order. Without the check a misplaced entry would still compile,
// and the search could discard the half of the table that holds it, so its text would go missing
// at run time with no other sign. The check itself costs nothing at run time.
static_assert(IsSorted(), "string table must be sorted by number");

} // namespace

// Reads only constant data, so it may be called from several threads and during static
// initialisation. A view that was found stays valid for the whole run, and its literal's closing
// zero follows the last character. The view for an unknown number has a null data pointer, so test
// for empty before passing data() to anything that expects a C string.
std::string_view FindStringResource(unsigned id)
{
    // Gives the first entry whose number is not below id, which is not yet a match: 554 lands on
    // 555, 0 lands on 101, and a number above the last entry gives the end. The comparison takes
    // the entry first and the key second, the order in which lower_bound calls it.
    auto it = std::lower_bound(std::begin(Table), std::end(Table), id,
        [](const TEntry& e, unsigned key) { return e.Id < key; });
    // The end test must come first, since there is no entry to read there. The equality test then
    // turns a near miss into an empty view: 554 landed on 555 and gives nothing, while 555 gives
    // its own text.
    return it != std::end(Table) && it->Id == id ? it->Text : std::string_view();
}
