/*
 * Shows and writes the network module's setup record. Showing the dialog schedules FormShow, which
 * reads the record from m_moduleAddress through a TXPort and fills the controls via
 * ReadModuleSettings. OK runs btnOKClick, which rebuilds the record from the controls, writes it,
 * then hides the form and runs RunVerification with a progress bar. m_record holds the last record
 * read or built, so bytes the dialog does not edit are carried into the write; done releases the
 * TXPort whenever the dialog closes.
 */
#include "network/networkdlg_ui.h"
#include "firmware/progress_ui.h"
#include "mainwindow/guard.h"
#include "network/xport_link.h"
#include "ui/waitcursor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

QLineEdit *addressEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TNetworkDlg::TNetworkDlg(TUserDialogs &dialogs, TProgress &progress, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_progress(progress)
{
    setObjectName(QStringLiteral("NetworkDlg"));
    setWindowTitle(QStringLiteral("Trevalo-3E Network Settings"));

    gbSettings = new QGroupBox(QStringLiteral("IP Settings"), this);
    gbSettings->setObjectName(QStringLiteral("gbSettings"));
    // The edits are children of the group boxes, which is what setEditing's direct-children search
    // relies on.
    edtIP = addressEdit("edtIP", gbSettings);
    edtMask = addressEdit("edtMask", gbSettings);
    edtGatewayIP = addressEdit("edtGatewayIP", gbSettings);
    edtPort = addressEdit("edtPort", gbSettings);
    edtPort->setText(QStringLiteral("10110"));
    auto *settingsForm = new QFormLayout(gbSettings);
    settingsForm->addRow(QStringLiteral("IP Address:"), edtIP);
    settingsForm->addRow(QStringLiteral("Netmask:"), edtMask);
    settingsForm->addRow(QStringLiteral("Gateway IP:"), edtGatewayIP);
    settingsForm->addRow(QStringLiteral("Port Number:"), edtPort);

    gbProtocol = new QGroupBox(QStringLiteral("Protocol"), this);
    gbProtocol->setObjectName(QStringLiteral("gbProtocol"));
    rbTCP = new QRadioButton(QStringLiteral("TCP"), gbProtocol);
    rbTCP->setObjectName(QStringLiteral("rbTCP"));
    rbTCP->setChecked(true);
    rbUDP = new QRadioButton(QStringLiteral("UDP"), gbProtocol);
    rbUDP->setObjectName(QStringLiteral("rbUDP"));
    lblUDPMode = new QLabel(QStringLiteral("UDP Mode:"), gbProtocol);
    lblUDPMode->setObjectName(QStringLiteral("lblUDPMode"));
    cbUDPMode = new QComboBox(gbProtocol);
    cbUDPMode->setObjectName(QStringLiteral("cbUDPMode"));
    cbUDPMode->addItems({QStringLiteral("Broadcast"), QStringLiteral("Directed")});
    lblDestIP = new QLabel(QStringLiteral("Destination:"), gbProtocol);
    lblDestIP->setObjectName(QStringLiteral("lblDestIP"));
    edtDestIP = addressEdit("edtDestIP", gbProtocol);
    auto *protocolForm = new QFormLayout(gbProtocol);
    auto *radios = new QHBoxLayout;
    radios->addWidget(rbTCP);
    radios->addWidget(rbUDP);
    radios->addStretch();
    protocolForm->addRow(radios);
    protocolForm->addRow(lblUDPMode, cbUDPMode);
    protocolForm->addRow(lblDestIP, edtDestIP);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbSettings);
    layout->addWidget(gbProtocol);
    layout->addLayout(buttons);

    connect(rbTCP, &QRadioButton::clicked, this, &TNetworkDlg::UpdateControls);
    connect(rbUDP, &QRadioButton::clicked, this, &TNetworkDlg::UpdateControls);
    connect(cbUDPMode, &QComboBox::activated, this, &TNetworkDlg::UpdateControls);
    // Any text change, including the program's own setText calls, sets m_ipEdited; FormShow clears
    // it last, so only later user edits count.
    connect(edtIP, &QLineEdit::textChanged, this, [this] { m_ipEdited = true; });
    connect(btnOK, &QPushButton::clicked, this,
            [this] { runGuarded(m_dialogs, [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TNetworkDlg::~TNetworkDlg() = default;

void TNetworkDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Read once the window is on the screen, so that it shows meanwhile.
    m_reading = true;
    // m_reading is set before the timer fires, so the flag already holds between the show and the
    // read.
    QTimer::singleShot(0, this, [this] { runGuarded(m_dialogs, [this] { FormShow(); }); });
}

void TNetworkDlg::FormShow()
{
    m_reading = true;
    // Done resets m_reading on every return path, including the early one after a failed read.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_reading};
    TWaitCursor cursor;
    btnCancel->setFocus();
    m_xport = std::make_unique<TXPort>();
    for (QLineEdit *e : {edtIP, edtMask, edtGatewayIP, edtDestIP})
        e->setText(QStringLiteral("0.0.0.0"));
    setEditing(false);
    QByteArray record;
    if (!m_xport->GetSetup(m_moduleAddress, record)) {
        cursor.restore();
        m_dialogs.information(QLatin1String(NetModuleText::CannotConnect));
        reject();
        return;
    }
    m_record = record;
    cursor.restore();
    setEditing(true);
    // settings() supplies the base, so for a TCP record the UDP mode and destination keep what the
    // controls already showed.
    fill(ReadModuleSettings(m_record, settings()));
    UpdateControls();
    // Cleared after fill, because fill's setText on edtIP has just set it.
    m_ipEdited = false;
}

void TNetworkDlg::fill(const TModuleSettings &s)
{
    edtIP->setText(s.ip);
    edtMask->setText(s.mask);
    edtGatewayIP->setText(s.gateway);
    edtPort->setText(s.port);
    (s.udp ? rbUDP : rbTCP)->setChecked(true);
    if (s.udp) {
        cbUDPMode->setCurrentIndex(s.directed ? 1 : 0);
        edtDestIP->setText(s.destination);
    }
}

TModuleSettings TNetworkDlg::settings() const
{
    TModuleSettings s;
    s.ip = edtIP->text();
    s.mask = edtMask->text();
    s.gateway = edtGatewayIP->text();
    s.port = edtPort->text();
    s.udp = rbUDP->isChecked();
    s.directed = cbUDPMode->currentIndex() == 1;
    s.destination = edtDestIP->text();
    return s;
}

void TNetworkDlg::setEditing(bool enabled)
{
    for (QGroupBox *group : {gbSettings, gbProtocol}) {
        for (QWidget *w : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->setEnabled(enabled);
    }
    btnOK->setEnabled(enabled);
}

void TNetworkDlg::UpdateControls()
{
    const bool udp = rbUDP->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblUDPMode, cbUDPMode, lblDestIP, edtDestIP})
        w->setEnabled(udp);
    // Broadcast mode keeps the destination disabled; only Directed, index 1, enables it.
    if (udp && cbUDPMode->currentIndex() != 1) {
        lblDestIP->setEnabled(false);
        edtDestIP->setEnabled(false);
    }
}

void TNetworkDlg::btnOKClick()
{
    const TModuleSettings s = settings();
    const auto record = BuildModuleRecord(s, m_record);
    // On a parse failure nothing is sent and m_record keeps its previous bytes.
    if (!record) {
        m_dialogs.information(QLatin1String(NetModuleText::InvalidSettings));
        return; // the dialog stays open with the input
    }
    m_record = *record;
    TWaitCursor cursor;
    // A TXPort is created here when none exists, as after done has released it.
    if (!m_xport) m_xport = std::make_unique<TXPort>();
    if (!m_xport->SetSetup(m_moduleAddress, m_record, m_ipEdited)) {
        cursor.restore();
        m_dialogs.information(QLatin1String(NetModuleText::CannotConnect));
        // A failed write still closes the dialog as accepted, so the menu handler goes on to
        // update the main window's fields.
        accept();
        return;
    }
    setFormVisible(false);
    m_progress.start(QStringLiteral("Updating Network Settings..."), QString(), VerifySteps);
    const QString address = VerificationAddress(m_ipEdited, s.ip, m_moduleAddress);
    const bool verified =
        RunVerification({[this](int n) {
                             m_progress.setBar(VerifySteps, n);
                             QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                         },
                         [] { TXPort::Pause(ModuleStepMs()); },
                         [this, &address] { return m_xport->Probe(address, ProbeTimeoutMs); }});
    if (!verified) m_dialogs.information(QLatin1String(NetModuleText::NotVerified));
    // The progress is finished and the form restored whether or not verification succeeded.
    m_progress.finish();
    cursor.restore();
    setFormVisible(true);
    accept();
}

void TNetworkDlg::setFormVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{gbSettings, gbProtocol, btnOK, btnCancel})
        w->setVisible(visible);
}

void TNetworkDlg::done(int result)
{
    // Every close path, whether accept, reject or OK, releases the TXPort here, so FormShow
    // creates a fresh one on the next show.
    m_xport.reset();
    QDialog::done(result);
}
