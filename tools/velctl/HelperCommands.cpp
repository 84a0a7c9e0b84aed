// The descriptions of the commands that run in velctl's Qt-linked helper programs: velctl
// itself lists them and passes their words on, the helpers parse them.
#include "tools/velctl/Commands.h"

namespace {

// A leading 0 means the option has no single-letter form, and an empty third field marks a flag
// that takes no value, as titles-only does. That pdf is required stands only in its help text; no
// field of the entry says so.
constexpr TOption PrintOptions[] = {
    { 0, "pdf", "OUT", "the PDF file to write ('-' for standard output); required" },
    { 0, "titles-only", "", "print the titles only" },
    { 0, "note", "N", "print only note N (from 1, in list order)" },
    PasswordStdinOption,
};

// The defaults appear here only as words for the help, so a default changed where the words are
// parsed has to be changed in these strings too.
constexpr TOption DdeOptions[] = {
    { 0, "service", "NAME", "the bus name of the Vel to talk to (default org.kestrel.Vel)" },
    { 0, "timeout", "SECONDS", "give up when Vel has not answered within SECONDS (default 30)" },
};

} // namespace

// With --pdf - standard output carries the PDF itself, so a page count printed there would end up
// among its bytes.
const TCommand PrintUsage { "print", "FILE --pdf OUT",
    "Lay the notes of FILE ('-' for standard input) out with the printing settings (fonts,\n"
    "margins, columns, header and footer), as the Print command does, and write the pages to\n"
    "the PDF file OUT on the locale's paper. Prints the number of pages (not with --pdf -).",
    PrintOptions };

// The forms are listed one a line in the second string. Mind the offset the notes at the end
// describe: note 1 of velctl's own commands is [NoteSelect(0)] here.
const TCommand DdeUsage { "dde",
    "topics\nrequest TOPIC ITEM\npoke TOPIC ITEM DATA\nexecute TOPIC COMMANDS\nwatch TOPIC ITEM",
    "Talk to a running Vel over the session bus, as another program would: topics lists the\n"
    "topics, request prints an item's value, poke changes it, execute runs commands such as\n"
    "'[NoteAdd(Ideas)][FileSave]' (printing the reason when they fail), watch prints one line\n"
    "per change of an item (\\r, \\n and \\\\ escaped) until Vel ends.",
    DdeOptions,
    "The automation counts notes from 0 (NoteCurrent, [NoteSelect(0)] is the first note), unlike\n"
    "velctl's own commands, which count from 1.\n"
    "Changes wait while the user is in a dialog of Vel; --timeout bounds the wait.\n"
    "Exit status: 0 acknowledged, 1 refused, busy, timed out or not processed, 2 usage error.\n" };
