// The printing layout: header and footer templates, margins, columns, tab stops and the three
// printing fonts. One global instance, PrinterConfig, owns its fonts; the four print-range
// choices of the last Print dialog are kept here but never stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "settings/KFont.h"
#include "platform/TRect.h"

class TPrinterConfig {
public:
    TPrinterConfig();

    std::string Header = "&c&f";
    std::string Footer = "&c&p";
    TRect Margins { 1440, 1440, 1440, 1440 }; // twips
    int32_t Columns = 1;
    int32_t Gutter = 720; // twips
    int32_t TabSize = 720; // twips
    std::unique_ptr<KFont> TitleFont;
    std::unique_ptr<KFont> TextFont;
    std::unique_ptr<KFont> BorderFont;
    int32_t PrintAll = 0;
    int32_t PrintSelection = 0;
    int32_t PrintCurrentNote = 0;
    int32_t PrintTitlesOnly = 0;
};

extern TPrinterConfig PrinterConfig;
