// What the dialog forms share: conversion of the core's Windows-1252 texts at the widget edge,
// the edit validator that refuses characters a note cannot hold (and those outside a field's
// filter), and the fixed-order button rows with OK as the default button.
#pragma once

#include <QString>
#include <QValidator>
#include <functional>
#include <string>
#include <string_view>

#include "shell/dialogs/DialogHelp.h"

class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QString ToQt(std::string_view cp1252);
// The Windows-1252 bytes of a widget's text; the edit validators let nothing else in.
std::string FromQt(const QString& text);

// Refuses an edit that brings in a character Windows-1252 cannot hold (beep and message) or
// one the filter does not accept (beep). Characters already in the field when it opened are
// left alone, so the user can remove them. With Upper set, typed letters become capitals.
class TKEditValidator : public QValidator {
public:
    enum class TCase { AsTyped, Upper };
    using TFilter = std::function<bool(char)>;

    TKEditValidator(QLineEdit& edit, TFilter filter = {}, TCase letterCase = TCase::AsTyped);
    State validate(QString& input, int& pos) const override;

private:
    TFilter Filter;
    TCase LetterCase;
    QString Accepted; // the field's text after its last accepted change
};

// Installs a TKEditValidator on edit, limits it to maxChars (0: no limit) and returns it.
QLineEdit* SetUpEdit(QLineEdit* edit, int maxChars, TKEditValidator::TFilter filter = {},
    TKEditValidator::TCase letterCase = TKEditValidator::TCase::AsTyped);
// A label whose mnemonic focuses buddy.
QLabel* BuddyLabel(const QString& text, QWidget* buddy);

// A push button added to row.
QPushButton* AddButton(QBoxLayout& row, const QString& text);
// A Help button for context, added to row; a click asks help for it.
QPushButton* AddHelpButton(QBoxLayout& row, unsigned helpContext, TDialogHelp help);
// OK (accept), Cancel (reject) and, for a help context other than 0, Help (asking help), in
// that order; returns the OK button.
QPushButton* AddStandardButtons(
    QBoxLayout& row, QDialog& dialog, unsigned helpContext, TDialogHelp help = {});

// Focuses edit with its whole text selected, as a refused field is shown.
void FocusField(QLineEdit* edit);
