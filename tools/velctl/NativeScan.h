// A plain (unencrypted) native notes file read in place for velctl's read-only commands: the
// file is mapped, its note chunks walked once, each note's check value tested, and the notes
// seen as views into the mapping, with nothing allocated per note. Only a file the document
// would read to the same list qualifies: any other (encrypted, cut short, an unknown layout,
// titles out of list order, version-5 text beyond ASCII, which needs converting) is left to
// the document's reader, which also reports its faults.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/velctl/GrepCommand.h"

class TNativeScan {
public:
    TNativeScan() = default;
    ~TNativeScan();
    TNativeScan(const TNativeScan&) = delete;
    TNativeScan& operator=(const TNativeScan&) = delete;

    // True when path is such a file; its notes, in list order, are then in Notes().
    bool Open(const std::string& path);
    const std::vector<TNoteView>& Notes() const { return Views; }

private:
    bool Walk(const char* data, size_t size);

    void* Map = nullptr;
    size_t MapSize = 0;
    std::vector<TNoteView> Views;
};
