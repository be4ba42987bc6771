#pragma once
// "WiFi Access Point Parameters": the WiFi model's network name, pass phrase
// and channel. The window only edits; the main window reads and writes the
// device. OK closes only when the values pass every check; a close request
// of any other kind is granted only while closing is allowed.

#include "network/wifisettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TSentence;
class TUserDialogs;

class TWiSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TWiSettings(TUserDialogs &dialogs, QWidget *parent = nullptr);

    QString ssid() const;
    void setSsid(const QString &ssid);
    QString passPhrase() const;
    void setPassPhrase(const QString &passPhrase);
    // Item index + 1; 0 when no item is selected.
    unsigned channel() const;
    // Selects item channel - 1; a channel outside the list selects none.
    void setChannel(int channel);
    TWiFiSettings settings() const { return {ssid(), passPhrase(), channel()}; }

    // The device's "$PKLVWI" reply, shown or not. A parameter error is
    // reported through the dialogs after the fields before it were taken.
    void showReply(const TSentence &sentence);

    void OKBtnClick();
    void CancelBtnClick();
    bool closeAllowed() const { return m_closeAllowed; }

    QLineEdit *edtSSID;
    QLineEdit *edtPassPhrase;
    QComboBox *cbChannel;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // What the edits show until the device has answered.
    static constexpr char Placeholder[] = "...";

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TUserDialogs &m_dialogs;
    bool m_closeAllowed = false;
};
