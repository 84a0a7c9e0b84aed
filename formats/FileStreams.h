// Opening the file streams of the file layer. OpenInStream asks first for read and write
// access and falls back to read access, marking the TVelFile read-only; the document then
// opens the file read-only. Both return null when the file cannot be opened.
#pragma once

#include <memory>
#include <string>

#include "formats/TKInStream.h"
#include "formats/TKOutStream.h"

class TKSafeSave;
class TVelFile;

enum class TStreamMode { Binary, Text };

std::unique_ptr<TKInStream> OpenInStream(TVelFile& file, const std::string& path, TStreamMode mode);
// Begins save and returns a stream onto its temporary file; null when the save cannot begin.
std::unique_ptr<TKOutStream> OpenSaveStream(TKSafeSave& save, TStreamMode mode);
