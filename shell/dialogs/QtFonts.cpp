#include "shell/dialogs/QtFonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"

namespace {

int ScreenPpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

} // namespace

QFont FontFromLogFont(const TLogFont& logFont, int ppi)
{
    QFont font(ToQt(logFont.FaceName));
    // The record's height is in device pixels; points keep the size right on any scale.
    if (logFont.Height != 0 && ppi > 0)
        font.setPointSizeF(std::abs(logFont.Height) * 72.0 / ppi);
    font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(logFont.Weight, 1, 1000)));
    font.setItalic(logFont.Italic);
    font.setUnderline(logFont.Underline);
    font.setStrikeOut(logFont.StrikeOut);
    // Name the style the system matches: the font dialog picks a style by name and would
    // otherwise fall back to the family's first one (an oblique, say).
    const QString style = QFontInfo(font).styleName();
    if (!style.isEmpty())
        font.setStyleName(style);
    return font;
}

TQtFontDevice::TQtFontDevice()
    : Ppi(ScreenPpi())
{
}

TQtFontDevice::TQtFontDevice(const QPaintDevice& device)
    : Ppi(device.logicalDpiY())
{
}

std::unique_ptr<TKFontHandle> TQtFontDevice::CreateFont(const TLogFont& logFont)
{
    if (logFont.FaceName.empty() || logFont.Height == 0 || Ppi <= 0)
        return nullptr;
    return std::make_unique<TQtFontHandle>(FontFromLogFont(logFont, Ppi));
}

TQtFontWindow::TQtFontWindow(QWidget& widget)
    : Target(widget)
    , Device(widget)
    , Standard(widget.font())
    , Current(&Standard)
{
}

void TQtFontWindow::SetFont(TKFontHandle* font)
{
    auto* qtFont = dynamic_cast<TQtFontHandle*>(font);
    Target.setFont(qtFont ? qtFont->Font : QFont());
    Target.update();
    Current = font;
}

bool ApplyFontToWidget(KFont& font, QWidget& widget)
{
    TQtFontWindow window(widget);
    return font.ApplyToWindow(window) != nullptr;
}

TKFontDialog::TKFontDialog(QWidget* parent, int minPoints, int maxPoints)
    : QFontDialog(parent)
    , MinPoints(minPoints)
    , MaxPoints(maxPoints)
{
}

void TKFontDialog::done(int result)
{
    const double points = currentFont().pointSizeF();
    if (result == Accepted && (points < MinPoints || points > MaxPoints)) {
        Desktop().Beep(MB_ICONEXCLAMATION);
        ShowMessage(Desktop(),
            "Size must be between " + std::to_string(MinPoints) + " and "
                + std::to_string(MaxPoints) + " points.",
            MB_ICONEXCLAMATION);
        return;
    }
    QFontDialog::done(result);
}

// The dialog lists fonts by the names of their files' families: an alias ("Arial") or a face
// that is not installed would leave it on its first family, so name what the system matched.
QFont TQtFontPicker::StartingFont(const TLogFont* initial, const TQtFontWindow* owner) const
{
    QFont font = initial ? FontFromLogFont(*initial, Screen.PixelsPerInchY())
                         : (owner ? owner->Widget().font() : QApplication::font());
    const QFontInfo matched(font);
    font.setFamily(matched.family());
    font.setStyleName(matched.styleName());
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(matched.pointSizeF());
    return font;
}

std::optional<TChosenFont> TQtFontPicker::Choose(TKFontWindow* owner, TKFontDevice* printer,
    const TLogFont* initial, int minPoints, int maxPoints)
{
    auto* window = dynamic_cast<TQtFontWindow*>(owner);
    TKFontDialog dialog(window ? &window->Widget() : nullptr, minPoints, maxPoints);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (printer)
        dialog.setOption(QFontDialog::ScalableFonts);
    dialog.setCurrentFont(StartingFont(initial, window));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont font = dialog.selectedFont();
    return TChosenFont { FromQt(font.family()), qRound(font.pointSizeF() * 10), font.weight(),
        font.italic(), font.strikeOut(), font.underline() };
}
