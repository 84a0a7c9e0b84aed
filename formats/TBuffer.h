// A growable byte buffer for note titles and texts. The native reader keeps one for a whole
// file: Clear keeps the memory, and the capacity grows in 64-byte steps only when a longer
// title or text arrives.
#pragma once

#include <cstdint>

class TBuffer {
public:
    TBuffer() = default;
    ~TBuffer();
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;

    void Clear() { Used = 0; }
    uint32_t Length() const { return Used; }
    uint32_t Capacity() const { return Allocated; }
    char* Data() const { return Bytes; }
    char* At(uint32_t i) const { return Bytes + i; }

    // Grows the capacity to at least n, keeping the contents. On failure the buffer is left
    // without data (length and capacity 0) and false is returned.
    [[nodiscard]] bool Reserve(uint32_t n);
    [[nodiscard]] bool Append(const void* bytes, uint32_t n);
    // Lengthens the buffer by n bytes left for the caller to fill; null on failure.
    [[nodiscard]] char* Extend(uint32_t n);

private:
    char* Bytes = nullptr;
    uint32_t Used = 0;
    uint32_t Allocated = 0;
};
