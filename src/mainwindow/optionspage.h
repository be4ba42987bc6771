#pragma once
// Pages "Options" and "Conversions": the option word, NMEA 0183 generation
// and conversion check boxes. This file builds the controls; filling them and
// their change handlers live apart.

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

class TOptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TOptionsPage(QWidget *parent = nullptr);

    QGroupBox *gbGenOptions;
    QList<QCheckBox *> optionChecks; // option word bits of this page
    QLineEdit *edtUniqueID;

    QGroupBox *gbNmeaGen;
    QList<QCheckBox *> generationChecks; // NMEA 2000 option word bits 0..16
    QComboBox *cbDepth;
    QComboBox *cbAttitude;
    QComboBox *cbTrueHeading;
};

class TConversionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TConversionsPage(QWidget *parent = nullptr);

    QGroupBox *gbConversions;
    QList<QCheckBox *> conversionChecks;
    QComboBox *cbTrueWind;
};
