// What a password may be, by the cipher it keys. The legacy cipher keys with at most 20
// Windows-1252 characters, as the programs before version 6 did; the strong cipher takes a
// passphrase of any UTF-8 text up to StrongPasswordLimit bytes. Passwords are UTF-8 everywhere
// in the program; the legacy format converts at its edge.
#pragma once

#include <cstddef>
#include <string_view>

#include "formats/TProtection.h"
#include "formats/TSecret.h"

inline constexpr size_t LegacyPasswordLimit = 20; // characters
inline constexpr size_t StrongPasswordLimit = 4096; // bytes

enum class TPasswordFit { Fits, TooLong, Unstorable };

TPasswordFit CheckPassword(std::string_view password, TProtection protection);
// The bytes the legacy cipher keys with: password in Windows-1252. False, bytes empty, when
// it does not fit the legacy rule.
bool LegacyKeyBytes(std::string_view password, TSecret& bytes);
