/*
 * Keeps each secret in its own libsodium allocation, made by Allocate and wiped and freed by
 * clear. Copies go through the string_view assignment, while moves hand over the pointer and leave
 * the source empty.
 */
#include "formats/TSecret.h"

#include <cstring>
#include <new>
#include <utility>

#include <sodium.h>

namespace {

char* Allocate(size_t n)
{
    // Repeated calls do no harm, so a secret can be made before anything else has started
    // libsodium.
    if (sodium_init() < 0)
        throw std::bad_alloc();
    // sodium_malloc refuses 0; one byte keeps every non-empty path the same.
    void* p = sodium_malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

} // namespace

TSecret::TSecret(std::string_view bytes)
{
    *this = bytes;
}

TSecret::TSecret(const TSecret& other)
{
    *this = other.View();
}

TSecret::TSecret(TSecret&& other) noexcept
    : Bytes(std::exchange(other.Bytes, nullptr))
    , Length(std::exchange(other.Length, 0))
{
}

TSecret& TSecret::operator=(const TSecret& other)
{
    if (this != &other)
        *this = other.View();
    return *this;
}

TSecret& TSecret::operator=(TSecret&& other) noexcept
{
    if (this != &other) {
        clear();
        Bytes = std::exchange(other.Bytes, nullptr);
        Length = std::exchange(other.Length, 0);
    }
    return *this;
}

TSecret& TSecret::operator=(std::string_view bytes)
{
    if (bytes.empty()) {
        clear();
        return *this;
    }
    // The copy is made before the old bytes go: the view may point into this very object, and a
    // failed allocation leaves the old secret in place.
    char* fresh = Allocate(bytes.size());
    std::memcpy(fresh, bytes.data(), bytes.size());
    clear();
    Bytes = fresh;
    Length = bytes.size();
    return *this;
}

TSecret::~TSecret()
{
    clear();
}

void TSecret::clear()
{
    if (Bytes)
        sodium_free(Bytes); // wipes before it unmaps
    Bytes = nullptr;
    Length = 0;
}

unsigned char* TSecret::Reserve(size_t n)
{
    // Unlike assignment this wipes first, so a failed allocation leaves the object empty.
    clear();
    Bytes = Allocate(n);
    Length = n;
    return reinterpret_cast<unsigned char*>(Bytes);
}

void WipeBytes(void* bytes, size_t n)
{
    if (n != 0)
        sodium_memzero(bytes, n);
}
