/*
 * Runs each password question as a small modal form: the edits are filled from the transfer
 * record, and OK writes them back. The record holds code page 1252 bytes and the edits hold
 * Unicode, so text is converted both ways. A true result means that OK was pressed and the
 * password fields could be converted; callers should use the record only then, as it may already
 * be partly changed when the result is false.
 */
#include "shell/app/TInterimPasswordForms.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "platform/CodePage.h"

namespace {

QLineEdit* PasswordEdit(QWidget* parent, const std::string& text)
{
    auto* edit = new QLineEdit(QString::fromStdString(Cp1252ToUtf8(text)), parent);
    edit->setEchoMode(QLineEdit::Password);
    // The limit counts characters here and bytes in the record; these agree because code page 1252
    // uses one byte for each character.
    edit->setMaxLength(int(PasswordLimit));
    return edit;
}

// A password the code page cannot hold could never be typed again: it counts as cancelled.
bool ToCp1252(const QLineEdit* edit, std::string& out)
{
    const TCodePageResult bytes = Utf8ToCp1252(edit->text().toStdString());
    // Written even when the conversion fails, so only the return value tells whether out is
    // usable.
    out = bytes.Bytes;
    return bytes.Ok();
}

// Dialog lives on the stack and owns the widgets made for it. It is declared before Layout because
// members are built in that order and Layout needs it. Run adds the buttons as the last row, so
// callers add their own rows first.
struct TForm {
    TForm(QWidget* owner, const QString& caption)
        : Dialog(owner)
        , Layout(new QFormLayout(&Dialog))
    {
        Dialog.setWindowTitle(caption);
    }
    bool Run()
    {
        auto* buttons
            = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
        Layout->addRow(buttons);
        return Dialog.exec() == QDialog::Accepted;
    }
    QDialog Dialog;
    QFormLayout* Layout;
};

} // namespace

bool TInterimPasswordForms::RunGetPasswordDlg(TGetPasswordDlgXfer& xfer)
{
    TForm form(Owner, QStringLiteral("Password"));
    QLineEdit* password = PasswordEdit(&form.Dialog, xfer.Password);
    form.Layout->addRow(QStringLiteral("&Password"), password);
    // Cancel ends the expression before the conversion, which leaves the record's password as it
    // was.
    return form.Run() && ToCp1252(password, xfer.Password);
}

bool TInterimPasswordForms::RunSetPasswordDlg(TSetPasswordDlgXfer& xfer)
{
    TForm form(Owner, QStringLiteral("Set Password"));
    QLineEdit* password = PasswordEdit(&form.Dialog, xfer.Password);
    QLineEdit* confirm = PasswordEdit(&form.Dialog, xfer.Confirm);
    form.Layout->addRow(QStringLiteral("&Password"), password);
    form.Layout->addRow(QStringLiteral("&Confirm"), confirm);
    // The two entries are returned as typed; whether they match is not checked here.
    return form.Run() && ToCp1252(password, xfer.Password) && ToCp1252(confirm, xfer.Confirm);
}

bool TInterimPasswordForms::RunFileOptsDlg(TFileOptsDlgXfer& xfer)
{
    TForm form(Owner, QStringLiteral("File Options"));
    auto* encrypted = new QCheckBox(QStringLiteral("&Encrypted"), &form.Dialog);
    encrypted->setChecked(xfer.Encrypted);
    QLineEdit* password = PasswordEdit(&form.Dialog, xfer.Password);
    QLineEdit* confirm = PasswordEdit(&form.Dialog, xfer.Confirm);
    auto* readOnly = new QCheckBox(QStringLiteral("&Read Only"), &form.Dialog);
    readOnly->setChecked(xfer.ReadOnly);
    // Shown for information only: the box can't be changed and isn't read back.
    readOnly->setEnabled(false);
    auto enable = [&] {
        password->setEnabled(encrypted->isChecked());
        confirm->setEnabled(encrypted->isChecked());
    };
    // clicked comes only from the user, not from setChecked. The new state goes into the record
    // before EncryptedClicked sees it, and both edits are then reloaded from the record, so they
    // show what it holds after that call. The reference captures hold because exec() returns
    // before these locals go.
    QObject::connect(encrypted, &QCheckBox::clicked, &form.Dialog, [&] {
        xfer.Encrypted = encrypted->isChecked();
        EncryptedClicked(xfer);
        password->setText(QString::fromStdString(Cp1252ToUtf8(xfer.Password)));
        confirm->setText(QString::fromStdString(Cp1252ToUtf8(xfer.Confirm)));
        enable();
    });
    // Sets the starting state, as no click has happened yet.
    enable();
    form.Layout->addRow(encrypted);
    form.Layout->addRow(QStringLiteral("&Password"), password);
    form.Layout->addRow(QStringLiteral("&Confirm"), confirm);
    form.Layout->addRow(readOnly);
    if (!form.Run())
        return false;
    xfer.Encrypted = encrypted->isChecked();
    return ToCp1252(password, xfer.Password) && ToCp1252(confirm, xfer.Confirm);
}
