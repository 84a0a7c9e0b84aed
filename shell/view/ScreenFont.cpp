/*
 * Builds a QFont from a KFont's face, height and style bits; a height of zero or less keeps Qt's
 * default size.
 */
#include "shell/view/ScreenFont.h"

#include "settings/KFont.h"
#include "shell/view/TEditorTextAdapter.h"

QFont ScreenFont(const KFont& font)
{
    QFont result(EditorText::FromNote(font.FaceName()));
    if (font.Height() > 0)
        result.setPointSizeF(font.Height() / 20.0);
    result.setBold(font.Style() & fsBold);
    result.setItalic(font.Style() & fsItalic);
    result.setStrikeOut(font.Style() & fsStrikeOut);
    result.setUnderline(font.Style() & fsUnderline);
    return result;
}
