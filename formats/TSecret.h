// Bytes that must not linger: a password or a key, held in guarded memory that is locked
// against swapping where the system allows, and wiped when it is changed or released. Copies
// are deep, each in its own guarded memory. The std-like names let it stand where a
// std::string held a password.
#pragma once

#include <cstddef>
#include <string_view>

class TSecret {
public:
    TSecret() = default;
    explicit TSecret(std::string_view bytes);
    TSecret(const TSecret& other);
    TSecret(TSecret&& other) noexcept;
    TSecret& operator=(const TSecret& other);
    TSecret& operator=(TSecret&& other) noexcept;
    TSecret& operator=(std::string_view bytes);
    ~TSecret();

    operator std::string_view() const { return { Bytes, Length }; }
    std::string_view View() const { return { Bytes, Length }; }
    const char* data() const { return Bytes; }
    size_t size() const { return Length; }
    bool empty() const { return Length == 0; }
    void clear();

    // Guarded room for n bytes, for a key derived in place; the old contents are wiped.
    unsigned char* Reserve(size_t n);

    friend bool operator==(const TSecret& a, std::string_view b) { return a.View() == b; }

private:
    char* Bytes = nullptr;
    size_t Length = 0;
};

// Overwrites bytes that held a secret in ordinary memory (a dialog's entry, a line read).
void WipeBytes(void* bytes, size_t n);
