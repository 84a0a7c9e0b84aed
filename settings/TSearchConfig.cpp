/*
 * Creates both ten-entry UTF-8 histories; only the replace history accepts empty text.
 */
#include "settings/TSearchConfig.h"

TSearchConfig::TSearchConfig()
    : FindHistory(std::make_unique<TKHistoryList>(10, false, TKHistoryList::TText::Utf8))
    , ReplaceHistory(std::make_unique<TKHistoryList>(10, true, TKHistoryList::TText::Utf8))
{
}
