/*
 * Derives a key from a password with Argon2id, then seals or opens a run of records with
 * libsodium's XChaCha20-Poly1305 secretstream. DeriveKey comes first, then BeginWrite before Seal,
 * or BeginRead before Open. Each record moves the state on, so records open only in the order they
 * were sealed. To open a record apart from the object's own state, CopyState gives a copy,
 * PassRecord steps it over a record without decrypting, and OpenAt opens the record it has
 * reached.
 */
#include "formats/TKStrongCipher.h"

#include <cstring>
#include <new>

#include <sodium.h>

namespace {

using TStream = crypto_secretstream_xchacha20poly1305_state;

constexpr TKeyCosts DefaultCosts {};
constexpr uint64_t MaxMemoryKiB = 1024 * 1024;

static_assert(TKStrongCipher::SaltSize == crypto_pwhash_SALTBYTES);
static_assert(TKStrongCipher::HeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(TKStrongCipher::TagSize == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(TKStrongCipher::StateSize == sizeof(TStream));
// The stream's nonce: a record counter, then bytes that take in every record's stored tag.
constexpr size_t CounterSize = 4;
constexpr size_t MixedSize = 8;
// PassRecord edits the nonce by these offsets, so a libsodium with another nonce size must not
// compile.
static_assert(CounterSize + MixedSize == sizeof(TStream::nonce));
constexpr size_t MacSize = crypto_onetimeauth_poly1305_BYTES;

} // namespace

bool TKeyCosts::Sane() const
{
    // libsodium's Argon2id runs one lane, and its memory minimum is in bytes: 8 KiB gives 8192 and
    // passes, 7 KiB gives 7168 and fails. The product is formed in 64 bits so that it cannot wrap.
    return Lanes == 1 && Passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN
        && Passes <= 10 * DefaultCosts.Passes
        && uint64_t { MemoryKiB } * 1024 >= crypto_pwhash_argon2id_MEMLIMIT_MIN
        && MemoryKiB <= MaxMemoryKiB && Work() <= 10 * DefaultCosts.Work();
}

TKStrongCipher::TKStrongCipher()
{
    // A repeated sodium_init returns 1, which is no error, so further ciphers can be made.
    if (sodium_init() < 0)
        throw std::bad_alloc(); // only when the system cannot give libsodium its randomness
}

TKStrongCipher::~TKStrongCipher() = default;

void TKStrongCipher::RandomSalt(std::span<uint8_t, SaltSize> salt)
{
    randombytes_buf(salt.data(), salt.size());
}

bool TKStrongCipher::DeriveKey(
    std::string_view password, std::span<const uint8_t, SaltSize> salt, const TKeyCosts& costs)
{
    if (!costs.Sane())
        return false;
    unsigned char* key = Key.Reserve(crypto_secretstream_xchacha20poly1305_KEYBYTES);
    const int derived = crypto_pwhash(key, crypto_secretstream_xchacha20poly1305_KEYBYTES,
        password.data(), password.size(), salt.data(), costs.Passes,
        static_cast<size_t>(costs.MemoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    // Derivation can fail for want of memory; no key may then remain. Refused costs return earlier
    // and leave Key as it was.
    if (derived != 0)
        Key.clear();
    return derived == 0;
}

void TKStrongCipher::BeginWrite(std::span<uint8_t, HeaderSize> header)
{
    State = StateBytes.Reserve(sizeof(TStream));
    crypto_secretstream_xchacha20poly1305_init_push(static_cast<TStream*>(State), header.data(),
        reinterpret_cast<const unsigned char*>(Key.data()));
}

// sealed needs plain.size() + TagSize bytes: 100 bytes become 117, an encrypted tag byte, the data
// and a 16-byte MAC.
void TKStrongCipher::Seal(std::span<const uint8_t> plain, std::span<const uint8_t> associated,
    bool final, uint8_t* sealed)
{
    crypto_secretstream_xchacha20poly1305_push(static_cast<TStream*>(State), sealed, nullptr,
        plain.data(), plain.size(), associated.data(), associated.size(),
        final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
              : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
}

bool TKStrongCipher::BeginRead(std::span<const uint8_t, HeaderSize> header)
{
    State = StateBytes.Reserve(sizeof(TStream));
    return crypto_secretstream_xchacha20poly1305_init_pull(static_cast<TStream*>(State),
               header.data(), reinterpret_cast<const unsigned char*>(Key.data()))
        == 0;
}

bool TKStrongCipher::Open(std::span<const uint8_t> sealed, std::span<const uint8_t> associated,
    uint8_t* plain, bool& final)
{
    return OpenAt(static_cast<uint8_t*>(State), sealed, associated, plain, final);
}

void TKStrongCipher::CopyState(uint8_t* to) const
{
    std::memcpy(to, State, StateSize);
}

// As a successful pull moves the state on (libsodium's secretstream): the stored tag mixed into
// the nonce, the counter up by one, a new key when it wraps.
void TKStrongCipher::PassRecord(uint8_t* state, std::span<const uint8_t> sealed)
{
    if (sealed.size() < TagSize)
        return;
    auto* stream = reinterpret_cast<TStream*>(state);
    // In a 117-byte record the MAC starts at 101, and its first 8 bytes go into nonce bytes 4 to
    // 11. This matches a pull for message records only: libsodium also changes the key after a
    // final one.
    const uint8_t* mac = sealed.data() + sealed.size() - MacSize;
    for (size_t i = 0; i < MixedSize; ++i)
        stream->nonce[CounterSize + i] ^= mac[i];
    sodium_increment(stream->nonce, CounterSize);
    if (sodium_is_zero(stream->nonce, CounterSize))
        crypto_secretstream_xchacha20poly1305_rekey(stream);
}

bool TKStrongCipher::OpenAt(uint8_t* state, std::span<const uint8_t> sealed,
    std::span<const uint8_t> associated, uint8_t* plain, bool& final)
{
    if (sealed.size() < TagSize)
        return false;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(reinterpret_cast<TStream*>(state), plain,
            nullptr, &tag, sealed.data(), sealed.size(), associated.data(), associated.size())
        != 0)
        return false;
    // Reached only once the MAC has matched; a failed pull leaves both state and final unchanged.
    final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    return true;
}
