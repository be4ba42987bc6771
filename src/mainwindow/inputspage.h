#pragma once
// Page "NMEA Inputs/Outputs": input, output and priority settings. This file
// builds the controls; filling them and their change handlers live apart.

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class TInputsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TInputsPage(QWidget *parent = nullptr);

    QGroupBox *gbNMEAIn;
    std::array<QComboBox *, 4> cbBaudIn{};
    std::array<QLineEdit *, 4> edtTalkID{};
    std::array<QComboBox *, 4> cbModeIn{};
    std::array<QComboBox *, 4> cbPrioIn{};
    std::array<QCheckBox *, 4> chbRouteInOut1{};
    std::array<QCheckBox *, 4> chbRouteInOut2{};
    QLabel *lblOut2; // the "Out 2" heading of the default routes
    QLineEdit *edtTalkIDConv;
    QCheckBox *chbRouteConvOut1;
    QCheckBox *chbRouteConvOut2;
    QLabel *lblN2KInput;
    QComboBox *cbPrioN2K;
    QCheckBox *chbRouteN2KOut1;
    QCheckBox *chbRouteN2KOut2;
    QLabel *lblAISMobEnabled;

    QGroupBox *gbNMEAOut;
    std::array<QComboBox *, 2> cbBaudOut{};
    std::array<QComboBox *, 2> cbModeOut{};
    QCheckBox *chbNmeaV15;
    QCheckBox *chbNoDiv;
    QLabel *lblModbus;

    QGroupBox *gbPriority;
    QComboBox *cbPrioTimeout;
    QCheckBox *chbPrioGPSStatus;

private:
    void buildInputs();
    void buildOutputs();
    void buildPriority();
};
