// Help, About: the program's icon, the product line from the version information ("Vel Version
// 1.0"), the platform line, the legal notice and the special build (empty in this build).
#pragma once

#include <QDialog>

class QLabel;

class VelAboutDlg : public QDialog {
public:
    explicit VelAboutDlg(QWidget* owner);

    QString ProductLine() const;
    QString LegalNotice() const;
    QString SpecialBuild() const;

private:
    QLabel* Product;
    QLabel* Legal;
    QLabel* Special;
};
