// A scroll bar repainted only when it would look different. Every added or removed note
// changes the title list's range, and every note shown in the editor resets the editor's;
// most of the time the handle stays on the same pixels, and painting a tall bar anew (the
// raster engine hands its fills to worker threads) cost more than the rest of such a change.
#pragma once

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <tuple>

class TSteadyScrollBar : public QScrollBar {
public:
    TSteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
        : QScrollBar(orientation, parent)
    {
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderOrientationChange && Painted && Look() == PaintedLook
            && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
            return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override
    {
        PaintedLook = Look();
        Painted = true;
        QScrollBar::paintEvent(event);
    }

private:
    // What the style draws from the range and value: the handle's place and which ends it
    // touches (the arrows of an end are drawn disabled).
    using TLook = std::tuple<QRect, bool, bool, bool>;
    TLook Look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(
            QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        return { handle, value() == minimum(), value() == maximum(), minimum() == maximum() };
    }

    bool Painted = false;
    TLook PaintedLook;
};
