// The file layer object of one read or write. The document creates one per operation, lends
// its notes to a write (ToWrite) or takes the notes a read made (Notes), and applies the flags
// the reader found. The object owns the notes of a read until they are given away.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/FileResult.h"
#include "formats/TKStrongCipher.h"
#include "formats/TProtection.h"
#include "formats/TSecret.h"
#include "model/TNoteArray.h"
#include "platform/TKSafeSave.h"

class TKOutStream;

// What the readers take at most, so that a huge or hostile file gives an error, not an
// exhausted machine. The native formats' 16-bit length fields bound their notes already.
inline constexpr size_t MaxCsvText = size_t(64) << 20;
inline constexpr int64_t MaxCardFileSize = int64_t(256) << 20;

class TVelFile {
public:
    TVelFile();
    ~TVelFile();
    TVelFile(const TVelFile&) = delete;
    TVelFile& operator=(const TVelFile&) = delete;

    // Lends every note of the document's list to the next write, in list order.
    void TakeNotesFrom(const TNoteArray& notes);
    // Moves every note of Notes into the document's list in title order; Notes ends empty.
    // Out of memory leaves both lists as they were.
    void GiveNotesTo(TNoteArray& notes);

    [[nodiscard]] int ReadNative(const std::string& path);
    [[nodiscard]] int WriteNative(const std::string& path);
    // Card files: both layouts are read ("MGC" and "RRG"), the "MGC" layout is written. A file
    // above MaxCardFileSize bytes is refused (frTooLarge) before it is read.
    [[nodiscard]] int ReadCardFile(const std::string& path);
    [[nodiscard]] int WriteCardFile(const std::string& path);
    // Comma-separated text: one record per note, title first, then one field per text line.
    // A field or a note's text above MaxCsvText bytes is refused (frTooLarge) as it is read.
    [[nodiscard]] int ReadCsv(const std::string& path);
    [[nodiscard]] int WriteCsv(const std::string& path);

    TNoteArray Notes; // what a read made
    std::vector<const TVelNote*> ToWrite; // what a write puts in the file, in order; borrowed
    uint32_t ReadOnly = 0; // set when the file could be opened only for reading
    uint32_t Encrypted = 0;
    // Writing: the cipher of an encrypted file. Reading: the cipher the file uses, known before
    // the password is asked for.
    TProtection Protection = TProtection::Legacy;
    TSecret Password;
    // Writing: the key-derivation costs of a strong file. Reading: the costs the file carries.
    TKeyCosts KeyCosts;
    // The newest native version this object reads; 5 reads as the programs before version 6.
    uint16_t NewestVersion = 6;
    // Asks for the password of an encrypted file being read (the Get Password dialog).
    // Returns false when the user cancels or refuses; the reader then gives frBadPassword.
    std::function<bool(std::string& password)> AskPassword;

    // How the writers replace their file (mode, links, backup), the calls they make, and why the
    // last write failed.
    TSaveOptions SaveOptions;
    TKFileSystem* FileSystem = &PosixFileSystem();
    TSaveError SaveError;

    // Writes path through the safe save; write puts everything on the stream and says whether
    // it succeeded. frCannotCreate or frWriteError with SaveError set when the file was not
    // replaced.
    [[nodiscard]] int WriteSafely(
        const std::string& path, bool binary, const std::function<bool(TKOutStream& out)>& write);

private:
    bool WriteCsvRecords(TKOutStream& out);
};
