/*
 * Runs three modal password dialogs over records that the caller owns. Each constructor copies the
 * record into its widgets, and each accept() copies the widgets back just before the dialog
 * closes, so a cancelled dialog leaves the record as it was. The dialogs keep a reference to the
 * record, which must outlive them. TQtPasswordForms builds a fresh dialog for each request and
 * turns its outcome into a bool.
 */
#include "shell/dialogs/PasswordForms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"

namespace {

QLineEdit* PasswordEdit(const std::string& text)
{
    // No character filter: a strong passphrase takes any text, and the rules refuse what a
    // legacy password cannot hold.
    auto* edit = new QLineEdit;
    // The limit counts UTF-16 units, not bytes. An "é" takes one unit here but two bytes in the
    // string PasswordText returns, so the record's text may be longer in bytes than PasswordLimit.
    edit->setMaxLength(PasswordLimit);
    edit->setEchoMode(QLineEdit::Password);
    edit->setText(QString::fromStdString(text)); // passwords are UTF-8, not Windows-1252
    return edit;
}

std::string PasswordText(const QLineEdit& edit)
{
    return edit.text().toStdString();
}

// The edits in a grid beside their labels, the buttons in a row below.
QHBoxLayout* Frame(QDialog& dialog, QGridLayout*& grid)
{
    // Giving the dialog to this layout makes the dialog the parent of whatever is later added to
    // it or to its nested layouts. That is why the widgets are created without a parent and
    // nothing here deletes them.
    auto* outer = new QVBoxLayout(&dialog);
    grid = new QGridLayout;
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    outer->addLayout(buttons);
    return buttons;
}

void AddEdit(QGridLayout& grid, const QString& text, QLineEdit* edit, QLabel** label = nullptr)
{
    // An empty QGridLayout already reports one row, so the first edit lands in row 1 even when row
    // 0 is unused. In File Options the Encrypted box fills row 0, Password takes row 1, Confirm
    // row 2 and the Protection group row 3.
    const int row = grid.rowCount();
    QLabel* l = BuddyLabel(text, edit);
    grid.addWidget(l, row, 0);
    grid.addWidget(edit, row, 1);
    if (label)
        *label = l;
}

// The warning of a password dialog about a file with legacy protection.
void AddWeakNotice(QGridLayout& grid)
{
    auto* notice = new QLabel(ToQt(LoadText(IdsLegacyIsWeak)));
    notice->setWordWrap(true);
    grid.addWidget(notice, grid.rowCount(), 0, 1, 2);
}

} // namespace

