// One open place of the settings store, for one load or one save of the user settings. The back
// ends (TKRegistryKey, TKProfileKey) read and write plain values by key name; this base resolves
// key names from the string table and builds rectangles and fonts on them. A failed read leaves
// its out-argument untouched, so the caller's default stands; callers ignore write results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TKSafeSave.h"
#include "settings/KFont.h"
#include "platform/TRect.h"

class TKConfigKey {
public:
    virtual ~TKConfigKey() = default;
    TKConfigKey(const TKConfigKey&) = delete;
    TKConfigKey& operator=(const TKConfigKey&) = delete;

    // False when the back end cannot reach its storage; then every operation fails.
    bool IsValid() const { return Valid; }

    // The back-end operations. The design's four integer variants differ only in the declared
    // 32-bit type and store alike, so signed and unsigned overloads cover them; flags are signed.
    virtual bool ReadString(std::string_view name, std::string& value) = 0;
    virtual bool ReadInt(std::string_view name, int32_t& value) = 0;
    bool ReadInt(std::string_view name, uint32_t& value);
    bool WriteString(std::string_view name, const std::string& value);
    // Writes up to the text's terminating zero.
    virtual bool WriteText(std::string_view name, const char* text) = 0;
    virtual bool WriteInt(std::string_view name, int32_t value) = 0;
    bool WriteInt(std::string_view name, uint32_t value);
    // Removes the value; used only to reset stored settings.
    virtual bool DeleteValue(std::string_view name) = 0;
    // Puts collected writes into storage now (the destructor does it otherwise); false when they
    // could not be stored.
    [[nodiscard]] virtual bool Flush() = 0;
    // Forgets the writes not yet stored, so that the destructor writes nothing after a failure
    // the caller has reported.
    virtual void DiscardChanges() = 0;
    // Why the last Flush failed.
    const TSaveError& FlushError() const { return LastFlushError; }

    // The same, with the key name taken from string resource id.
    bool ReadString(unsigned id, std::string& value);
    bool ReadInt(unsigned id, int32_t& value);
    bool ReadInt(unsigned id, uint32_t& value);
    bool WriteString(unsigned id, const std::string& value);
    bool WriteText(unsigned id, const char* text);
    bool WriteInt(unsigned id, int32_t value);
    bool WriteInt(unsigned id, uint32_t value);

    // "%d %d %d %d" text: left, top, right, bottom. All four numbers or nothing is read.
    bool ReadRect(unsigned id, TRect& rect);
    bool WriteRect(unsigned id, const TRect& rect);
    // The font's text form; a font is changed only when the text parses.
    bool ReadFont(unsigned id, KFont& font);
    // Only a usable font is written; false otherwise, leaving the stored value as it was.
    bool WriteFont(unsigned id, const KFont& font);

protected:
    TKConfigKey() = default;

    bool Valid = true;
    TSaveError LastFlushError;
};

// The four numbers of a rectangle text as sscanf("%d %d %d %d") would read them.
bool ParseRectText(std::string_view text, TRect& rect);
