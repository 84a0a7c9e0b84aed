/*
 * Builds the global printing layout with all three fonts present, so LoadSettings can read into
 * them.
 */
#include "settings/TPrinterConfig.h"

TPrinterConfig PrinterConfig;

TPrinterConfig::TPrinterConfig()
    : TitleFont(std::make_unique<KFont>("Arial", 240, fsBold))
    , TextFont(std::make_unique<KFont>("Times New Roman", 200, 0))
    , BorderFont(std::make_unique<KFont>("Arial", 200, 0))
{
}
