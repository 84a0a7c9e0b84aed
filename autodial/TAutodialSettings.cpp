/*
 * Copies the settings field by field between the stored group and the struct the dialling code
 * reads, so a new field needs a line in both functions.
 */
#include "autodial/TAutodialSettings.h"

#include "settings/TAutodialConfig.h"

TAutodialSettings DialSettingsFrom(const TAutodialConfig& config)
{
    TAutodialSettings settings;
    settings.Port = config.Port;
    settings.Speed = config.Speed;
    settings.Prefix = config.Prefix;
    settings.IntlPrefix = config.IntlPrefix;
    settings.ModemInit = config.ModemInit;
    // Any non-zero value counts as on; a stored 2 is written back as 1.
    settings.Pulse = config.Pulse != 0;
    settings.DialDevice = config.DialDevice;
    return settings;
}

void StoreDialSettings(const TAutodialSettings& settings, TAutodialConfig& config)
{
    config.Port = settings.Port;
    config.Speed = settings.Speed;
    config.Prefix = settings.Prefix;
    config.IntlPrefix = settings.IntlPrefix;
    config.ModemInit = settings.ModemInit;
    config.Pulse = settings.Pulse ? 1 : 0;
    config.DialDevice = settings.DialDevice;
}
