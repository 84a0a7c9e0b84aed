// The outcome of an operation of the file layer, the formats, the document or search: success,
// or why not in the terms a message needs (a text id, the file, the system's reason, a detail).
// Operations return it and show nothing; the shell and velctl put it into words and show it
// (settings/Messages.h).
#pragma once

#include <string>
#include <utility>

enum class TKResultCode {
    Ok,
    Cancelled, // the user declined a question; nothing was changed
    Failed, // TextId (and Errno, Path, Detail) say why
};

struct TKResult {
    TKResultCode Code = TKResultCode::Ok;
    int Errno = 0; // the system's reason, or 0
    std::string Path; // the file concerned, as the file system names it; may be empty
    unsigned TextId = 0; // the message (resources/TextIds.h); 0 when none is to be shown
    std::string Detail; // UTF-8: what the message says beyond the file (a note, a cause)

    bool Ok() const { return Code == TKResultCode::Ok; }
    explicit operator bool() const { return Ok(); }

    static TKResult Success() { return {}; }
    static TKResult Cancel()
    {
        TKResult result;
        result.Code = TKResultCode::Cancelled;
        return result;
    }
    static TKResult Failure(
        unsigned textId, std::string path = {}, int error = 0, std::string detail = {})
    {
        return { TKResultCode::Failed, error, std::move(path), textId, std::move(detail) };
    }
};