// PasswordLabel and ConfirmLabel have no value until the AddEdit calls fill them in, so
// EnablePasswords may run only after those calls.
TFileOptsDlg::TFileOptsDlg(QWidget* parent, TFileOptsDlgXfer& xfer, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , Encrypted(new QCheckBox(QStringLiteral("&Encrypted")))
    , Password(PasswordEdit(xfer.Password))
    , Confirm(PasswordEdit(xfer.Confirm))
    , Protection(new QGroupBox(ToQt(LoadText(IdsProtection))))
    , Strong(new QRadioButton(ToQt(LoadText(IdsStrongProtection))))
    , Legacy(new QRadioButton(ToQt(LoadText(IdsLegacyProtection))))
    , ReadOnly(new QCheckBox(QStringLiteral("&Read-Only")))
{
    setWindowTitle(QStringLiteral("File Options"));
    QGridLayout* grid;
    QHBoxLayout* buttons = Frame(*this, grid);
    grid->addWidget(Encrypted, 0, 0, 1, 2);
    AddEdit(*grid, QStringLiteral("&Password:"), Password, &PasswordLabel);
    AddEdit(*grid, QStringLiteral("&Confirm:"), Confirm, &ConfirmLabel);
    // The layout makes both radio buttons children of the group box. They exclude each other
    // there, and disabling the group disables both.
    auto* choice = new QVBoxLayout(Protection);
    choice->addWidget(Strong);
    choice->addWidget(Legacy);
    grid->addWidget(Protection, grid->rowCount(), 0, 1, 2);
    grid->addWidget(ReadOnly, grid->rowCount(), 0, 1, 2);
    (xfer.Protection == TProtection::Legacy ? Legacy : Strong)->setChecked(true);
    AddStandardButtons(*buttons, *this, FileOptsDlgHelpContext, std::move(help));

    Encrypted->setChecked(xfer.Encrypted);
    ReadOnly->setChecked(xfer.ReadOnly);
    // The box shows the state but takes no clicks, so accept() hands back the value the record
    // came with.
    ReadOnly->setEnabled(false);
    EnablePasswords();
    // Connected to clicked rather than toggled: setChecked does not emit clicked, so filling the
    // form from code never runs the rule.
    connect(Encrypted, &QCheckBox::clicked, this, &TFileOptsDlg::EncryptedToggled);
}

void TFileOptsDlg::EncryptedToggled()
{
    // The rule works on a temporary copy of what the form shows now. Xfer stays untouched, so
    // Cancel still works after several clicks. The values are positional and must follow the
    // member order of TFileOptsDlgXfer.
    TFileOptsDlgXfer edits { Encrypted->isChecked(), PasswordText(*Password),
        PasswordText(*Confirm), ReadOnly->isChecked(),
        Legacy->isChecked() ? TProtection::Legacy : TProtection::Strong };
    EncryptedClicked(edits);
    // Only the passwords and the protection are taken back from the copy; the two check boxes keep
    // their state.
    Password->setText(QString::fromStdString(edits.Password));
    Confirm->setText(QString::fromStdString(edits.Confirm));
    (edits.Protection == TProtection::Legacy ? Legacy : Strong)->setChecked(true);
    EnablePasswords();
}

// Greys the password fields and the protection choice without clearing them. accept() reads them
// even while they are disabled.
void TFileOptsDlg::EnablePasswords()
{
    const bool on = Encrypted->isChecked();
    // The casts give the braced list a single element type; the loop could not deduce one from
    // label, edit and group box pointers.
    for (QWidget* w : { static_cast<QWidget*>(PasswordLabel), static_cast<QWidget*>(Password),
             static_cast<QWidget*>(ConfirmLabel), static_cast<QWidget*>(Confirm),
             static_cast<QWidget*>(Protection) })
        w->setEnabled(on);
}

void TFileOptsDlg::accept()
{
    Xfer.Encrypted = Encrypted->isChecked();
    Xfer.Password = PasswordText(*Password);
    Xfer.Confirm = PasswordText(*Confirm);
    Xfer.ReadOnly = ReadOnly->isChecked();
    Xfer.Protection = Legacy->isChecked() ? TProtection::Legacy : TProtection::Strong;
    QDialog::accept();
}

TSetPasswordDlg::TSetPasswordDlg(QWidget* parent, TSetPasswordDlgXfer& xfer)
    : QDialog(parent)
    , Xfer(xfer)
    , Password(PasswordEdit(xfer.Password))
    , Confirm(PasswordEdit(xfer.Confirm))
{
    setWindowTitle(QStringLiteral("Set Password"));
    QGridLayout* grid;
    QHBoxLayout* buttons = Frame(*this, grid);
    AddEdit(*grid, QStringLiteral("&Password"), Password);
    AddEdit(*grid, QStringLiteral("&Confirm"), Confirm);
    if (xfer.Weak)
        AddWeakNotice(*grid);
    AddStandardButtons(*buttons, *this, 0);
}

// Both texts go back as typed, with no comparison here, so an accepted dialog does not mean that
// they match.
void TSetPasswordDlg::accept()
{
    Xfer.Password = PasswordText(*Password);
    Xfer.Confirm = PasswordText(*Confirm);
    QDialog::accept();
}

TGetPasswordDlg::TGetPasswordDlg(QWidget* parent, TGetPasswordDlgXfer& xfer)
    : QDialog(parent)
    , Xfer(xfer)
    , Password(PasswordEdit(xfer.Password))
{
    setWindowTitle(QStringLiteral("Password"));
    QGridLayout* grid;
    QHBoxLayout* buttons = Frame(*this, grid);
    if (!xfer.Path.empty()) {
        auto* file
            = new QLabel(QString::fromStdString(FormatFileTextId(IdsPasswordFor, xfer.Path).Bytes));
        // Without this, QLabel guesses the format, and a path containing something like "<b>"
        // could be taken as markup instead of being shown literally.
        file->setTextFormat(Qt::PlainText);
        file->setWordWrap(true);
        // Row 0 is free whether or not a path is shown, because AddEdit starts at row 1.
        grid->addWidget(file, 0, 0, 1, 2);
    }
    AddEdit(*grid, QStringLiteral("&Password"), Password);
    if (xfer.Weak)
        AddWeakNotice(*grid);
    AddStandardButtons(*buttons, *this, 0);
}

void TGetPasswordDlg::accept()
{
    Xfer.Password = PasswordText(*Password);
    QDialog::accept();
}

TQtPasswordForms::TQtPasswordForms(QWidget* parent, TDialogHelp help)
    : Parent(parent)
    , Help(std::move(help))
{
}

// Blocks until the dialog closes. True means xfer holds the new values; Cancel, Escape or closing
// the window gives false. Help is copied in, so the same forms object can run the dialog again.
bool TQtPasswordForms::RunFileOptsDlg(TFileOptsDlgXfer& xfer)
{
    TFileOptsDlg dialog(Parent, xfer, Help);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtPasswordForms::RunSetPasswordDlg(TSetPasswordDlgXfer& xfer)
{
    TSetPasswordDlg dialog(Parent, xfer);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtPasswordForms::RunGetPasswordDlg(TGetPasswordDlgXfer& xfer)
{
    TGetPasswordDlg dialog(Parent, xfer);
    return dialog.exec() == QDialog::Accepted;
}
