/*
 * Builds the Page Setup dialog from a transfer record and writes the record back only when all
 * checked fields are accepted. Validators work twice: they filter characters as they are typed,
 * and accept() has them judge the finished texts. The font buttons bypass the record and work on
 * the printer configuration directly. RunPageSetupDlg runs the dialog modally and reports whether
 * it was accepted.
 */
#include "shell/printing/TPageSetupDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/DialogKit.h"

namespace {

// The filter keeps a reference to the validator, which must therefore live as long as the edit
// takes input. It sees single characters only, so an incomplete text can still be typed and is
// left to accept().
QLineEdit* ValidatedEdit(const TFilterValidator& validator, const std::string& text)
{
    auto* edit = SetUpEdit(new QLineEdit, 0, [&validator](char c) { return validator.Accepts(c); });
    edit->setText(ToQt(text));
    return edit;
}

QLineEdit* TextEdit(const std::string& text)
{
    auto* edit = SetUpEdit(new QLineEdit, PageSetupTextLimit);
    edit->setText(ToQt(text));
    return edit;
}

} // namespace

// Member order matters: Validators must be declared before the edits, because AddLength and
// ValidatedEdit use it while the edits are being initialised. The edits start without a parent and
// get one when the layouts are installed. The record, configuration and picker are held by
// reference and must outlive the dialog.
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
    // The form layout ties each label to its field, so Alt+H goes to Header. The marked letters
    // must stay distinct across all the groups.
    texts->addRow(QStringLiteral("&Header:"), Header);
    texts->addRow(QStringLiteral("&Footer:"), Footer);

    auto* margins = new QGroupBox(QStringLiteral("Margins"));
    auto* marginForm = new QFormLayout(margins);
    marginForm->addRow(QStringLiteral("&Left:"), Left);
    marginForm->addRow(QStringLiteral("&Right:"), Right);
    marginForm->addRow(QStringLiteral("&Top:"), Top);
    marginForm->addRow(QStringLiteral("&Bottom:"), Bottom);

    auto* columns = new QGroupBox(QStringLiteral("Columns"));
    auto* columnForm = new QFormLayout(columns);
    columnForm->addRow(QStringLiteral("&Number:"), Columns);
    columnForm->addRow(QStringLiteral("&Gutter Width"), Gutter);

    auto* groups = new QHBoxLayout;
    groups->addWidget(margins);
    groups->addWidget(columns);

    auto* tabForm = new QFormLayout;
    tabForm->addRow(QStringLiteral("Tab &Width:"), Tab);

    auto* fonts = new QHBoxLayout;
    const std::pair<const char*, TPrintFontRole> fontButtons[] = {
        { "Title Font...", TPrintFontRole::Title },
        { "Text Font...", TPrintFontRole::Text },
        { "Border Font...", TPrintFontRole::Border },
    };
    for (const auto& [text, role] : fontButtons) {
        QPushButton* button = AddButton(*fonts, QString::fromLatin1(text));
        // The role is copied into the lambda, because the loop's binding is gone when the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, role = role] { PickFont(role); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddStandardButtons(*buttons, *this, PageSetupDlgHelpContext, std::move(help));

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
    // Nothing is written to Xfer until all seven fields pass. If Columns is refused, its error is
    // shown and it gets the focus, Gutter and Tab are not looked at, and the record is unchanged
    // although the margins passed.
    for (const auto& [edit, validator] : checked) {
        if (!validator->IsValid(FromQt(edit->text()))) {
            validator->Error();
            FocusField(edit);
            return;
        }
    }
    // Transfer has two forms: AddLength uses the one from number to text, this the one from text
    // to number.
    const auto length = [](QLineEdit* edit) {
        return TRealValidator::Transfer(std::string_view(FromQt(edit->text())));
    };
    Xfer.HeaderText = FromQt(Header->text());
    Xfer.FooterText = FromQt(Footer->text());
    Xfer.MarginLeft = length(Left);
    Xfer.MarginTop = length(Top);
    Xfer.MarginRight = length(Right);
    Xfer.MarginBottom = length(Bottom);
    // If no number can be read, the record keeps its former column count.
    Xfer.ColumnCount = TRangeValidator::Read(FromQt(Columns->text())).value_or(Xfer.ColumnCount);
    Xfer.GutterWidth = length(Gutter);
    Xfer.TabWidth = length(Tab);
    // Comes last because it ends exec(), after which the caller reads the record.
    QDialog::accept();
}

bool TQtPageSetupForms::RunPageSetupDlg(PageSetupXfer& xfer)
{
    TPageSetupDlg dialog(Parent, xfer, Config, Picker, PrinterDC, Help);
    return dialog.exec() == QDialog::Accepted;
}
