// The bar between the title list and the editor. Dragging it reports where the pointer is, in
// the parent's coordinates; the view turns that into the list's share of its height (the
// "Title List %" setting) and lays itself out again. It paints nothing of its own.
#pragma once

#include <QWidget>
#include <functional>

class TSplitBar : public QWidget {
public:
    // Height in pixels; the bar straddles the line between list and editor.
    static constexpr int Thickness = 6;

    TSplitBar(QWidget* parent, std::function<void(int parentY)> dragged);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> Dragged;
    bool Dragging = false;
};
