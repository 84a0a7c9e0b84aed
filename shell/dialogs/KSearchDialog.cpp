/*
 * Builds the search, replace and one-line input dialogs. The first two show the caller's record
 * and write it back when the user confirms, so Cancel leaves it untouched. They share the option
 * boxes: Build creates the widgets and must come first, Show fills them, and ApplyRule lets the
 * regular expression box decide which of the others are enabled. TQtSearchForms runs each dialog
 * modally and turns its outcome into a command id or an optional text.
 */
#include "shell/dialogs/KSearchDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/TKDesktop.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"
#include "shell/dialogs/DialogKit.h"

namespace {

constexpr unsigned FindHelpContext = 1008;
constexpr unsigned ReplaceHelpContext = 1009;

QComboBox* HistoryCombo(const TComboBoxData& data)
{
    auto* combo = new QComboBox;
    combo->setEditable(true);
    // Enter must not add the typed text as a new item, or the rows would no longer match
    // data.Strings, which SelIndex refers to.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the minimum of 24 characters, not the longest entry, so a long text in the
    // history does not stretch the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    // Find and replace texts are UTF-8, as the notes they are searched in: any character.
    // Qt's default completes inline and ignoring case, which changes what the user typed.
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    for (const std::string& text : data.Strings)
        combo->addItem(QString::fromStdString(text));
    // The index is set before the text, because setting it overwrites the edit text. Adding the
    // first item may already have made it current, so -1 has to be set as well. With SelIndex -1
    // and Selection "abc" the box shows "abc" with no item chosen.
    combo->setCurrentIndex(data.SelIndex);
    combo->setEditText(QString::fromStdString(data.Selection));
    return combo;
}

// The history popup offers only entries that the search itself would take as the typed text.
void FollowCase(QComboBox& combo, QCheckBox& caseSensitive)
{
    auto apply = [&combo](bool checked) {
        combo.completer()->setCaseSensitivity(checked ? Qt::CaseSensitive : Qt::CaseInsensitive);
    };
    QObject::connect(&caseSensitive, &QCheckBox::toggled, &combo, apply);
    // toggled reports changes alone, so the state the box already has is applied here by hand.
    apply(caseSensitive.isChecked());
}

void ReadCombo(const QComboBox& combo, TComboBoxData& data)
{
    data.Selection = combo.currentText().toStdString();
    const int index = combo.currentIndex();
    // The current index can stay on the chosen item while the user types over its text, so it
    // counts just as long as the two are equal. If item 2, "note", is changed to "notes",
    // Selection becomes "notes" and SelIndex -1.
    data.SelIndex = index >= 0 && combo.itemText(index) == combo.currentText() ? index : -1;
}

// The framed text fields: each row a label and its combo box.
QFrame* TextFrame(std::initializer_list<std::pair<QString, QComboBox*>> rows)
{
    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* grid = new QGridLayout(frame);
    int row = 0;
    for (const auto& [text, combo] : rows) {
        grid->addWidget(BuddyLabel(text, combo), row, 0);
        grid->addWidget(combo, row++, 1);
    }
    // Column 1 holds the combo boxes, and as the one column with a stretch it takes the extra
    // width.
    grid->setColumnStretch(1, 1);
    return frame;
}

// The dialog's fields on the left, its buttons in a column on the right.
QVBoxLayout* Columns(QDialog& dialog, QFrame* texts, QLayout* boxes)
{
    // Constructing the layout on the dialog installs it, so the widgets added below it become the
    // dialog's children. The column returned already belongs to it, and the caller has just to
    // fill it.
    auto* outer = new QHBoxLayout(&dialog);
    auto* left = new QVBoxLayout;
    left->addWidget(texts);
    left->addLayout(boxes);
    left->addStretch();
    outer->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    outer->addLayout(right);
    return right;
}

// Separate from AddCancelAndHelp, so that the replace dialog can put its extra button between OK
// and Cancel.
QPushButton* AddOk(QVBoxLayout& column, QDialog& dialog)
{
    QPushButton* ok = AddButton(column, QStringLiteral("OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return ok;
}

void AddCancelAndHelp(QVBoxLayout& column, QDialog& dialog, unsigned helpContext, TDialogHelp help)
{
    QPushButton* cancel = AddButton(column, QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    AddHelpButton(column, helpContext, std::move(help));
    // The stretch at the end keeps the buttons together at the top of the column.
    column.addStretch();
}

} // namespace

// The returned row has no parent until the caller adds it to a layout. Prompt is created here just
// for withPrompt, so code for the search dialog must not touch it.
QLayout* TSearchOptionBoxes::Build(bool withPrompt)
{
    CaseSensitive = new QCheckBox(QStringLiteral("&Case Sensitive"));
    WholeWords = new QCheckBox(QStringLiteral("&Whole Words Only"));
    Regex = new QCheckBox(QStringLiteral("&Regular Expression"));
    Forward = new QRadioButton(QStringLiteral("&Forward"));
    Backward = new QRadioButton(QStringLiteral("&Backward"));
    AllNotes = new QCheckBox(QStringLiteral("Search &All Notes"));

    auto* options = new QGroupBox(QStringLiteral("Options:"));
    auto* optionColumn = new QVBoxLayout(options);
    optionColumn->addWidget(CaseSensitive);
    optionColumn->addWidget(WholeWords);
    optionColumn->addWidget(Regex);
    if (withPrompt) {
        Prompt = new QCheckBox(QStringLiteral("&Prompt on Replace"));
        optionColumn->addWidget(Prompt);
    }

    auto* direction = new QGroupBox(QStringLiteral("Direction:"));
    auto* directionColumn = new QVBoxLayout(direction);
    directionColumn->addWidget(Forward);
    directionColumn->addWidget(Backward);
    // The group makes the two directions exclusive: checking one unchecks the other.
    auto* group = new QButtonGroup(direction);
    group->addButton(Forward);
    group->addButton(Backward);

    auto* right = new QVBoxLayout;
    right->addWidget(direction);
    right->addWidget(AllNotes);
    right->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(options);
    row->addLayout(right);
    // clicked is sent for the user's action and not for setChecked, so Show can fill the boxes one
    // by one without running the rule on a half-filled set. The lambda holds this, so the object
    // must stay in place after Build.
    QObject::connect(Regex, &QCheckBox::clicked, [this] { ApplyRule(); });
    return row;
}

void TSearchOptionBoxes::Show(
    int caseSensitive, int wholeWords, int regex, int forward, int backward, int allNotes)
{
    CaseSensitive->setChecked(caseSensitive);
    WholeWords->setChecked(wholeWords);
    Regex->setChecked(regex);
    Forward->setChecked(forward);
    Backward->setChecked(backward);
    AllNotes->setChecked(allNotes);
    // Runs last, once every box has its value, because the rule reads the direction as well as the
    // regular expression box.
    ApplyRule();
}

void TSearchOptionBoxes::ApplyRule()
{
    // These go into the rule as the present direction and come out as the rule leaves it.
    int forward = Forward->isChecked();
    int backward = Backward->isChecked();
    const TSearchBoxEnables enables = ApplyRegexRule(Regex->isChecked(), forward, backward);
    // The checked button of an exclusive group cannot be unchecked directly; the call that passes
    // true makes the switch. If the rule turns backward into forward, this line already clears
    // Backward.
    Forward->setChecked(forward);
    Backward->setChecked(backward);
    // Disabling a box leaves its check mark alone, so accept still stores it, and it counts again
    // once the box is enabled.
    CaseSensitive->setEnabled(enables.CaseSensitive);
    WholeWords->setEnabled(enables.WholeWords);
    Backward->setEnabled(enables.Backward);
}

KSearchDialog::KSearchDialog(QWidget* parent, KSearchDialogXfer& xfer, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , FindText(HistoryCombo(xfer.FindData))
{
    setWindowTitle(QStringLiteral("Search"));
    QLayout* boxes = Boxes.Build(false);
    QVBoxLayout* buttons
        = Columns(*this, TextFrame({ { QStringLiteral("&Text to Find:"), FindText } }), boxes);
    AddOk(*buttons, *this);
    AddCancelAndHelp(*buttons, *this, FindHelpContext, std::move(help));
    Boxes.Show(xfer.CaseSensitive, xfer.WholeWordsBox, xfer.RegexBox, xfer.ForwardBox,
        xfer.BackwardBox, xfer.AllNotesBox);
    FollowCase(*FindText, *Boxes.CaseSensitive);
    FindText->setFocus();
}

// No text is refused here: an empty one is stored as well, and the dialog closes as accepted.
void KSearchDialog::accept()
{
    ReadCombo(*FindText, Xfer.FindData);
    Xfer.CaseSensitive = Boxes.CaseSensitive->isChecked();
    Xfer.WholeWordsBox = Boxes.WholeWords->isChecked();
    Xfer.RegexBox = Boxes.Regex->isChecked();
    Xfer.ForwardBox = Boxes.Forward->isChecked();
    Xfer.BackwardBox = Boxes.Backward->isChecked();
    Xfer.AllNotesBox = Boxes.AllNotes->isChecked();
    QDialog::accept();
}

KReplaceDialog::KReplaceDialog(QWidget* parent, KReplaceDialogXfer& xfer, TDialogHelp help)
    : QDialog(parent)
    , Xfer(xfer)
    , FindText(HistoryCombo(xfer.FindData))
    , NewText(HistoryCombo(xfer.ReplaceData))
{
    setWindowTitle(QStringLiteral("Replace"));
    QLayout* boxes = Boxes.Build(true);
    QVBoxLayout* buttons = Columns(*this,
        TextFrame({ { QStringLiteral("&Text to Find:"), FindText },
            { QStringLiteral("&New Text:"), NewText } }),
        boxes);
    AddOk(*buttons, *this);
    QPushButton* replaceAll = AddButton(*buttons, QStringLiteral("Replace All"));
    // done ends the dialog without passing through accept, so the fields have to be transferred
    // here first.
    connect(replaceAll, &QPushButton::clicked, this, [this] {
        Transfer();
        done(IDREPLACEALL);
    });
    AddCancelAndHelp(*buttons, *this, ReplaceHelpContext, std::move(help));
    // Set apart from Show, which also serves the search dialog, where this box does not exist.
    Boxes.Prompt->setChecked(xfer.PromptBox);
    Boxes.Show(xfer.CaseSensitive, xfer.WholeWordsBox, xfer.RegexBox, xfer.ForwardBox,
        xfer.BackwardBox, xfer.AllNotesBox);
    // Just the text to find follows the box; the new text keeps the case-sensitive completion from
    // HistoryCombo.
    FollowCase(*FindText, *Boxes.CaseSensitive);
    FindText->setFocus();
}

// Shared by OK and Replace All, so both hand back the same fields and differ in the result code
// alone.
void KReplaceDialog::Transfer()
{
    ReadCombo(*FindText, Xfer.FindData);
    ReadCombo(*NewText, Xfer.ReplaceData);
    Xfer.CaseSensitive = Boxes.CaseSensitive->isChecked();
    Xfer.WholeWordsBox = Boxes.WholeWords->isChecked();
    Xfer.RegexBox = Boxes.Regex->isChecked();
    Xfer.PromptBox = Boxes.Prompt->isChecked();
    Xfer.ForwardBox = Boxes.Forward->isChecked();
    Xfer.BackwardBox = Boxes.Backward->isChecked();
    Xfer.AllNotesBox = Boxes.AllNotes->isChecked();
}

void KReplaceDialog::accept()
{
    Transfer();
    QDialog::accept();
}

TKInputDialog::TKInputDialog(QWidget* parent, std::string_view caption, std::string_view prompt,
    std::string_view initial, int maxChars)
    : QDialog(parent)
    , Edit(SetUpEdit(new QLineEdit, maxChars))
{
    // Titles (and goto numbers) are UTF-8 and may hold any character.
    Edit->setValidator(nullptr);
    // The caption and the prompt are Windows-1252 and go through ToQt, whereas the initial text is
    // UTF-8.
    setWindowTitle(ToQt(caption));
    // The length is passed because a string_view need not end in a zero. With a limit set, the
    // edit cuts a longer text down to it.
    Edit->setText(QString::fromUtf8(initial.data(), static_cast<qsizetype>(initial.size())));
    Edit->selectAll();
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(BuddyLabel(ToQt(prompt), Edit));
    outer->addWidget(Edit);
    // The limit is the box's own (a title holds 127 characters): said once it is reached, as
    // further typing or the end of a paste is dropped.
    auto* hint = new QLabel(ToQt(FormatTextId(IdsTextLimitHint, std::to_string(maxChars))));
    hint->setObjectName(QStringLiteral("LimitHint"));
    hint->setWordWrap(true);
    outer->addWidget(hint);
    // With a limit of 127 the hint is hidden at 126 and appears at 127; with 0, no limit, it stays
    // hidden. Both size and the edit's limit count UTF-16 units, so an emoji takes two.
    auto showHint = [hint, maxChars](const QString& text) {
        hint->setVisible(maxChars > 0 && text.size() >= maxChars);
    };
    // The initial text was set before the connection below exists, so the hint is brought up to
    // date by hand.
    showHint(Edit->text());
    connect(Edit, &QLineEdit::textChanged, hint, showHint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Help context 0 leaves out the Help button.
    AddStandardButtons(*buttons, *this, 0);
    outer->addLayout(buttons);
}

std::string TKInputDialog::Text() const
{
    return Edit->text().toStdString();
}

TQtSearchForms::TQtSearchForms(QWidget* parent, TDialogHelp help)
    : Parent(parent)
    , Help(std::move(help))
{
}

int TQtSearchForms::RunFindForm(KSearchDialogXfer& xfer)
{
    KSearchDialog dialog(Parent, xfer, Help);
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int TQtSearchForms::RunReplaceForm(KReplaceDialogXfer& xfer)
{
    KReplaceDialog dialog(Parent, xfer, Help);
    const int result = dialog.exec();
    // This relies on IDREPLACEALL differing from Accepted and Rejected, which are 1 and 0. Closing
    // the window counts as a cancel.
    return result == IDREPLACEALL ? IDREPLACEALL : result == QDialog::Accepted ? IDOK : IDCANCEL;
}

std::optional<std::string> TQtSearchForms::InputText(
    std::string_view caption, std::string_view prompt, std::string_view initial, int maxChars)
{
    TKInputDialog dialog(Parent, caption, prompt, initial, maxChars);
    // No value means cancelled, while an empty string means that OK was chosen with the field
    // empty.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Text();
}
