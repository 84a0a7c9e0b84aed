/*
 * Edits the settings in a TEditSetupDlgXfer through a modal form. Numbers are guarded twice: a
 * validator filters characters in each edit, then judges the whole text on OK. Only when all three
 * texts pass is the record written, in one go. Fonts take a separate path through Config and the
 * picker and never touch the record.
 */
#include "shell/dialogs/TEditSetupDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/InstalledDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"

namespace {

// The filter keeps a reference to the validator, so pass one that lives as long as the edit takes
// input, not a temporary.
QLineEdit* NumberEdit(const TFilterValidator& validator, const std::string& text)
{
    auto* edit = SetUpEdit(
        new QLineEdit, EditSetupEditLimit, [&validator](char c) { return validator.Accepts(c); });
    edit->setText(ToQt(text));
    return edit;
}

} // namespace

// Validators must stay declared before the edits in the class: members are built in declaration
// order, and NumberEdit binds to the validators while the edits are being created. FontOwner
// likewise copies the dialog's font at this point as its standard one.
TEditSetupDlg::TEditSetupDlg(QWidget* parent, TEditSetupDlgXfer& xfer, TEditorConfig& config,
    TKFontPicker& picker, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , Config(config)
    , Picker(picker)
    , FontOwner(*this)
    , Validators(MakeEditSetupValidators())
    , Autosave(new QCheckBox(QStringLiteral("Autosave &On")))
    , SavePeriod(NumberEdit(Validators.SavePeriod, TRangeValidator::Transfer(xfer.SavePeriod)))
    , ListSize(NumberEdit(Validators.ListSize, TRangeValidator::Transfer(xfer.ListSize)))
    , TabSize(NumberEdit(Validators.TabSize, TRealValidator::Transfer(xfer.TabSize)))
    , MakeBackups(new QCheckBox(QStringLiteral("Make &Backups")))
{
    setWindowTitle(QStringLiteral("Editor Setup"));
    Autosave->setChecked(xfer.Autosave);
    MakeBackups->setChecked(xfer.MakeBackups);

    auto* autosaveGroup = new QGroupBox(QStringLiteral("Autosave"));
    auto* autosaveGrid = new QGridLayout(autosaveGroup);
    autosaveGrid->addWidget(Autosave, 0, 0, 1, 2);
    autosaveGrid->addWidget(BuddyLabel(QStringLiteral("&Period"), SavePeriod), 1, 0);
    autosaveGrid->addWidget(SavePeriod, 1, 1);
    autosaveGrid->addWidget(new QLabel(QString::fromStdString(LoadText(IdsUnitMinutes))), 1, 2);

    auto* grid = new QGridLayout;
    grid->addWidget(BuddyLabel(QStringLiteral("Title &List %"), ListSize), 0, 0);
    grid->addWidget(ListSize, 0, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("&Tab Size"), TabSize), 1, 0);
    grid->addWidget(TabSize, 1, 1);
    grid->addWidget(MakeBackups, 2, 0, 1, 2);

    auto* fonts = new QHBoxLayout;
    QPushButton* titleFont = AddButton(*fonts, QStringLiteral("Title Font..."));
    QPushButton* textFont = AddButton(*fonts, QStringLiteral("Text Font..."));
    // Passing this as the context ends the connection with the dialog, so the captured pointer
    // cannot be used after it is gone.
    connect(titleFont, &QPushButton::clicked, this, [this] { PickFont(TEditorFontRole::Title); });
    connect(textFont, &QPushButton::clicked, this, [this] { PickFont(TEditorFontRole::Text); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddStandardButtons(*buttons, *this, EditSetupDlgHelpContext, std::move(help));

    // Only this layout is given the dialog. Adding the group and the other layouts to it is what
    // makes their widgets children of the dialog, which then deletes them.
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(autosaveGroup);
    outer->addLayout(grid);
    outer->addLayout(fonts);
    // Takes up spare height, so enlarging the dialog keeps the fields together and the buttons at
    // the bottom.
    outer->addStretch();
    outer->addLayout(buttons);
}

// FontOwner wraps this dialog, so a TQtFontPicker opens its font dialog over it and, when given no
// initial font, starts from this dialog's font.
void TEditSetupDlg::PickFont(TEditorFontRole role)
{
    PickPendingFont(Config, role, Picker, &FontOwner);
}

void TEditSetupDlg::accept()
{
    // The array order is the order of checking. A new number field needs an entry here as well as
    // a line in the transfer below.
    const std::pair<QLineEdit*, const TFilterValidator*> fields[] = {
        { SavePeriod, &Validators.SavePeriod },
        { ListSize, &Validators.ListSize },
        { TabSize, &Validators.TabSize },
    };
    for (const auto& [edit, validator] : fields) {
        // A refusal returns before anything is written. If the period passes and the list size is
        // refused, the focus goes to the list size, the tab size is not looked at, and Xfer keeps
        // its old values, period included.
        if (!validator->IsValid(FromQt(edit->text()))) {
            validator->Error(Desktop());
            FocusField(edit);
            return;
        }
    }
    Xfer.Autosave = Autosave->isChecked();
    // Read returns an optional, so text it cannot read would be stored as 0. The IsValid check
    // above has to come first.
    Xfer.SavePeriod = TRangeValidator::Read(FromQt(SavePeriod->text())).value_or(0);
    Xfer.MakeBackups = MakeBackups->isChecked();
    Xfer.ListSize = TRangeValidator::Read(FromQt(ListSize->text())).value_or(0);
    // The string_view selects the overload that turns text into a number; the constructor uses the
    // opposite one. The temporary string lives until the end of the statement, so the view stays
    // valid for the call.
    Xfer.TabSize = TRealValidator::Transfer(std::string_view(FromQt(TabSize->text())));
    QDialog::accept();
}

TQtEditSetupForms::TQtEditSetupForms(QWidget* parent, TEditorConfig& config, TDialogHelp help)
    : Parent(parent)
    , Config(config)
    , Help(std::move(help))
{
}

// Picker is a member and serves every run. Its screen device read the pixels per inch once, when
// this object was built.
bool TQtEditSetupForms::RunEditSetupDlg(TEditSetupDlgXfer& xfer)
{
    TEditSetupDlg dialog(Parent, xfer, Config, Picker, Help);
    return dialog.exec() == QDialog::Accepted;
}
