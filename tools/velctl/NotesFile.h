// Opening and saving notes files from the command line through the notes document, exactly as
// the program does: the file type comes from the extension, messages go to standard error.
#pragma once

#include <memory>
#include <string>

#include "notes/TVelDocument.h"

class TDocTemplate;

// The template whose filter matches path, else the native one.
TDocTemplate& TemplateForPath(const std::string& path);

// The opened document, or null after the failure was reported.
std::unique_ptr<TVelDocument> OpenNotesFile(const std::string& path);

// Saves doc under path in path's format. False after the failure was reported.
bool SaveNotesFileAs(TVelDocument& doc, const std::string& path);

// velctl never writes autosave copies, so it must not remove the ones a running Vel keeps:
// the documents it makes see a private, empty temporary directory instead.
class TPrivateTempDirectory {
public:
    TPrivateTempDirectory();
    ~TPrivateTempDirectory();
    TPrivateTempDirectory(const TPrivateTempDirectory&) = delete;
    TPrivateTempDirectory& operator=(const TPrivateTempDirectory&) = delete;

private:
    std::string Path;
};
