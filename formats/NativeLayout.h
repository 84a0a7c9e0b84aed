// The numbers of the native notes file's chunked layout: the reader and writer in
// formats/NativeFormat.cpp and velctl's in-place scan of a mapped file read the same file, so
// they take its numbers from here. Stored little-endian (formats/LittleEndian.h).
#pragma once

#include <cstdint>

namespace NativeLayout {

inline constexpr uint16_t ChunkedMagic = 0xD58C;
inline constexpr uint16_t FormatNumber = 1;
inline constexpr uint16_t VersionNumber = 5;
inline constexpr uint16_t ChunkTag = 0x0501;
inline constexpr uint16_t ctEnd = 0;
inline constexpr uint16_t ctFileHeader = 1001;
inline constexpr uint16_t ctNote = 1002;

// Version 7: the same chunks under their own tag, a text-encoding field in the file header
// chunk and 32-bit title and text lengths in the note chunk (docs/file-formats.md).
inline constexpr uint16_t UnicodeVersion = 7;
inline constexpr uint16_t UnicodeChunkTag = 0x0701;
inline constexpr uint16_t Utf8Encoding = 65001; // the text-encoding field's value for UTF-8
inline constexpr uint32_t UnicodeFileHeaderSize = 8;
inline constexpr uint32_t UnicodeNoteFields = 12; // title length, text length, check value
// The longest title or text a version-5 (or older) note, a legacy-cipher note or a version-6
// note stores: its length field has 16 bits.
inline constexpr uint32_t MaxLegacyField = 0xFFFF;

} // namespace NativeLayout
