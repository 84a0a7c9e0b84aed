// The outcome of an operation of the file layer, the formats, the document or search: success,
// or why not in the terms a message needs (a text id, the file, the system's reason, a detail).
// Operations return it and show nothing; the shell and velctl put it into words and show it
// (settings/Messages.h).
#pragma once

#include <string>
#include <utility>

#include "platform/TKSafeSave.h"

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
    int FileCode = 0; // the file layer's code (formats/FileResult.h), 0 when it has none
    // A save's own refusal (the lock holder's process, or 0, for Locked).
    TSaveError::TRefusal Refusal = TSaveError::TRefusal::None;
    long Holder = 0;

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
        TKResult result;
        result.Code = TKResultCode::Failed;
        result.Errno = error;
        result.Path = std::move(path);
        result.TextId = textId;
        result.Detail = std::move(detail);
        return result;
    }
    // A failed save under message textId; the refusal's cause becomes the detail.
    static TKResult SaveFailure(unsigned textId, const TSaveError& error, int fileCode = 0)
    {
        TKResult result = Failure(textId, error.Path, error.Errno, error.Cause);
        result.FileCode = fileCode;
        result.Refusal = error.Refusal;
        result.Holder = error.Holder;
        return result;
    }
    // The save's terms of a result, for the callers that still take them.
    TSaveError SaveError() const { return { Errno, Refusal, Path, Holder, Detail }; }
};
