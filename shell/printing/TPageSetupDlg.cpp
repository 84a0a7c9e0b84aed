/*
 * Edits the page set-up in a modal dialog. The constructor turns the transfer record's values into
 * text fields, and accept checks the numeric fields before writing anything back, so a refused or
 * cancelled dialog leaves the record as it was. Fonts take another path: their buttons work on the
 * printer configuration directly and do not pass through the record.
 */
#include "shell/printing/TPageSetupDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/InstalledDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "settings/Units.h"
#include "shell/dialogs/DialogKit.h"

namespace {

QLineEdit* ValidatedEdit(const TFilterValidator& validator, const std::string& text)
{
    // The key filter keeps a reference to validator, so it must outlive any typing in the field;
    // the callers pass members of the dialog's Validators.
    auto* edit = SetUpEdit(new QLineEdit, 0, [&validator](char c) { return validator.Accepts(c); });
    edit->setText(ToQt(text));
    return edit;
}

// A length and its unit beside it, centimetres or inches as the dialog reads them.
void AddLengthRow(QFormLayout& form, const QString& text, QLineEdit* edit)
{
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    // Only the label depends on MetricUnits here; the number in the field is not converted.
    row->addWidget(new QLabel(
        QString::fromStdString(LoadText(MetricUnits ? IdsUnitCentimetres : IdsUnitInches))));
    form.addRow(BuddyLabel(text, edit), row);
}

QLineEdit* TextEdit(const std::string& text)
{
    auto* edit = SetUpEdit(new QLineEdit, PageSetupTextLimit);
    edit->setText(ToQt(text));
    return edit;
}

} // namespace

// The numeric fields are built from Validators, directly or through AddLength, so the class must
// declare Validators ahead of them. Xfer is held by reference and written in accept, so the
// caller's record must outlive the dialog.
TPageSetupDlg::TPageSetupDlg(QWidget* parent, PageSetupXfer& xfer, TPrinterConfig& config,
    TKFontPicker& picker, TKFontDevice* printerDC, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , Config(config)
    , Picker(picker)
    , PrinterDC(printerDC)
    , FontOwner(*this)
    , Validators(MakePageSetupValidators())
    , Header(TextEdit(xfer.HeaderText))
    , Footer(TextEdit(xfer.FooterText))
    , Left(AddLength(xfer.MarginLeft))
    , Right(AddLength(xfer.MarginRight))
    , Top(AddLength(xfer.MarginTop))
    , Bottom(AddLength(xfer.MarginBottom))
    , Columns(ValidatedEdit(Validators.Columns, TRangeValidator::Transfer(xfer.ColumnCount)))
    , Gutter(AddLength(xfer.GutterWidth))
    , Tab(AddLength(xfer.TabWidth))
{
    setWindowTitle(QStringLiteral("Page Setup"));

    auto* texts = new QFormLayout;
    texts->addRow(QStringLiteral("&Header:"), Header);
    texts->addRow(QStringLiteral("&Footer:"), Footer);

    auto* margins = new QGroupBox(QStringLiteral("Margins"));
    auto* marginForm = new QFormLayout(margins);
    for (const auto& [text, edit] : { std::pair { "&Left:", Left }, { "&Right:", Right },
             { "&Top:", Top }, { "&Bottom:", Bottom } })
        AddLengthRow(*marginForm, QString::fromLatin1(text), edit);

    auto* columns = new QGroupBox(QStringLiteral("Columns"));
    auto* columnForm = new QFormLayout(columns);
    columnForm->addRow(QStringLiteral("&Number:"), Columns);
    AddLengthRow(*columnForm, QStringLiteral("&Gutter Width"), Gutter);

    auto* groups = new QHBoxLayout;
    groups->addWidget(margins);
    groups->addWidget(columns);

    auto* tabForm = new QFormLayout;
    AddLengthRow(*tabForm, QStringLiteral("Tab &Width:"), Tab);

    auto* fonts = new QHBoxLayout;
    const std::pair<const char*, TPrintFontRole> fontButtons[] = {
        { "Title Font...", TPrintFontRole::Title },
        { "Text Font...", TPrintFontRole::Text },
        { "Border Font...", TPrintFontRole::Border },
    };
    for (const auto& [text, role] : fontButtons) {
        QPushButton* button = AddButton(*fonts, QString::fromLatin1(text));
        // The role is captured through an initialiser because C++17 does not let a lambda capture
        // a structured binding by its plain name.
        connect(button, &QPushButton::clicked, this, [this, role = role] { PickFont(role); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddStandardButtons(*buttons, *this, PageSetupDlgHelpContext, std::move(help));

    // The fields and groups were made without a parent; adding their layouts to the dialog's
    // layout makes the dialog own them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(texts);
    layout->addLayout(groups);
    layout->addLayout(tabForm);
    layout->addLayout(fonts);
    layout->addStretch();
    layout->addLayout(buttons);
}

TPageSetupDlg::~TPageSetupDlg() = default;

QLineEdit* TPageSetupDlg::AddLength(double value)
{
    return ValidatedEdit(Validators.Length, TRealValidator::Transfer(value));
}

// The result is dropped because the dialog shows nothing about the chosen fonts, and accept has
// nothing to copy for them.
void TPageSetupDlg::PickFont(TPrintFontRole role)
{
    (void)PickPrintFont(Config, role, Picker, &FontOwner, PrinterDC);
}

void TPageSetupDlg::accept()
{
    // In the order of the controls: the first refused field keeps the dialog open.
    const std::pair<QLineEdit*, const TFilterValidator*> checked[] = {
        { Left, &Validators.Length },
        { Right, &Validators.Length },
        { Top, &Validators.Length },
        { Bottom, &Validators.Length },
        { Columns, &Validators.Columns },
        { Gutter, &Validators.Length },
        { Tab, &Validators.Length },
    };
    // All checks finish before the first write to Xfer, so it is never half updated. If both Left
    // and Gutter are bad, only Left is reported, and Gutter comes up on the next try. Header and
    // footer are free text and are not checked.
    for (const auto& [edit, validator] : checked) {
        if (!validator->IsValid(FromQt(edit->text()))) {
            validator->Error(Desktop());
            FocusField(edit);
            return;
        }
    }
    const auto length = [](QLineEdit* edit) {
        // The string_view selects the overload that reads a number from text, the reverse of the
        // one AddLength uses. The temporary string lives until the call returns, so the view stays
        // valid.
        return TRealValidator::Transfer(std::string_view(FromQt(edit->text())));
    };
    Xfer.HeaderText = FromQt(Header->text());
    Xfer.FooterText = FromQt(Footer->text());
    Xfer.MarginLeft = length(Left);
    Xfer.MarginTop = length(Top);
    Xfer.MarginRight = length(Right);
    Xfer.MarginBottom = length(Bottom);
    // If the text yields no number, the earlier column count is kept.
    Xfer.ColumnCount = TRangeValidator::Read(FromQt(Columns->text())).value_or(Xfer.ColumnCount);
    Xfer.GutterWidth = length(Gutter);
    Xfer.TabWidth = length(Tab);
    // Reached only when every field passed; the base class then closes the dialog with Accepted,
    // which RunPageSetupDlg turns into true.
    QDialog::accept();
}

bool TQtPageSetupForms::RunPageSetupDlg(PageSetupXfer& xfer)
{
    // Built anew for each run, so the fields start from the current contents of xfer.
    TPageSetupDlg dialog(Parent, xfer, Config, Picker, PrinterDC, Help);
    return dialog.exec() == QDialog::Accepted;
}
