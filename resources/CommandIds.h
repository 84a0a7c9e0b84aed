// The program's command identifiers. Every command id is also the id of its status-bar hint
// in the string table; menus, accelerators, tool-bar buttons and automation use these numbers.
#pragma once

enum : int {
    // File
    CM_FILENEW = 24331,
    CM_FILEOPEN = 24332,
    CM_FILESAVE = 24333,
    CM_FILESAVEAS = 24334,
    CM_WRITE = 102,
    CM_INSERT = 101,
    CM_FILEPRINTPREVIEW = 24340,
    CM_FILEPRINT = 24337,
    CM_FILEPRINTERSETUP = 24338,
    CM_RECENTFILE1 = 191, // to CM_RECENTFILE1 + 3
    CM_EXIT = 24310,
    // Edit
    CM_EDITUNDO = 24321,
    CM_EDITCUT = 24322,
    CM_EDITCOPY = 24323,
    CM_EDITPASTE = 24324,
    CM_EDITCLEAR = 24325,
    CM_EDITDELETE = 24326, // "Clear All"
    CM_SELECTALL = 201,
    CM_EDITREDO = 202,
    // Note
    CM_NOTEADD = 301,
    CM_NOTECUT = 302,
    CM_NOTECOPY = 303,
    CM_NOTEPASTE = 304,
    CM_NOTEDELETE = 305,
    CM_NOTEDUPLICATE = 306,
    CM_NOTERENAME = 307,
    CM_NOTEREVERT = 308,
    CM_NOTEFIRST = 391,
    CM_NOTELAST = 392,
    CM_NOTENEXT = 393,
    CM_NOTEPREVIOUS = 394,
    // Search
    CM_EDITFIND = 24351,
    CM_EDITREPLACE = 24352,
    CM_EDITFINDNEXT = 24353,
    CM_EDITFINDPREV = 24354,
    CM_GOTO = 401,
    CM_FILTER = 402,
    // Tool
    CM_AUTODIAL = 501,
    CM_FILLTEXT = 502,
    CM_TIMESTAMP = 503,
    CM_OPTAUTODIAL = 551,
    CM_OPTEDITOR = 552,
    CM_OPTPAGESETUP = 553,
    CM_OPTFILE = 555,
    CM_ADDON1 = 590, // to CM_ADDON1 + 9
    // Help
    CM_HELPCONTENTS = 24381,
    CM_HELPUSING = 24382,
    CM_HELPREFERENCE = 901,
    CM_HELPABOUT = 24389,
    // Posted once at start-up: open the file named on the command line.
    CM_COMMANDLINE = 199,
};

// Hints of popups without a first item of their own.
enum : int {
    IDS_FILEPOPUP = 24330,
    IDS_EDITPOPUP = 24320,
    IDS_NOTEPOPUP = 300,
    IDS_SEARCHPOPUP = 24350,
    IDS_HELPPOPUP = 24380,
};
