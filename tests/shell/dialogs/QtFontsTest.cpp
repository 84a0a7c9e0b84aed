/*
 * Checks that a KFont, which holds a family, a height in twentieths of a point and style flags,
 * survives the way into Qt and back through three adapters: a device that makes fonts, a window
 * whose widget takes the font, and a picker that runs Qt's font dialog. The picker tests queue a
 * script with WhenModal before they call PickFont, because that call blocks until the dialog
 * closes and the script is what closes it. The chosen font is then compared as text made of
 * family, height and style letters.
 */
#include "shell/dialogs/QtFonts.h"

#include <QImage>
#include <QListWidget>

#include "DialogHarness.h"

namespace {

class QtFonts : public DialogTest { };

TEST_F(QtFonts, DevicesMakeFontsOfTheRequestedPointSize)
{
    QImage printerPage(10, 10, QImage::Format_RGB32);
    // 23622 dots per metre times 0.0254 is 599.9988, so the 600 expected below needs rounding, not
    // truncation.
    printerPage.setDotsPerMeterY(23622); // 600 dpi
    TQtFontDevice printer(printerPage);
    EXPECT_EQ(printer.PixelsPerInchY(), 600);
    KFont font("Liberation Serif", 200, fsItalic | fsUnderline | fsStrikeOut);
    auto* handle = dynamic_cast<TQtFontHandle*>(font.GetHandle(printer));
    ASSERT_TRUE(handle);
    // The height of 200 is in twentieths of a point, so 200 / 20 gives 10 points, even on a 600
    // dpi device.
    EXPECT_NEAR(handle->Font.pointSizeF(), 10, 0.1);
    EXPECT_TRUE(handle->Font.italic());
    EXPECT_TRUE(handle->Font.underline());
    EXPECT_TRUE(handle->Font.strikeOut());
    EXPECT_FALSE(printer.CreateFont(TLogFont { -16, 400, false, false, false, "" }));
}

TEST_F(QtFonts, AWindowShowsTheFontAndGetsItsOwnBack)
{
    QListWidget titles;
    const QFont standard = titles.font();
    TQtFontWindow window(titles);
    KFont bold("Liberation Mono", 300, fsBold);
    // ApplyToWindow hands back the font the widget had before, and passing that handle to SetFont
    // is what restores it.
    TKFontHandle* previous = bold.ApplyToWindow(window);
    ASSERT_TRUE(previous);
    EXPECT_EQ(titles.font().family(), "Liberation Mono");
    EXPECT_EQ(titles.font().pointSize(), 15);
    EXPECT_TRUE(titles.font().bold());
    window.SetFont(previous);
    EXPECT_EQ(titles.font(), standard);
    EXPECT_FALSE(KFont().ApplyToWindow(window)); // nothing to create: unchanged
    EXPECT_TRUE(ApplyFontToWidget(bold, titles));
    EXPECT_TRUE(titles.font().bold());
}

TEST_F(QtFonts, PickFontOffersScalableFontsForAPrinterAndCancelGivesNone)
{
    TQtFontPicker picker;
    QImage page(10, 10, QImage::Format_RGB32);
    TQtFontDevice printer(page);
    WhenModal([](QDialog& f) {
        auto& dialog = static_cast<QFontDialog&>(f);
        EXPECT_TRUE(dialog.testOption(QFontDialog::ScalableFonts));
        QFont serif("Liberation Serif", 9);
        serif.setStyleName("Regular"); // as the dialog's style list names it
        dialog.setCurrentFont(serif);
        QTest::keyClick(&f, Qt::Key_Return);
    });
    std::unique_ptr<KFont> chosen = KFont::PickFont(picker, nullptr, &printer, nullptr);
    ASSERT_TRUE(chosen);
    // 9 points become 180 twentieths, and R stands for neither bold nor italic.
    EXPECT_EQ(chosen->ToText(), "Liberation Serif,180,R");

    WhenModal([](QDialog& f) {
        EXPECT_FALSE(static_cast<QFontDialog&>(f).testOption(QFontDialog::ScalableFonts));
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_FALSE(KFont::PickFont(picker, nullptr, nullptr, chosen.get()));
}

// OK straight away keeps the font the dialog was opened for, a system alias included.
TEST_F(QtFonts, PickFontStartsFromTheCurrentFont)
{
    TQtFontPicker picker;
    // Family is what the dialog shows for Current, and Chosen is the text of the result. For Arial
    // and Times New Roman both name the Liberation font that the alias resolves to, so the result
    // carries the resolved name.
    const struct {
        KFont Current;
        const char* Family;
        const char* Chosen;
    } cases[] = {
        { KFont("DejaVu Sans Mono", 300, fsBold), "DejaVu Sans Mono", "DejaVu Sans Mono,300,B" },
        { KFont("Arial", 240, fsItalic), "Liberation Sans", "Liberation Sans,240,I" },
        { KFont("Times New Roman", 200, 0), "Liberation Serif", "Liberation Serif,200,R" },
    };
    for (const auto& c : cases) {
        QString family;
        double points = 0;
        WhenModal([&](QDialog& f) {
            family = static_cast<QFontDialog&>(f).currentFont().family();
            points = static_cast<QFontDialog&>(f).currentFont().pointSizeF();
            QTest::keyClick(&f, Qt::Key_Return);
        });
        std::unique_ptr<KFont> chosen = KFont::PickFont(picker, nullptr, nullptr, &c.Current);
        EXPECT_EQ(family, QString::fromLatin1(c.Family)) << c.Family;
        EXPECT_NEAR(points, c.Current.Height() / 20.0, 0.1) << c.Family;
        ASSERT_TRUE(chosen) << c.Family;
        EXPECT_EQ(chosen->ToText(), c.Chosen);
    }

    // No font of its own yet: the owner's font is the one it shows.
    QListWidget titles;
    titles.setFont(QFont("DejaVu Serif", 11));
    TQtFontWindow owner(titles);
    QString family;
    WhenModal([&](QDialog& f) {
        family = static_cast<QFontDialog&>(f).currentFont().family();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_FALSE(KFont::PickFont(picker, &owner, nullptr, nullptr));
    EXPECT_EQ(family, "DejaVu Serif");
}

} // namespace
