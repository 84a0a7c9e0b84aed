// Builds version-6 files record by record, apart from the writer, so tests and the fuzz target
// can make files the writer never would: any plain bytes in any records, another text encoding,
// a stream that ends without its final record, records that ask for a new key.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <sodium.h>

#include "formats/StrongFormat.h"
#include "formats/TKStrongCipher.h"

struct TStrongFileBuilder {
    std::string Password = "pw";
    TKeyCosts Costs = CheapKeyCosts;
    uint16_t Encoding = Windows1252;
    bool MarkFinal = true; // the last record carries the final tag
    std::set<size_t> Rekeyed; // records whose tag asks for a new key after them

    // The file whose records hold these plain bytes, one string a record.
    std::string Build(const std::vector<std::string>& records) const
    {
        std::string file("\x8C\xD5\x01\x00\x06\x00", 6);
        Chunk(file, 1001, { 0, 0, 0, 2, Byte(Encoding), Byte(Encoding >> 8), 0, 0 });
        uint8_t salt[TKStrongCipher::SaltSize];
        TKStrongCipher::RandomSalt(salt);
        std::string derivation { 2, 0, Byte(Costs.Lanes), Byte(Costs.Lanes >> 8) };
        Append32(derivation, Costs.Passes);
        Append32(derivation, Costs.MemoryKiB);
        derivation += std::string { 16, 0, 0, 0 };
        derivation.append(reinterpret_cast<const char*>(salt), sizeof salt);
        Chunk(file, 1003, derivation);
        TKStrongCipher cipher;
        if (!cipher.DeriveKey(Password, salt, Costs))
            return {};
        uint8_t header[TKStrongCipher::HeaderSize];
        cipher.BeginWrite(header);
        Chunk(file, 1004, std::string(reinterpret_cast<const char*>(header), sizeof header));
        const std::string associated = file;
        // The cipher's stream, copied out, so that a record may carry any tag.
        crypto_secretstream_xchacha20poly1305_state state;
        cipher.CopyState(reinterpret_cast<uint8_t*>(&state));
        for (size_t i = 0; i < records.size(); ++i) {
            std::string sealed(records[i].size() + TKStrongCipher::TagSize, '\0');
            const unsigned char tag = MarkFinal && i + 1 == records.size()
                ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                : Rekeyed.contains(i) ? crypto_secretstream_xchacha20poly1305_TAG_REKEY
                                      : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
            crypto_secretstream_xchacha20poly1305_push(&state,
                reinterpret_cast<unsigned char*>(sealed.data()), nullptr,
                reinterpret_cast<const unsigned char*>(records[i].data()), records[i].size(),
                reinterpret_cast<const unsigned char*>(associated.data()), associated.size(), tag);
            Chunk(file, 1005, sealed);
        }
        sodium_memzero(&state, sizeof state);
        Chunk(file, 0, {});
        return file;
    }

    // One note as the records' plain bytes hold it.
    static std::string PlainNote(const std::string& title, const std::string& text)
    {
        std::string s { Byte(title.size()), Byte(title.size() >> 8), Byte(text.size()),
            Byte(text.size() >> 8) };
        return s + title + text;
    }

private:
    static char Byte(uint64_t v) { return static_cast<char>(v & 0xFF); }
    static void Append32(std::string& s, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += Byte(v >> (8 * i));
    }
    static void Chunk(std::string& file, uint16_t type, const std::string& payload)
    {
        file += std::string { 1, 6, Byte(type), Byte(type >> 8) };
        Append32(file, static_cast<uint32_t>(payload.size()));
        file += payload;
    }
};
