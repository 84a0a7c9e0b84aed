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
#include <vector>

#include "tools/velctl/GrepCommand.h"

class TNativeScan {
public:
    TNativeScan() = default;
    ~TNativeScan();
    TNativeScan(const TNativeScan&) = delete;
    TNativeScan& operator=(const TNativeScan&) = delete;

    enum TParts { TitlesAndTexts, TitlesOnly };

    // True when path is such a file; its notes, in list order, are then in Notes(). With
    // TitlesOnly every text is left empty, so no text is converted.
    bool Open(const std::string& path, TParts parts = TitlesAndTexts);
    const std::vector<TNoteView>& Notes() const { return Views; }

private:
    bool Walk(const char* data, size_t size, TParts parts);
    std::string_view AsUtf8(std::string_view cp1252);

    void* Map = nullptr;
    size_t MapSize = 0;
    std::vector<TNoteView> Views;
    std::vector<std::unique_ptr<char[]>> Arenas;
    char* ArenaAt = nullptr;
    size_t ArenaLeft = 0;
};
