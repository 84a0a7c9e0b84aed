// The file layer object of one read or write. The document creates one per operation, lends
// its notes to a write (ToWrite) or takes the notes a read made (Notes), and applies the flags
// the reader found. The object owns the notes of a read until they are given away.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/FileResult.h"
#include "formats/TKStrongCipher.h"
#include "formats/TProtection.h"
#include "formats/TSecret.h"
#include "model/TNoteArray.h"
#include "platform/TKSafeSave.h"

class TKDesktop;
class TKOutStream;

// How a native file stores its notes' text. Writing: what to write (Oldest picks the first
// that holds every note); reading: what the file held.
enum class TTextStorage : uint8_t {
    Oldest,
    Windows1252, // version 5 (and older), the legacy cipher, version 6 marked 1252
    Utf8, // version 7, version 6 marked 65001
};

// The first note a write could not store, found before anything was written.
struct TNoteRefusal {
    enum class TKind : uint8_t { None, Characters, TooLong };
    TKind Kind = TKind::None;
    std::string Title; // the note's title (UTF-8)
    std::vector<char32_t> Characters; // Characters: each one the format cannot hold, once
    size_t Bytes = 0; // TooLong: the size of the title or text as stored
    size_t Limit = 0; // TooLong: the most the format stores
    explicit operator bool() const { return Kind != TKind::None; }
};

// The first of notes that Windows-1252 storage cannot hold: a character outside the code page,
// or a title or text longer than fieldLimit bytes once converted. sizes, when given, receives
// each note's title and text size in Windows-1252, two entries a note.
TNoteRefusal FindWindows1252Refusal(std::span<const TVelNote* const> notes, size_t fieldLimit,
    std::vector<size_t>* sizes = nullptr);

// What the readers take at most, so that a huge or hostile file gives an error, not an
// exhausted machine. Versions 5 and 6 bound their notes by 16-bit length fields; version 7
// takes a title or text up to MaxCsvText, and its writer stores no more.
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

    [[nodiscard]] TKResult ReadNative(const std::string& path);
    [[nodiscard]] TKResult WriteNative(const std::string& path);
    // Card files: both layouts are read ("MGC" and "RRG"), the "MGC" layout is written. A file
    // above MaxCardFileSize bytes is refused (frTooLarge) before it is read.
    [[nodiscard]] TKResult ReadCardFile(const std::string& path);
    [[nodiscard]] TKResult WriteCardFile(const std::string& path);
    // Comma-separated text: one record per note, title first, then one field per text line.
    // A field or a note's text above MaxCsvText bytes is refused (frTooLarge) as it is read.
    [[nodiscard]] TKResult ReadCsv(const std::string& path);
    [[nodiscard]] TKResult WriteCsv(const std::string& path);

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
    // The newest native version this object reads; 5 and 6 read as the programs before
    // versions 6 and 7 did.
    uint16_t NewestVersion = 7;
    // Writing: how a native write stores the text; reading: how the file stored it. A strong
    // write takes version 6 either way, marked 1252 or 65001.
    TTextStorage Storage = TTextStorage::Oldest;
    // Why the last write refused its notes (then frWriteError, nothing written).
    TNoteRefusal Refusal;
    // Asks for the password of an encrypted file being read (the Get Password dialog).
    // Returns false when the user cancels or refuses; the reader then gives frBadPassword.
    std::function<bool(std::string& password)> AskPassword;

    // How the writers replace their file (mode, links, backup) and the calls they make.
    TSaveOptions SaveOptions;
    TKFileSystem* FileSystem = &PosixFileSystem();
    // Where reading and writing show their progress (not owned); null shows it nowhere.
    TKDesktop* Status = nullptr;

    // Writes path through the safe save; write puts everything on the stream and says whether
    // it succeeded. frCannotCreate or frWriteError, with the safe save's errno, path, refusal
    // and cause, when the file was not replaced.
    [[nodiscard]] TKResult WriteSafely(
        const std::string& path, bool binary, const std::function<bool(TKOutStream& out)>& write);

private:
    bool WriteCsvRecords(TKOutStream& out);
};
