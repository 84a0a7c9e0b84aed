/*
 * Checks the mapping between the stored autodial group and the dialling settings by converting a
 * changed group one way, storing it back into a fresh group and comparing the two sides.
 */
#include "autodial/TAutodialSettings.h"

#include <gtest/gtest.h>

#include "settings/TAutodialConfig.h"

namespace {

// Every field away from its default, so a field the mapping forgets shows up.
TAutodialConfig Changed()
{
    TAutodialConfig config;
    config.Port = 2;
    config.Speed = 4;
    config.Prefix = "9,";
    config.IntlPrefix = "011";
    config.ModemInit = "ATZ";
    config.Pulse = 1;
    config.DialDevice = { "/dev/ttyUSB0", "", "/dev/ttyACM1", "" };
    return config;
}

TEST(TAutodialSettings, TheStoredGroupAndTheDiallingSettingsCarryEveryField)
{
    const TAutodialSettings settings = DialSettingsFrom(Changed());
    EXPECT_EQ(settings.Port, 2);
    EXPECT_EQ(settings.Speed, 4);
    EXPECT_EQ(settings.Prefix, "9,");
    EXPECT_EQ(settings.IntlPrefix, "011");
    EXPECT_EQ(settings.ModemInit, "ATZ");
    EXPECT_TRUE(settings.Pulse);
    EXPECT_EQ(settings.DialDevice[2], "/dev/ttyACM1");

    TAutodialConfig stored;
    StoreDialSettings(settings, stored);
    EXPECT_EQ(DialSettingsFrom(stored), settings);
    EXPECT_EQ(stored.Pulse, 1);
    // Storing the defaults over the changed group shows that old values are overwritten rather
    // than kept, and that Pulse goes back from 1 to 0.
    StoreDialSettings(TAutodialSettings {}, stored);
    EXPECT_EQ(DialSettingsFrom(stored), TAutodialSettings {});
    EXPECT_EQ(stored.Pulse, 0);
}

} // namespace
