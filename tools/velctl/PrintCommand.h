// velctl print [--titles-only] [--note N] [--password-stdin] FILE --pdf OUT: lays the notes file
// out with the user's printing settings, as the Print command does, and writes the pages to the
// PDF file OUT on the locale's paper; prints the number of pages. --note N prints only note N
// (counted from 1 in title order). Runs without a display on Qt's offscreen platform.
// Exit status 0 written, 1 the file could not be read or printed, 2 usage error.
#pragma once

// argv holds the arguments after "print".
int RunPrintCommand(int argc, char** argv);
