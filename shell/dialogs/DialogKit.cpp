/*
 * Converts texts between Windows-1252 and Qt's strings, checks what is typed into edits, and makes
 * the labels and buttons of the dialogs. The validator compares each proposed text with the last
 * accepted one, which it follows through textChanged, and refuses just what the change adds. The
 * label and button helpers create widgets without a parent and leave it to the layout they are
 * added to.
 */
#include "shell/dialogs/DialogKit.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <vector>

#include "frontend/InstalledDesktop.h"
#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
#include "settings/Messages.h"

namespace {

bool Storable(QChar c)
{
    return UnicodeToCp1252(c.unicode()) >= 0;
}

// How often each character the field may not take occurs in text.
std::map<char32_t, int> Refused(const QString& text, const TKEditValidator::TFilter& filter)
{
    std::map<char32_t, int> counts;
    // By code point: an emoji is one character, not the two halves of a surrogate pair.
    for (const char32_t c : text.toUcs4()) {
        // A negative result means that Windows-1252 has no byte for the character. This is tested
        // first, so the filter sees real bytes alone; an empty filter takes them all.
        const int byte = UnicodeToCp1252(c);
        if (byte < 0 || (filter && !filter(static_cast<char>(byte))))
            ++counts[c];
    }
    return counts;
}

} // namespace

QString ToQt(std::string_view cp1252)
{
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

std::string FromQt(const QString& text)
{
    return Utf8ToCp1252(text.toStdString()).Bytes;
}

TKEditValidator::TKEditValidator(QLineEdit& edit, TFilter filter, TCase letterCase)
    : QValidator(&edit)
    , Filter(std::move(filter))
    , LetterCase(letterCase)
    , Accepted(edit.text())
{
    // textChanged is also sent for setText, so a text put in by the program becomes the new basis
    // for comparison.
    connect(&edit, &QLineEdit::textChanged, this, [this](const QString& text) { Accepted = text; });
}

QValidator::State TKEditValidator::validate(QString& input, int&) const
{
    if (LetterCase == TCase::Upper) {
        for (QChar& c : input) {
            // A capital that Windows-1252 lacks is not taken: the micro sign's capital is a Greek
            // letter, so the sign stays as typed.
            const QChar upper = c.toUpper();
            if (Storable(upper))
                c = upper;
        }
    }
    const std::map<char32_t, int> before = Refused(Accepted, Filter);
    std::vector<char32_t> unstorable;
    bool refused = false;
    for (const auto& [c, count] : Refused(input, Filter)) {
        // Counts decide, not mere presence. In a digits-only field that holds "12a", deleting the
        // 5th or any digit is fine, but a second "a" raises its count from 1 to 2 and is refused,
        // as is a first "b".
        const auto old = before.find(c);
        if (old != before.end() && old->second >= count)
            continue;
        refused = true;
        if (UnicodeToCp1252(c) < 0)
            unstorable.push_back(c);
    }
    if (!refused)
        return Acceptable;
    Desktop().Beep(MB_ICONEXCLAMATION);
    // The message waits until the edit has finished refusing the change.
    if (!unstorable.empty())
        QTimer::singleShot(0, [text = UnstorableMessage(unstorable)] {
            ShowMessage(Desktop(), text, MB_ICONEXCLAMATION);
        });
    // Invalid, unlike Intermediate, makes the line edit undo the change.
    return Invalid;
}

QLineEdit* SetUpEdit(QLineEdit* edit, int maxChars, TKEditValidator::TFilter filter,
    TKEditValidator::TCase letterCase)
{
    if (maxChars > 0)
        edit->setMaxLength(maxChars);
    // setValidator takes no ownership; the validator is deleted with the edit because the edit is
    // its parent.
    edit->setValidator(new TKEditValidator(*edit, std::move(filter), letterCase));
    return edit;
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QPushButton* AddButton(QBoxLayout& row, const QString& text)
{
    auto* button = new QPushButton(text);
    row.addWidget(button);
    return button;
}

QPushButton* AddHelpButton(QBoxLayout& row, unsigned helpContext, TDialogHelp help)
{
    QPushButton* button = AddButton(row, QStringLiteral("Help"));
    // The number and the function are captured by value, as the click comes long after this call.
    // Calling an empty function would throw, hence the test.
    QObject::connect(button, &QPushButton::clicked, [helpContext, help = std::move(help)] {
        if (help)
            help(helpContext);
    });
    return button;
}

QPushButton* AddStandardButtons(
    QBoxLayout& row, QDialog& dialog, unsigned helpContext, TDialogHelp help)
{
    QPushButton* ok = AddButton(row, QStringLiteral("OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QPushButton* cancel = AddButton(row, QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (helpContext)
        AddHelpButton(row, helpContext, std::move(help));
    return ok;
}

void FocusField(QLineEdit* edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}
