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

} // namespace NativeLayout
