// The CRC-32 of zip and gzip (reflected polynomial 0xEDB88320): the check value of every note.
// ISA-L's folding implementation when the build found it, zlib's otherwise; both give the same
// value, and a running value may be continued over further bytes.
#pragma once

#include <cstdint>
#include <string_view>

uint32_t Crc32(uint32_t crc, std::string_view bytes);
// Which implementation this build uses, for the benchmarks: "isa-l" or "zlib".
const char* Crc32Implementation();
// zlib's, whatever the build uses, so the two can be compared.
uint32_t Crc32Zlib(uint32_t crc, std::string_view bytes);
