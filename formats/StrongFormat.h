// Version 6 of the native notes file: the strongly encrypted layout. The 6-byte file header is
// the native one with version 6, so programs that read up to version 5 refuse the file as newer.
// Chunks carry the tag 0x0601, which a version-5 reader refuses too should the version be
// altered. The chunks before the notes (file header, key derivation, stream header) are bound
// as associated data to every record of the authenticated stream that holds the notes.
#pragma once

#include <cstdint>
#include <span>

class TKFileBuf;
class TVelFile;

inline constexpr uint16_t StrongVersion = 6;
inline constexpr uint16_t StrongChunkTag = 0x0601;
inline constexpr uint16_t ctStrongKeyDerivation = 1003;
inline constexpr uint16_t ctStrongStreamHeader = 1004;
inline constexpr uint16_t ctStrongRecord = 1005;
inline constexpr uint16_t Windows1252 = 1252; // the text-encoding field's value for legacy text
inline constexpr uint16_t Utf8Text = 65001; // and for UTF-8, when a note needs it
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzz inputs are a few KiB: with small records the reader and writer run their pipelines,
// which start above one record, on them too.
inline constexpr size_t StrongRecordSize = 256;
#else
inline constexpr size_t StrongRecordSize = 64 * 1024; // plain bytes per record, at most
#endif

// Whether the 6 bytes are the header of a version-6 native file.
bool IsStrongHeader(std::span<const char, 6> header);

// Reads the chunks after a version-6 header from buf. Every failure leaves file.Notes empty:
// no note of a stream that failed authentication is ever handed on.
[[nodiscard]] int ReadStrongNative(TVelFile& file, TKFileBuf& buf);
// Writes file.Notes, encrypted under file.Password with file.KeyCosts; true on success.
[[nodiscard]] bool WriteStrongNative(TVelFile& file, TKFileBuf& buf);
