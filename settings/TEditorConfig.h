// The editor's settings: autosave, backups, the title list's share of the view, tab stops and the
// two fonts. One global instance, EditorConfig, lives for the whole run and owns its fonts; a null
// font means the control's standard font.
#pragma once

#include <cstdint>
#include <memory>

#include "settings/KFont.h"

class TEditorConfig {
public:
    int32_t Autosave = 1; // flag; on for a user with no stored choice, so a crash loses little
    int32_t SavePeriod = 15; // minutes
    int32_t MakeBackups = 0; // flag
    int32_t ListSize = 40; // percent of the view's height
    int32_t TabSize = 720; // twips
    std::unique_ptr<KFont> TitleFont;
    std::unique_ptr<KFont> TextFont;
    // Chosen in the Editor Setup dialog and not yet applied.
    std::unique_ptr<KFont> NewTitleFont;
    std::unique_ptr<KFont> NewTextFont;
};

extern TEditorConfig EditorConfig;
