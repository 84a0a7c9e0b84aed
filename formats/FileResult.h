// Result codes shared by every reader and writer of the file layer; 0 is success.
#pragma once

#include <string_view>

#include "platform/TKResult.h"

enum TFileResult : int {
    frOk = 0,
    frCannotOpen = 1, // the file cannot be opened for reading
    frNewerVersion = 2, // written by a newer version
    frBadChunk = 3, // a chunk tag is wrong or a file header chunk is short
    frWrongFormat = 4, // not a file of this format, or no writer for the file type
    frReadError = 5, // read error or unexpected end of file
    frWriteError = 6,
    frPicturesSkipped = 7, // card file read, its pictures were not loaded
    frCannotCreate = 8, // the output file cannot be created
    frBadPassword = 9, // password not given, or wrong
    frTooLarge = 10, // a field, note or file above what the reader takes (TVelFile.h)
    frNoMemory = 11, // not enough memory to read the file
};

// The result of a read or write that ended with code, which FileCode keeps. The formats give
// no TextId (the document words the code) and no Path (only the safe save names one). A card
// file read without its pictures succeeded (Ok, FileCode frPicturesSkipped).
TKResult FileCodeResult(int code);

// A short English explanation of a result code, for command-line messages.
std::string_view FileResultText(int result);
