#pragma once
// Small factories for the named controls of the main window: every control
// carries its name (cbBaudIn1, btnConnect) as its objectName, so tests and
// the page logic find it.

#include <QByteArray>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QComboBox *makeCombo(QWidget *parent, const QByteArray &name, const QStringList &items = {});
QCheckBox *makeCheck(QWidget *parent, const QByteArray &name, const QString &caption = {});
// A check box of an option word: the caption comes from the bit tables.
QCheckBox *makeOptionCheck(QWidget *parent, const QByteArray &name);
QLineEdit *makeEdit(QWidget *parent, const QByteArray &name, int maxLength = 0);
QPushButton *makeButton(QWidget *parent, const QByteArray &name, const QString &caption);
QLabel *makeLabel(QWidget *parent, const QString &text, const QByteArray &name = {});
QGroupBox *makeGroup(QWidget *parent, const QByteArray &name, const QString &title);

// The caption of an option check box in the bit tables; empty when unknown.
QString optionCaption(const QByteArray &controlName);
