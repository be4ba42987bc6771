/*
 * Creates the main window's controls with their name set as objectName, so other code can find
 * them by name. Combo boxes start with no selection and size themselves to their longest item. An
 * option check box gets its caption by looking up its control name in the three bit tables.
 */
#include "mainwindow/controls.h"
#include "nmea/pklv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QComboBox *makeCombo(QWidget *parent, const QByteArray &name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    // Index -1 clears the selection that addItems gives to the first item, so the box stays blank
    // until a value is shown.
    c->setCurrentIndex(-1);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

QCheckBox *makeCheck(QWidget *parent, const QByteArray &name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QString optionCaption(const QByteArray &controlName)
{
    // The tables are searched in this order: OptionBits, ConversionBits, N2KOptionBits. The first
    // entry whose control name matches wins, so a name listed in two tables takes its caption from
    // the earlier one.
    for (const QList<OptionBit> *table : {&OptionBits, &ConversionBits, &N2KOptionBits}) {
        for (const OptionBit &b : *table) {
            if (controlName == b.control)
                return QString::fromLatin1(b.caption);
        }
    }
    // A name found in no table gives an empty caption, and makeOptionCheck then builds a check box
    // with no text.
    return {};
}

QCheckBox *makeOptionCheck(QWidget *parent, const QByteArray &name)
{
    return makeCheck(parent, name, optionCaption(name));
}

QLineEdit *makeEdit(QWidget *parent, const QByteArray &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Zero or a negative length keeps QLineEdit's own maximum.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QPushButton *makeButton(QWidget *parent, const QByteArray &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *makeLabel(QWidget *parent, const QString &text, const QByteArray &name)
{
    auto *l = new QLabel(text, parent);
    // Unnamed labels, such as grid headings, keep an empty objectName.
    if (!name.isEmpty())
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QGroupBox *makeGroup(QWidget *parent, const QByteArray &name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}
