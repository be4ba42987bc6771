#pragma once
// A main window driven as a user would, with recorded dialogs and its
// settings in a temporary folder.

#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/recordingdialogs.h"
#include "session/session.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Every QSettings of the process lives in dir from now on.
inline void useTemporarySettings(const QTemporaryDir &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

inline QSettings storedSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvaro"),
                     QStringLiteral("TVLConfig3"));
}

struct TFormFixture {
    TRecordingDialogs dialogs;
    std::unique_ptr<TMainForm> form;

    TMainForm &create(const QList<TSerialPortEntry> &ports = {})
    {
        form = std::make_unique<TMainForm>(dialogs, ports);
        form->show();
        return *form;
    }
    const TMainFormUi &ui() const { return form->ui(); }
    TMuxSession &session() { return form->session(); }

    // Chooses a connection and fills the address as a user would.
    void choose(const QString &caption, const QString &host = {}, const QString &port = {})
    {
        if (!host.isNull())
            ui().edtMuxIP->setText(host);
        if (!port.isNull())
            ui().edtMuxPort->setText(port);
        QVERIFY2(form->selectConnection(caption), qPrintable(caption));
    }
    void clickConnect() { QTest::mouseClick(ui().btnConnect, Qt::LeftButton); }

    bool waitReady(int timeoutMs = 5000)
    {
        // The viewer's refresh of the last batch may still be waiting its turn.
        return QTest::qWaitFor([this] { return form->ControlsEnabled() && !session().refreshPending(); },
                               timeoutMs);
    }
};
