#pragma once
// "Search results": the network modules that answered a discovery, with the
// factory reset and the IP assignment of the one selected.

#include <QDialog>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class TAssignIPDlg;
class TProgress;
class TUserDialogs;
class TXPort;

class TXPortListDlg : public QDialog
{
    Q_OBJECT
public:
    TXPortListDlg(TUserDialogs &dialogs, TAssignIPDlg &assign, TProgress &progress,
                  QWidget *parent = nullptr);
    ~TXPortListDlg() override;

    QLabel *lblMessage;
    QLabel *lblNotFound;
    QListWidget *lbxIPList;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnReset;
    QPushButton *btnChangeIP;

    // The selected entry's IP address and MAC address.
    QString selectedIP() const;
    QString selectedMAC() const;
    // A search is under way (the first one starts just after the window
    // shows).
    bool searching() const { return m_searching; }

    void FormShow();
    void Search();
    void btnResetClick();
    void btnChangeIPClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void selectionChanged();

    TUserDialogs &m_dialogs;
    TAssignIPDlg &m_assign;
    TProgress &m_progress;
    std::unique_ptr<TXPort> m_xport;
    bool m_searching = false;
};
