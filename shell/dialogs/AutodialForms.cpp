/*
 * Builds the two autodial dialogs from their transfer records and writes a record back once OK has
 * passed its check. Each accept gathers the fields into a separate record and has it checked; a
 * refusal keeps the dialog open, otherwise the record is stored and the dialog closes. Cancel
 * therefore leaves the caller's record untouched. TQtAutodialForms runs each dialog modally and
 * tells whether it was accepted. Texts are converted by ToQt on the way into the widgets and by
 * FromQt on the way out.
 */
#include "shell/dialogs/AutodialForms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "frontend/InstalledDesktop.h"
#include "platform/TKDesktop.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"

namespace {

// The lambda keeps a view of filter, not a copy, so the characters behind it must outlive the
// edit.
QLineEdit* FilteredEdit(const std::string& text, size_t limit, std::string_view filter)
{
    auto* edit = SetUpEdit(new QLineEdit, static_cast<int>(limit),
        [filter](char c) { return filter.find(c) != std::string_view::npos; });
    // setText does not take back a text that the validator refuses, so characters outside the
    // filter can stand in the field until accept finds them.
    edit->setText(ToQt(text));
    return edit;
}

// The items must be added before the size is worked out, since the hints are measured from them:
// three rows of 18 pixels with a frame of 1 give a height of 3 * 18 + 2 * 1 = 56.
QListWidget* ListBox(const TListBoxData& data)
{
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const std::string& text : data.Strings)
        list->addItem(ToQt(text));
    // An index outside the list, such as -1, leaves no row current.
    list->setCurrentRow(data.Selection);
    // Tall enough for every item in the current font, no taller; wide enough for the longest.
    list->setMaximumHeight(list->sizeHintForRow(0) * list->count() + 2 * list->frameWidth());
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 4);
    return list;
}

// Refuses OK while a field holds a character outside its filter: the message, then that field.
bool Refused(int field, std::initializer_list<std::pair<int, QLineEdit*>> edits)
{
    if (field == 0)
        return false;
    ShowMessage(Desktop(), InvalidInputText, MB_ICONEXCLAMATION);
    // An id that is missing from the list still refuses OK, but leaves the focus where it is.
    for (const auto& [id, edit] : edits)
        if (id == field)
            FocusField(edit);
    return true;
}

// The row has no parent until the caller adds it to the dialog's layout, which then owns it. The
// stretch in front pushes the buttons to the right.
QHBoxLayout* ButtonRow(QDialog& dialog, unsigned helpContext, TDialogHelp help)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    AddStandardButtons(*row, dialog, helpContext, std::move(help));
    return row;
}

} // namespace

