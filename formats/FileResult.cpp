/*
 * Wraps a file-layer code in a TKResult and, separately, words such a code in English; the two
 * functions share no state, only the code's values.
 */
#include "formats/FileResult.h"

TKResult FileCodeResult(int code)
{
    TKResult result;
    // Code 7 keeps the default Code though FileCode is not 0; 5, or a number outside the enum,
    // gives Failed.
    if (code != frOk && code != frPicturesSkipped)
        result.Code = TKResultCode::Failed;
    result.FileCode = code;
    return result;
}

std::string_view FileResultText(int result)
{
    switch (result) {
    case frOk:
        return "success";
    case frCannotOpen:
        return "the file cannot be opened for reading";
    case frNewerVersion:
        return "the file was written by a newer version";
    case frBadChunk:
        return "the file's structure is damaged";
    case frWrongFormat:
        return "not a file of this format";
    case frReadError:
        return "read error or unexpected end of file";
    case frWriteError:
        return "write error";
    case frPicturesSkipped:
        return "pictures in the file were not loaded";
    case frCannotCreate:
        return "the output file cannot be created";
    case frBadPassword:
        return "password not given, or wrong";
    case frTooLarge:
        return "the file holds a field, note or card larger than can be read";
    case frNoMemory:
        return "not enough memory to read the file";
    // The switch is on a plain int, so an enumerator added without a case ends here.
    default:
        return "unknown error";
    }
}
