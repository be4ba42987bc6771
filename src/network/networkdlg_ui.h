#pragma once
// "Trevalo-3E Network Settings": reads the module's setup record, edits its
// IP settings and protocol, writes it back and then looks for the module
// until it answers again.

#include "network/modulesettings.h"

#include <QByteArray>
#include <QDialog>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TProgress;
class TUserDialogs;
class TXPort;

class TNetworkDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ProbeTimeoutMs = 500;

    TNetworkDlg(TUserDialogs &dialogs, TProgress &progress, QWidget *parent = nullptr);
    ~TNetworkDlg() override;

    // The module's address: the main window's host text when opened.
    void setModuleAddress(const QString &address) { m_moduleAddress = address; }
    QString moduleAddress() const { return m_moduleAddress; }
    // The record is being read (the reading starts just after the window shows).
    bool reading() const { return m_reading; }
    // The settings the controls hold.
    TModuleSettings settings() const;

    QGroupBox *gbSettings;
    QLineEdit *edtIP;
    QLineEdit *edtMask;
    QLineEdit *edtGatewayIP;
    QLineEdit *edtPort;
    QGroupBox *gbProtocol;
    QRadioButton *rbTCP;
    QRadioButton *rbUDP;
    QLabel *lblUDPMode;
    QComboBox *cbUDPMode;
    QLabel *lblDestIP;
    QLineEdit *edtDestIP;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void FormShow();
    void UpdateControls();
    void btnOKClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill(const TModuleSettings &s);
    void setEditing(bool enabled);
    void setFormVisible(bool visible);

    TUserDialogs &m_dialogs;
    TProgress &m_progress;
    std::unique_ptr<TXPort> m_xport;
    QString m_moduleAddress;
    QByteArray m_record;
    bool m_ipEdited = false;
    bool m_reading = false;
};
