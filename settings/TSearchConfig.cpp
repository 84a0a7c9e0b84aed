/*
 * Creates the global search state; only the replace history allows empty entries.
 */
#include "settings/TSearchConfig.h"

TSearchConfig SearchConfig;

TSearchConfig::TSearchConfig()
    : FindHistory(std::make_unique<TKHistoryList>(10, false))
    , ReplaceHistory(std::make_unique<TKHistoryList>(10, true))
{
}