// The fields are created without a parent; adding them to the dialog's layout makes them its
// children, so the dialog deletes them.
TAutodialDlg::TAutodialDlg(QWidget* parent, TAutodialDlgXfer& xfer, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , Number(FilteredEdit(xfer.Number, NumberLimit, NumberFilter))
    , Prefix(FilteredEdit(xfer.Prefix, PrefixLimit, PrefixFilter))
    , UsePrefix(new QCheckBox(QStringLiteral("&Use Prefix")))
{
    setWindowTitle(QStringLiteral("Autodial"));
    UsePrefix->setChecked(xfer.UsePrefix);
    auto* grid = new QGridLayout;
    grid->addWidget(BuddyLabel(QStringLiteral("&Number"), Number), 0, 0);
    grid->addWidget(Number, 0, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("&Prefix"), Prefix), 1, 0);
    grid->addWidget(Prefix, 1, 1);
    grid->addWidget(UsePrefix, 2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch();
    outer->addLayout(ButtonRow(*this, AutodialDlgHelpContext, std::move(help)));
}

void TAutodialDlg::accept()
{
    // The values are matched to the record by position, so they must follow the order of its
    // members.
    const TAutodialDlgXfer shown { FromQt(Number->text()), FromQt(Prefix->text()),
        UsePrefix->isChecked() };
    if (Refused(InvalidAutodialField(shown),
            { { IDC_DIALNUMBER, Number }, { IDC_DIALPREFIX, Prefix } }))
        return;
    Xfer = shown;
    QDialog::accept();
}

// ModemInit gets no filter of its own, so it is held to Windows-1252, its length and capitals, and
// accept lists no edit for it.
TAutodialSetupDlg::TAutodialSetupDlg(QWidget* parent, TAutodialSetupDlgXfer& xfer, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , Ports(ListBox(xfer.PortList))
    , Speeds(ListBox(xfer.SpeedList))
    , Prefix(FilteredEdit(xfer.Prefix, PrefixLimit, PrefixFilter))
    , IntlPrefix(FilteredEdit(xfer.IntlPrefix, PrefixLimit, PrefixFilter))
    , ModemInit(SetUpEdit(new QLineEdit, ModemInitLimit, {}, TKEditValidator::TCase::Upper))
    , Pulse(new QCheckBox(QStringLiteral("Pulse &Dial")))
{
    setWindowTitle(QStringLiteral("Autodial Setup"));
    ModemInit->setText(ToQt(xfer.ModemInit));
    Pulse->setChecked(xfer.Pulse);

    auto* lists = new QGridLayout;
    lists->addWidget(BuddyLabel(QStringLiteral("&Port"), Ports), 0, 0);
    lists->addWidget(Ports, 1, 0);
    lists->addWidget(BuddyLabel(QStringLiteral("&Baud Rate"), Speeds), 0, 1);
    lists->addWidget(Speeds, 1, 1);

    auto* edits = new QGridLayout;
    const std::pair<QString, QLineEdit*> rows[] = {
        { QStringLiteral("Pre&fix"), Prefix },
        { QStringLiteral("&Int'l Prefix"), IntlPrefix },
        { QStringLiteral("&Modem Init String"), ModemInit },
    };
    // The row number rises after the edit has been placed, so label and edit share a row; the loop
    // uses 0 to 2 and leaves 3 for the check box.
    int row = 0;
    for (const auto& [text, edit] : rows) {
        edits->addWidget(BuddyLabel(text, edit), row, 0);
        edits->addWidget(edit, row++, 1);
    }
    edits->addWidget(Pulse, row, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(lists);
    outer->addLayout(edits);
    outer->addLayout(ButtonRow(*this, AutodialSetupDlgHelpContext, std::move(help)));
}

void TAutodialSetupDlg::accept()
{
    // Starting from a copy of Xfer keeps the strings of both lists, which the widgets do not give
    // back.
    TAutodialSetupDlgXfer shown = Xfer;
    shown.PortList.Selection = Ports->currentRow();
    shown.SpeedList.Selection = Speeds->currentRow();
    shown.Prefix = FromQt(Prefix->text());
    shown.IntlPrefix = FromQt(IntlPrefix->text());
    shown.ModemInit = FromQt(ModemInit->text());
    shown.Pulse = Pulse->isChecked();
    if (Refused(InvalidAutodialSetupField(shown),
            { { IDC_DIALPREFIX, Prefix }, { IDC_INTLPREFIX, IntlPrefix } }))
        return;
    Xfer = std::move(shown);
    QDialog::accept();
}

TQtAutodialForms::TQtAutodialForms(QWidget* parent, TKDesktop& user, TDialogHelp help)
    : Parent(parent)
    , Shown(user)
    , Help(std::move(help))
{
}

bool TQtAutodialForms::RunAutodialDlg(TAutodialDlgXfer& xfer)
{
    // Help is copied into the dialog, not moved, because the next dialog needs it again.
    TAutodialDlg dialog(Parent, xfer, Help);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtAutodialForms::RunAutodialSetupDlg(TAutodialSetupDlgXfer& xfer)
{
    TAutodialSetupDlg dialog(Parent, xfer, Help);
    return dialog.exec() == QDialog::Accepted;
}
