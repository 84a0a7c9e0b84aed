/*
 * Builds each form as a modal Qt dialog on the stack, fills it from the caller's transfer record,
 * and writes back only after an accepted answer. The Run methods and InputText share one loop,
 * RunUntilAccepted, which shows the same dialog again while its check refuses what was typed.
 * Search and prompt texts are converted between note bytes and QString on the way in and out,
 * while the Autodial form filters its fields through InvalidAutodialField. On Cancel the caller's
 * record stays as it was.
 */
#include "shell/view/TViewForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/TKDesktop.h"
#include "settings/Messages.h"
#include "shell/view/TEditorTextAdapter.h"

namespace {

QString Q(std::string_view bytes)
{
    return EditorText::FromNote(bytes);
}

// The bytes of a form's text, or none after telling the user what cannot be stored.
std::optional<std::string> Storable(const QString& text)
{
    // The test is whether the conversion succeeded, not whether text is there, so callers must
    // check the optional for presence and not for emptiness.
    EditorText::TNoteBytes bytes = EditorText::ToNote(text);
    if (bytes.Ok())
        return std::move(bytes.Bytes);
    Desktop().Beep(MB_ICONEXCLAMATION);
    ShowMessage(EditorText::RefusalText(bytes.Unstorable), MB_OK | MB_ICONEXCLAMATION);
    return std::nullopt;
}

// The box is returned without a parent; it belongs to the dialog once the caller adds it to the
// form layout.
QComboBox* HistoryBox(const TComboBoxData& data)
{
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : data.Strings)
        box->addItem(Q(item));
    // This must come after the items: Qt selects the first item added to an empty combo box and
    // copies it into the edit line, which would overwrite the selection.
    box->setEditText(Q(data.Selection));
    return box;
}

QCheckBox* Box(const char* text, int value)
{
    auto* box = new QCheckBox(QString::fromLatin1(text));
    box->setChecked(value != 0);
    return box;
}

struct TSearchBoxes {
    QCheckBox* CaseSensitive;
    QCheckBox* WholeWords;
    QCheckBox* Regex;
    QRadioButton* Forward;
    QRadioButton* Backward;
    QCheckBox* AllNotes;
};

template <typename TXfer> TSearchBoxes AddSearchBoxes(QFormLayout* form, TXfer& x)
{
    TSearchBoxes b { Box("&Case Sensitive", x.CaseSensitive),
        Box("&Whole Words Only", x.WholeWordsBox), Box("Regular E&xpression", x.RegexBox),
        new QRadioButton(QStringLiteral("&Forward")), new QRadioButton(QStringLiteral("&Backward")),
        Box("&All Notes", x.AllNotesBox) };
    // Both buttons are set by hand because Qt makes radio buttons exclusive only among siblings,
    // and these have no parent until addRow. ForwardBox alone decides: 0 checks Backward, and
    // BackwardBox is not consulted.
    b.Forward->setChecked(x.ForwardBox != 0);
    b.Backward->setChecked(x.ForwardBox == 0);
    for (QWidget* w : std::initializer_list<QWidget*> {
             b.CaseSensitive, b.WholeWords, b.Regex, b.Forward, b.Backward, b.AllNotes })
        form->addRow(w);
    // The lambda copies b because it runs on later clicks, after this function's local struct is
    // gone. The copied pointers stay valid as long as the dialog that owns the widgets.
    auto applyRule = [b] {
        int forward = b.Forward->isChecked(), backward = b.Backward->isChecked();
        // forward and backward go in as the current state and are written back to the buttons
        // below, so the rule can change the direction as well as which boxes are enabled.
        const TSearchBoxEnables enables = ApplyRegexRule(b.Regex->isChecked(), forward, backward);
        b.CaseSensitive->setEnabled(enables.CaseSensitive);
        b.WholeWords->setEnabled(enables.WholeWords);
        b.Backward->setEnabled(enables.Backward);
        b.Forward->setChecked(forward != 0);
        b.Backward->setChecked(backward != 0);
    };
    QObject::connect(b.Regex, &QCheckBox::clicked, applyRule);
    // clicked fires only for the user, so the rule has to run once here for a form that opens with
    // Regex already checked.
    applyRule();
    return b;
}

// Reads the checks whether or not a box is enabled, so one disabled by the regex rule still hands
// back its check. Call it only after acceptance, since it overwrites the record.
template <typename TXfer> void ReadSearchBoxes(const TSearchBoxes& b, TXfer& x)
{
    x.CaseSensitive = b.CaseSensitive->isChecked();
    x.WholeWordsBox = b.WholeWords->isChecked();
    x.RegexBox = b.Regex->isChecked();
    x.ForwardBox = b.Forward->isChecked();
    x.BackwardBox = b.Backward->isChecked();
    x.AllNotesBox = b.AllNotes->isChecked();
}

