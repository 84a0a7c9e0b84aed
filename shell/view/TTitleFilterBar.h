// The filter box above the title list and its "texts too" switch. It only reports: what the
// user typed (Changed), and where the keyboard goes next (Down to the list, Enter to the editor);
// Esc empties the box, and in an empty box hands the focus to the editor. The notes view does
// the filtering.
#pragma once

#include <QWidget>

#include "search/TNoteFilter.h"

class QCheckBox;
class QLineEdit;

class TTitleFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit TTitleFilterBar(QWidget* parent);

    // The typed text as note bytes (characters a note cannot hold match nothing and are left out).
    std::string Text() const;
    TFilterScope Scope() const;
    QLineEdit& Edit() const { return *Box; }
    QCheckBox& TextsToo() const { return *Texts; }
    // Focuses the box with its text selected, ready to type over.
    void Focus();
    void Clear();

signals:
    void Changed();
    void ToList();
    void ToEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Box;
    QCheckBox* Texts;
};
