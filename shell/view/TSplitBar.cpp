#include "shell/view/TSplitBar.h"

#include <QMouseEvent>

TSplitBar::TSplitBar(QWidget* parent, std::function<void(int parentY)> dragged)
    : QWidget(parent)
    , Dragged(std::move(dragged))
{
    setObjectName(QStringLiteral("TitleListSplitter"));
    setCursor(Qt::SplitVCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TSplitBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Dragging = true;
    event->accept();
}

void TSplitBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!Dragging)
        return;
    event->accept();
    // The bar itself moves as the view lays out, so the parent's coordinates are the steady ones.
    if (Dragged)
        Dragged(mapToParent(event->position().toPoint()).y());
}

void TSplitBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Dragging = false;
    event->accept();
}