QDialogButtonBox* Buttons(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // Only Cancel is wired here; each form connects accepted itself.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// Runs dialog until Cancel, or until accept() returns true for the button that closed it.
int RunUntilAccepted(QDialog& dialog, const std::function<bool()>& accept)
{
    for (;;) {
        // exec() hides the dialog when it returns but keeps its widgets, so another round shows
        // the user's text unchanged for correction.
        const int result = dialog.exec();
        if (result == QDialog::Rejected)
            return IDCANCEL;
        if (accept())
            return result;
    }
}

} // namespace

int TViewForms::RunFindForm(KSearchDialogXfer& xfer)
{
    QDialog dialog(Owner);
    dialog.setWindowTitle(QStringLiteral("Find"));
    auto* form = new QFormLayout(&dialog);
    QComboBox* find = HistoryBox(xfer.FindData);
    form->addRow(QStringLiteral("Fi&nd What:"), find);
    const TSearchBoxes boxes = AddSearchBoxes(form, xfer);
    QDialogButtonBox* buttons = Buttons(dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    form->addRow(buttons);
    const int result = RunUntilAccepted(dialog, [&] {
        // The text is checked before it is stored, so a refused one never reaches xfer.
        const std::optional<std::string> text = Storable(find->currentText());
        if (text)
            xfer.FindData.Selection = *text;
        return text.has_value();
    });
    if (result == IDCANCEL)
        return IDCANCEL;
    ReadSearchBoxes(boxes, xfer);
    return IDOK;
}

int TViewForms::RunReplaceForm(KReplaceDialogXfer& xfer)
{
    QDialog dialog(Owner);
    dialog.setWindowTitle(QStringLiteral("Replace"));
    auto* form = new QFormLayout(&dialog);
    QComboBox* find = HistoryBox(xfer.FindData);
    QComboBox* replace = HistoryBox(xfer.ReplaceData);
    form->addRow(QStringLiteral("Fi&nd What:"), find);
    form->addRow(QStringLiteral("Re&place With:"), replace);
    const TSearchBoxes boxes = AddSearchBoxes(form, xfer);
    QCheckBox* prompt = Box("Prompt on &Replace", xfer.PromptBox);
    form->addRow(prompt);
    QDialogButtonBox* buttons = Buttons(dialog);
    QPushButton* all
        = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    // An ActionRole button does not emit accepted, so it closes the dialog with its own code. That
    // code is not Rejected, so Replace All passes the same text check as OK.
    QObject::connect(all, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(IDREPLACEALL); });
    form->addRow(buttons);
    const int result = RunUntilAccepted(dialog, [&] {
        const std::optional<std::string> findText = Storable(find->currentText());
        // The replacement is converted only when the search text passed, so one press of OK raises
        // at most one message. Both must pass before either is stored.
        const std::optional<std::string> replaceText
            = findText ? Storable(replace->currentText()) : std::nullopt;
        if (!replaceText)
            return false;
        xfer.FindData.Selection = *findText;
        xfer.ReplaceData.Selection = *replaceText;
        return true;
    });
    if (result == IDCANCEL)
        return IDCANCEL;
    ReadSearchBoxes(boxes, xfer);
    xfer.PromptBox = prompt->isChecked();
    // Any accepted result other than Replace All is turned from Qt's code into IDOK.
    return result == IDREPLACEALL ? IDREPLACEALL : IDOK;
}

std::optional<std::string> TViewForms::InputText(
    std::string_view caption, std::string_view prompt, std::string_view initial, int maxChars)
{
    QInputDialog dialog(Owner);
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(initial));
    // setTextValue has put the dialog in text mode, so its line edit exists by now. Setting the
    // limit afterwards also cuts an initial text that is longer than maxChars.
    if (QLineEdit* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(maxChars);
    std::optional<std::string> text;
    const int result = RunUntilAccepted(dialog, [&] {
        text = Storable(dialog.textValue());
        return text.has_value();
    });
    return result == IDCANCEL ? std::nullopt : text;
}

bool TViewForms::RunAutodialDlg(TAutodialDlgXfer& xfer)
{
    QDialog dialog(Owner);
    dialog.setWindowTitle(QStringLiteral("Autodial"));
    auto* form = new QFormLayout(&dialog);
    auto* number = new QLineEdit(Q(xfer.Number));
    number->setMaxLength(int(NumberLimit));
    auto* prefix = new QLineEdit(Q(xfer.Prefix));
    prefix->setMaxLength(int(PrefixLimit));
    QCheckBox* usePrefix = Box("&Use Prefix", xfer.UsePrefix);
    form->addRow(QStringLiteral("&Number:"), number);
    form->addRow(QStringLiteral("&Prefix:"), prefix);
    form->addRow(usePrefix);
    QDialogButtonBox* buttons = Buttons(dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    form->addRow(buttons);
    const int result = RunUntilAccepted(dialog, [&] {
        // The fields are gathered in a separate record, so input the filter refuses leaves xfer
        // alone while the form stays open.
        TAutodialDlgXfer typed { number->text().toStdString(), prefix->text().toStdString(),
            usePrefix->isChecked() };
        if (InvalidAutodialField(typed) != 0) {
            Desktop().Beep(MB_ICONEXCLAMATION);
            ShowMessage(InvalidInputText, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        xfer = typed;
        return true;
    });
    return result != IDCANCEL;
}
