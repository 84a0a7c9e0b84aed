// The authenticated cipher of version-6 notes files, over libsodium: a key derived from the
// password with Argon2id, then an XChaCha20-Poly1305 secret stream whose records each carry
// their own authentication tag, the last one marked final. The key lives in guarded memory and
// is wiped when the cipher goes away; nothing of it is stored anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "formats/TSecret.h"

// The costs of deriving a key, as a file carries them so that later writers may raise them.
struct TKeyCosts {
    uint32_t Passes = 4; // Argon2id time cost
    uint32_t MemoryKiB = 64 * 1024;
    uint32_t Lanes = 1; // parallelism; libsodium computes one lane only

    // The costs a reader accepts: a damaged or hostile file must not hang or exhaust the
    // machine, so memory stays at or below 1 GiB, passes at or below ten times the default,
    // and their product at or below ten times the default work.
    bool Sane() const;
    // Passes times memory: what a guesser pays for every password tried.
    uint64_t Work() const { return uint64_t { Passes } * MemoryKiB; }
    friend bool operator==(const TKeyCosts&, const TKeyCosts&) = default;
};

// The smallest costs the derivation allows: for tests and fuzzing, where speed matters and the
// password is no secret.
inline constexpr TKeyCosts CheapKeyCosts { 1, 8, 1 };

class TKStrongCipher {
public:
    static constexpr size_t SaltSize = 16;
    static constexpr size_t HeaderSize = 24; // the stream's header, written before the records
    static constexpr size_t TagSize = 17; // added to every record

    TKStrongCipher();
    ~TKStrongCipher();
    TKStrongCipher(const TKStrongCipher&) = delete;
    TKStrongCipher& operator=(const TKStrongCipher&) = delete;

    // Fresh random bytes for a salt.
    static void RandomSalt(std::span<uint8_t, SaltSize> salt);

    // False when the costs are not sane or the derivation runs out of memory.
    [[nodiscard]] bool DeriveKey(
        std::string_view password, std::span<const uint8_t, SaltSize> salt, const TKeyCosts& costs);

    // Starts a stream to write and fills in its header.
    void BeginWrite(std::span<uint8_t, HeaderSize> header);
    // Encrypts plain into sealed (plain.size() + TagSize bytes), bound to associated. Sealing
    // may be done in place: with sealed one byte before plain, the plain bytes become the
    // encrypted ones (the stream writes the tag byte first, then encrypts each byte where it is).
    void Seal(std::span<const uint8_t> plain, std::span<const uint8_t> associated, bool final,
        uint8_t* sealed);

    // Starts a stream to read from its header; false when the header is refused.
    [[nodiscard]] bool BeginRead(std::span<const uint8_t, HeaderSize> header);
    // Checks and decrypts one record into plain (sealed.size() - TagSize bytes). False when the
    // record fails authentication: wrong key, changed, reordered or foreign bytes. Opening may
    // be done in place, with plain one byte after sealed's start; a record that fails leaves
    // its bytes as they were.
    [[nodiscard]] bool Open(std::span<const uint8_t> sealed, std::span<const uint8_t> associated,
        uint8_t* plain, bool& final);

    // Records opened several at once, out of order: the stream's state copied out (into guarded
    // memory the caller holds), moved on past a record by its stored tag alone, and used in
    // place of the cipher's own. Moving on guesses that the record asks for no new key; opening
    // the next record under a wrong guess fails, and leaves its bytes for another try.
    static constexpr size_t StateSize = 52;
    void CopyState(uint8_t* to) const;
    static void PassRecord(uint8_t* state, std::span<const uint8_t> sealed);
    // Open under state, which then stands after the record; true and final as Open gives them.
    [[nodiscard]] static bool OpenAt(uint8_t* state, std::span<const uint8_t> sealed,
        std::span<const uint8_t> associated, uint8_t* plain, bool& final);

private:
    TSecret Key;
    TSecret StateBytes; // the stream state holds key material too
    void* State = nullptr; // in StateBytes
};
