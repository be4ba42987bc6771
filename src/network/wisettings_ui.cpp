/*
 * Builds the WiFi access point dialog and keeps it open until its values pass the checks in
 * wifisettings. OKBtnClick and CancelBtnClick set m_closeAllowed, and done and closeEvent refuse
 * to close while it is false, so Escape or the title bar's close button cannot dismiss a window
 * whose OK was refused. showEvent blanks the fields each time the window opens, and showReply then
 * fills in whatever the device's reply carried.
 */
#include "network/wisettings_ui.h"
#include "nmea/sentence.h"
#include "ui/userdialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWiSettings::TWiSettings(TUserDialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("WiSettings"));
    setWindowTitle(QStringLiteral("WiFi Access Point Parameters"));
    setModal(true);

    edtSSID = new QLineEdit(this);
    edtSSID->setObjectName(QStringLiteral("edtSSID"));
    edtPassPhrase = new QLineEdit(this);
    edtPassPhrase->setObjectName(QStringLiteral("edtPassPhrase"));
    cbChannel = new QComboBox(this);
    cbChannel->setObjectName(QStringLiteral("cbChannel"));
    // Item i holds channel i + 1, the mapping that channel() and setChannel rely on.
    for (unsigned channel = 1; channel <= WiFiChannelCount; ++channel)
        cbChannel->addItem(QString::number(channel));
    // No item is selected, so channel() gives 0 until a channel is set.
    cbChannel->setCurrentIndex(-1);
    // Room for a long network name without scrolling.
    edtSSID->setMinimumWidth(edtSSID->fontMetrics().averageCharWidth() * WiFiSsidMaxLength);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("SSID:"), edtSSID);
    fields->addRow(QStringLiteral("Passwd:"), edtPassPhrase);
    fields->addRow(QStringLiteral("Channel:"), cbChannel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &TWiSettings::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TWiSettings::CancelBtnClick);
}

QString TWiSettings::ssid() const
{
    return edtSSID->text();
}

void TWiSettings::setSsid(const QString &ssid)
{
    edtSSID->setText(ssid);
}

QString TWiSettings::passPhrase() const
{
    return edtPassPhrase->text();
}

void TWiSettings::setPassPhrase(const QString &passPhrase)
{
    edtPassPhrase->setText(passPhrase);
}

unsigned TWiSettings::channel() const
{
    // currentIndex is -1 with no selection, which yields 0; item 4 yields channel 5.
    return unsigned(cbChannel->currentIndex() + 1);
}

void TWiSettings::setChannel(int channel)
{
    // Channel 6 selects index 5; 0, 12 or a negative value clears the selection instead of picking
    // a wrong item.
    cbChannel->setCurrentIndex(channel >= 1 && channel <= int(WiFiChannelCount) ? channel - 1 : -1);
}

void TWiSettings::showReply(const TSentence &sentence)
{
    const TWiFiReply reply = ReadWiFiReply(sentence);
    if (reply.ssid) setSsid(*reply.ssid);
    if (reply.passPhrase) setPassPhrase(*reply.passPhrase);
    if (reply.channel) setChannel(*reply.channel);
    // Fields read before a failure are already in the edits when the message appears.
    if (!reply.error.isEmpty()) m_dialogs.information(reply.error);
}

void TWiSettings::showEvent(QShowEvent *event)
{
    // The device's answer to the query fills these while the window is open.
    setSsid(QLatin1String(Placeholder));
    setPassPhrase(QLatin1String(Placeholder));
    // The channel is cleared too, so a channel left from the previous opening is not taken for the
    // device's.
    cbChannel->setCurrentIndex(-1);
    QDialog::showEvent(event);
}

void TWiSettings::OKBtnClick()
{
    const QStringList errors = WiFiSettingsErrors(ssid(), passPhrase());
    for (const QString &error : errors)
        m_dialogs.information(error);
    // A refused OK also clears a permission left by an earlier OK or Cancel, so Escape and the
    // close button stay blocked until the values pass.
    m_closeAllowed = errors.isEmpty();
    if (m_closeAllowed) accept();
}

void TWiSettings::CancelBtnClick()
{
    // Cancel closes with whatever the fields hold; no check runs.
    m_closeAllowed = true;
    reject();
}

void TWiSettings::done(int result)
{
    // accept, reject and Escape all end here; while closing is not allowed the call is dropped and
    // the dialog stays open.
    if (m_closeAllowed) QDialog::done(result);
}

void TWiSettings::closeEvent(QCloseEvent *event)
{
    // A close from the window manager arrives here; ignoring the event keeps the window up.
    if (m_closeAllowed)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
