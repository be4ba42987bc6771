#pragma once
// "Assign IP Address": gives the module with a MAC address an IP address by
// broadcast, then waits about ten seconds for it to restart. No answer is
// awaited.

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TProgress;
class TUserDialogs;
class TXPort;

class TAssignIPDlg : public QDialog
{
    Q_OBJECT
public:
    TAssignIPDlg(TUserDialogs &dialogs, TProgress &progress, QWidget *parent = nullptr);
    ~TAssignIPDlg() override;

    QLabel *lblMAC;
    QLineEdit *edtMAC;
    QLabel *lblIP;
    QLineEdit *edtIP;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void FormShow();
    void btnOKClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setControlsVisible(bool visible);

    TUserDialogs &m_dialogs;
    TProgress &m_progress;
    std::unique_ptr<TXPort> m_xport;
};
