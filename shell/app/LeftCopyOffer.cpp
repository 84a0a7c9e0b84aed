/*
 * Asks about one leftover copy in a modal box and returns the answer; opening or deleting the copy
 * is left to the caller.
 */
#include "shell/app/LeftCopyOffer.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

QString Text(unsigned id)
{
    // Resource text is in code page 1252, while fromStdString expects UTF-8.
    return QString::fromStdString(Cp1252ToUtf8(LoadText(id)));
}

} // namespace

TLeftCopyChoice AskAboutLeftCopy(QWidget* owner, const TLeftCopy& copy)
{
    const QString written
        = QLocale().toString(QDateTime::fromSecsSinceEpoch(copy.Saved), QLocale::ShortFormat);
    const bool known = !copy.File.empty();
    // Paths are bytes in the file system's encoding, hence decodeName.
    const QString name
        = QFile::decodeName(QByteArray::fromStdString(known ? copy.File : copy.Copy));
    // The two-argument arg fills both places in one pass, so a file named a%2b keeps its %2
    // instead of receiving the date.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Vel"),
        Text(known ? IdsCopyOfFile : IdsCopyOfUnknown).arg(name, written), QMessageBox::NoButton,
        owner);
    // A copy put off is asked about again as its file opens; one of no known file at a start.
    box.setInformativeText(Text(known ? IdsCopyOfFileChoices : IdsCopyChoices));
    QPushButton* open = box.addButton(Text(IdsOpenCopy), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(Text(IdsDiscardCopy), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(Text(IdsLaterCopy), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == open)
        return TLeftCopyChoice::Open;
    if (box.clickedButton() == discard)
        return TLeftCopyChoice::Discard;
    // Closing the box counts as pressing its escape button, so that ends here too.
    return TLeftCopyChoice::Later;
}
