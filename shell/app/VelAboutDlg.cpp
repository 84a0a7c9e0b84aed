/*
 * Builds the About box once, in its constructor, from the program's version information, and lays
 * the labels out in a grid above one OK button. The three text functions read the labels back, so
 * they report exactly what is shown and there is no second copy to keep in step.
 */
#include "shell/app/VelAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/CodePage.h"
#include "settings/ProjectRCVersion.h"
#include "shell/app/VelIcons.h"

namespace {

// An absent entry gives an empty string, so its label stays blank; a present one is converted from
// code page 1252 first.
QString Text(const std::optional<std::string>& entry)
{
    return entry ? QString::fromStdString(Cp1252ToUtf8(*entry)) : QString();
}

QLabel* Framed(QLabel* label)
{
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setMargin(6);
    return label;
}

} // namespace

// Product starts with the word "Version", which the product line reads back before replacing it:
// name, "Version" and 1.0 join with single spaces. Widgets are children of the dialog, which
// deletes them.
VelAboutDlg::VelAboutDlg(QWidget* owner)
    : QDialog(owner)
    , Product(new QLabel(QStringLiteral("Version"), this))
    , Legal(new QLabel(this))
    , Special(new QLabel(this))
{
    setWindowTitle(tr("About Vel"));
    const ProjectRCVersion version;
    // The product line is the version information's name, the label's own text and the version.
    Product->setText(QStringLiteral("%1 %2 %3")
                         .arg(Text(version.ProductName()), Product->text().left(128),
                             Text(version.ProductVersion())));
    Legal->setText(Text(version.LegalCopyright()));
    Special->setText(Text(version.SpecialBuild()));
    Special->setAlignment(Qt::AlignRight);

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(48, 48));
    auto* platform = new QLabel(QStringLiteral("Vel for Linux"), this);
    QFont bold = Product->font();
    bold.setBold(true);
    Product->setFont(bold);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(Framed(Product), 0, 1);
    grid->addWidget(Framed(platform), 1, 1);
    grid->addWidget(Framed(Legal), 2, 0, 1, 2);
    grid->addWidget(Special, 3, 0, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 2);
}

QString VelAboutDlg::ProductLine() const
{
    return Product->text();
}

QString VelAboutDlg::LegalNotice() const
{
    return Legal->text();
}

QString VelAboutDlg::SpecialBuild() const
{
    return Special->text();
}
