/*
 * Builds the Device Information dialog in code and formats its product values. showDevice fills
 * the labels and the three edits and records the device's current values as the accepted ones.
 * Every close runs through done(), which lets the dialog close only when FormCloseQuery finds no
 * message for the three edits. In that case the checked values replace the accepted ones. OK and
 * Cancel both end in done(), so both are checked.
 */
#include "n2k/deviceinfoform_ui.h"
#include "n2k/devicelist.h"
#include "ui/userdialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace
{

// Created without a parent; the form layout hands it to the dialog once the layouts are set on it.
// Its text can be selected with the mouse.
QLabel *valueLabel(const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Digits and blanks only, as the entry mask allows.
QLineEdit *numberEdit(const char *name, int digits)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    // Three characters for address and device instance, two for system instance; ranges are
    // checked on close, not here.
    e->setMaxLength(digits);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    e->setFixedWidth(48);
    return e;
}

} // namespace

QString N2KProductCodeText(uint16_t code)
{
    // The "no code" value shows as n/a; any other code shows as its number.
    return code == N2KProductCodeNone ? QStringLiteral("n/a") : QString::number(code);
}

QString N2KCertificationText(uint8_t level)
{
    // 0 reads A, 1 reads B, and any other level reads n/a.
    return level == 0   ? QStringLiteral("A")
           : level == 1 ? QStringLiteral("B")
                        : QStringLiteral("n/a");
}

QString N2KLoadText(uint8_t loadEquivalency)
{
    // Counted in steps of 50 mA, so 3 reads "150 mA"; N2KByteNone and above read n/a.
    return loadEquivalency < N2KByteNone ? QStringLiteral("%1 mA").arg(int(loadEquivalency) * 50)
                                         : QStringLiteral("n/a");
}

TN2KDeviceInfoForm::TN2KDeviceInfoForm(const TN2KDeviceList &list, TUserDialogs &dialogs,
                                       QWidget *parent)
    : QDialog(parent), m_list(list), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("N2KDeviceInfoForm"));
    setWindowTitle(QStringLiteral("Device Information"));
    auto *form = new QFormLayout;
    lblManufacturer = valueLabel("lblManufacturer");
    lblModelID = valueLabel("lblModelID");
    lblModelVersion = valueLabel("lblModelVersion");
    lblSerialNo = valueLabel("lblSerialNo");
    lblSwVersion = valueLabel("lblSwVersion");
    lblProductCode = valueLabel("lblProductCode");
    lblN2KVersion = valueLabel("lblN2KVersion");
    lblCertLvl = valueLabel("lblCertLvl");
    lblLEN = valueLabel("lblLEN");
    edtSA = numberEdit("edtSA", 3);
    edtDI = numberEdit("edtDI", 3);
    edtSI = numberEdit("edtSI", 2);
    form->addRow(QStringLiteral("Manufacturer:"), lblManufacturer);
    form->addRow(QStringLiteral("Device:"), lblModelID);
    form->addRow(QStringLiteral("Model:"), lblModelVersion);
    form->addRow(QStringLiteral("Serial Number:"), lblSerialNo);
    form->addRow(QStringLiteral("Software Version:"), lblSwVersion);
    form->addRow(QStringLiteral("Product Code:"), lblProductCode);
    form->addRow(QStringLiteral("NMEA 2000 Version:"), lblN2KVersion);
    form->addRow(QStringLiteral("Certification Level:"), lblCertLvl);
    form->addRow(QStringLiteral("Load Equivalency:"), lblLEN);
    form->addRow(QStringLiteral("Source Address:"), edtSA);
    form->addRow(QStringLiteral("Device Instance:"), edtDI);
    form->addRow(QStringLiteral("System Instance"), edtSI);

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, though focus starts on Cancel.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // accept and reject both call done(), so both buttons pass the close check.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TN2KDeviceInfoForm::showDevice(const TN2KDevice &d)
{
    lblManufacturer->setText(m_list.ManufacturerName(N2KManufacturerCode(d.N2KName)));
    lblModelID->setText(d.ModelID);
    lblModelVersion->setText(d.ModelVersion);
    lblSerialNo->setText(d.SerialCode);
    lblSwVersion->setText(d.SoftwareVersion);
    lblProductCode->setText(N2KProductCodeText(d.ProductCode));
    lblN2KVersion->setText(d.N2KVersion);
    lblCertLvl->setText(N2KCertificationText(d.CertificationLevel));
    lblLEN->setText(N2KLoadText(d.LoadEquivalency));
    const TN2KValues now = CurrentN2KValues(d);
    edtSA->setText(QString::number(now.sourceAddress));
    edtDI->setText(QString::number(now.deviceInstance));
    edtSI->setText(QString::number(now.systemInstance));
    // Until a close passes the check, the accepted values are the device's current ones.
    m_accepted = now;
}

void TN2KDeviceInfoForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set after the base handler, so focus is on Cancel once the dialog shows.
    btnCancel->setFocus();
}

bool TN2KDeviceInfoForm::FormCloseQuery()
{
    TN2KValues values;
    // One call checks all three texts; values is filled for use only when no message comes back.
    const QStringList messages =
        CheckN2KValues(edtSA->text(), edtDI->text(), edtSI->text(), values);
    for (const QString &m : messages) {
        // A text that is no number is a conversion error, shown as any error is.
        if (m == QLatin1String(N2KBadAddressText) || m == QLatin1String(N2KBadSystemInstanceText))
            m_dialogs.information(m);
        else
            m_dialogs.error(m);
    }
    // Any message keeps the dialog open and leaves the accepted values as they were.
    if (!messages.isEmpty()) return false;
    m_accepted = values;
    return true;
}

void TN2KDeviceInfoForm::done(int result)
{
    // A failed check drops the close, whichever result was asked for, including Cancel.
    if (FormCloseQuery()) QDialog::done(result);
}
