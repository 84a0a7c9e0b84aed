// A plain native notes file read in place for velctl's read-only commands: mapped, its note
// chunks walked once, check values tested, the notes views into the mapping (version-5 text
// beyond ASCII converted into a few arenas the scan owns), nothing allocated per note. Any file
// the document might read to another list or warn of (encrypted, cut short, an unknown layout,
// titles out of order, remembered as saved encrypted) is left to the document's reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/TVelDocument.h"
#include "tools/velctl/GrepCommand.h"

class TNativeScan {
public:
    TNativeScan() = default;
    ~TNativeScan();
    TNativeScan(const TNativeScan&) = delete;
    TNativeScan& operator=(const TNativeScan&) = delete;

    enum TParts { TitlesAndTexts, TitlesOnly, TextsLater };

    // True when path is such a file; its notes, in list order, are then in Notes(). With
    // TitlesOnly or TextsLater every text in Notes() is left empty, so no text is converted;
    // with TextsLater, Text gives each one on demand.
    bool Open(const std::string& path, TParts parts = TitlesAndTexts);
    const std::vector<TNoteView>& Notes() const { return Views; }
    // The UTF-8 text of Notes()[note] after Open with TextsLater: a view into the mapping, or
    // into scratch when it needs converting (valid until scratch is used again).
    std::string_view Text(size_t note, std::string& scratch) const;

private:
    bool Walk(const char* data, size_t size, TParts parts);
    // Makes a Windows-1252 field UTF-8, converting it into an arena unless it is ASCII.
    bool AsUtf8(std::string_view& field);

    void* Map = nullptr;
    size_t MapSize = 0;
    std::vector<TNoteView> Views;
    std::vector<std::string_view> Later; // the stored texts, with TextsLater
    bool Unicode = false;
    void ReleaseArenas();

    std::vector<std::pair<void*, size_t>> Arenas; // mapped, with their sizes
    char* ArenaAt = nullptr;
    size_t ArenaLeft = 0;
};

// The notes of a file for a command that only reads them: in place when the scan takes the
// file, else through the document, which reports its own failures.
struct TReadNotes {
    TNativeScan Scan;
    std::unique_ptr<TVelDocument> Doc; // null when read in place
    std::vector<TNoteView> Notes;

    // False, with status as OpenNotesFile sets it, when the file cannot be read. wiring must
    // outlive this.
    bool Open(const std::string& path, TNativeScan::TParts parts, const TDocumentWiring& wiring,
        int& status);
    bool InPlace() const { return Doc == nullptr; }
};
