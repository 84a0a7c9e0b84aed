// The Qt side of KFont (platform/TKFontDevice.h): devices over screens, widgets and printers that
// create QFonts, widgets that show a KFont, and the font dialog. Sizes travel as points so that a
// font follows the scale of the screen it is shown on.
#pragma once

#include <QFont>
#include <QFontDialog>

#include "settings/KFont.h"

class QPaintDevice;
class QWidget;

class TQtFontHandle : public TKFontHandle {
public:
    explicit TQtFontHandle(QFont font)
        : Font(std::move(font))
    {
    }
    QFont Font;
};

// The font a logical-font record asks for on a device of ppi pixels per inch.
QFont FontFromLogFont(const TLogFont& logFont, int ppi);

class TQtFontDevice : public TKFontDevice {
public:
    // The primary screen.
    TQtFontDevice();
    // A widget, a printer or an image (not owned).
    explicit TQtFontDevice(const QPaintDevice& device);

    int MapMode() const override { return MM_TEXT; }
    int PixelsPerInchY() const override { return Ppi; }
    std::unique_ptr<TKFontHandle> CreateFont(const TLogFont& logFont) override;

private:
    int Ppi;
};

// A widget that shows text in one font: the title list, the editor, a dialog as a font owner.
class TQtFontWindow : public TKFontWindow {
public:
    explicit TQtFontWindow(QWidget& widget);

    QWidget& Widget() const { return Target; }
    TKFontDevice* DeviceContext() override { return &Device; }
    TKFontHandle* GetFont() override { return Current; }
    // Null gives the widget back its standard font.
    void SetFont(TKFontHandle* font) override;

private:
    QWidget& Target;
    TQtFontDevice Device;
    TQtFontHandle Standard; // the widget's font before any KFont
    TKFontHandle* Current;
};

// Applies font to widget; false (and the widget unchanged) when no font can be created.
bool ApplyFontToWidget(KFont& font, QWidget& widget);

// QFontDialog limited to a range of point sizes: OK with a size outside it shows the refusal
// and keeps the dialog open.
class TKFontDialog : public QFontDialog {
public:
    TKFontDialog(QWidget* parent, int minPoints, int maxPoints);
    void done(int result) override;

private:
    int MinPoints;
    int MaxPoints;
};

class TQtFontPicker : public TKFontPicker {
public:
    TKFontDevice& ScreenDevice() override { return Screen; }
    // With a printer only scalable fonts are offered: those are the ones a printer can use.
    std::optional<TChosenFont> Choose(TKFontWindow* owner, TKFontDevice* printer,
        const TLogFont* initial, int minPoints, int maxPoints) override;

private:
    // The dialog opens on the current font; without one, on the owner's.
    QFont StartingFont(const TLogFont* initial, const TQtFontWindow* owner) const;

    TQtFontDevice Screen;
};
