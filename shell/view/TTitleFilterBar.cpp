/*
 * Edits in the box and toggles of the check box both end in the one Changed signal, which carries
 * no data, so a listener reads Text and Scope for the current state. Key presses meant for the box
 * pass through eventFilter first, which turns a few into focus requests and leaves the rest to the
 * box.
 */
#include "shell/view/TTitleFilterBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

QString Shown(unsigned id)
{
    // QString::fromStdString reads UTF-8, so the Cp1252 text is converted first; otherwise its
    // non-ASCII characters would come out garbled.
    return QString::fromStdString(Cp1252ToUtf8(LoadText(id)));
}

} // namespace

TTitleFilterBar::TTitleFilterBar(QWidget* parent)
    : QWidget(parent)
    , Box(new QLineEdit(this))
    , Texts(new QCheckBox(Shown(IdsFilterTexts), this))
{
    setObjectName(QStringLiteral("TitleFilterBar"));
    Box->setObjectName(QStringLiteral("TitleFilter"));
    Box->setPlaceholderText(Shown(IdsFilterPlaceholder));
    Box->setClearButtonEnabled(true);
    Box->installEventFilter(this);
    Texts->setObjectName(QStringLiteral("TitleFilterTexts"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Box, 1);
    row->addWidget(Texts);
    connect(Box, &QLineEdit::textChanged, this, &TTitleFilterBar::Changed);
    connect(Texts, &QCheckBox::toggled, this, &TTitleFilterBar::Changed);
}

std::string TTitleFilterBar::Text() const
{
    return Box->text().toStdString();
}

TFilterScope TTitleFilterBar::Scope() const
{
    return Texts->isChecked() ? TFilterScope::Texts : TFilterScope::Titles;
}

void TTitleFilterBar::Focus()
{
    Box->setFocus(Qt::ShortcutFocusReason);
    Box->selectAll();
}

void TTitleFilterBar::Clear()
{
    // A box that held text emits textChanged here, and so Changed; an already empty one emits
    // nothing.
    Box->clear();
}

bool TTitleFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Box || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
        if (Box->text().isEmpty())
            emit ToEditor();
        else
            Box->clear();
        // Returning true keeps the key from the box and its parents, whichever branch ran.
        return true;
    case Qt::Key_Down:
        emit ToList();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit ToEditor();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
