/*
 * Defines the global AutodialConfig, which starts with the header's defaults.
 */
#include "settings/TAutodialConfig.h"

TAutodialConfig AutodialConfig;
